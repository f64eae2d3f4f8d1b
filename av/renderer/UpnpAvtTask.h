// One AVTransport instance: the 29 variables of a transport with their starting values, and
// the default answers of its Get actions read from them. A concrete renderer supplies the
// transport operations themselves.
#ifndef UPNP_AVT_TASK_H
#define UPNP_AVT_TASK_H

#include "UpnpServiceTask.h"

class UpnpAvTaskInstance;
class UpnpCsvString;

// Out-values are new texts (array delete) or lists (delete) owned by the caller; a read
// failure gives 2002 and leaves every out-value null.
class UpnpAvtTask : public UpnpServiceTask
{
  public:
    // Variable indexes of the table.
    enum {
        TRANSPORT_STATE = 0,
        TRANSPORT_STATUS,
        PLAYBACK_STORAGE_MEDIUM,
        RECORD_STORAGE_MEDIUM,
        POSSIBLE_PLAYBACK_STORAGE_MEDIA,
        POSSIBLE_RECORD_STORAGE_MEDIA,
        CURRENT_PLAY_MODE,
        TRANSPORT_PLAY_SPEED,
        RECORD_MEDIUM_WRITE_STATUS,
        CURRENT_RECORD_QUALITY_MODE,
        POSSIBLE_RECORD_QUALITY_MODES,
        NUMBER_OF_TRACKS,
        CURRENT_TRACK,
        CURRENT_TRACK_DURATION,
        CURRENT_MEDIA_DURATION,
        CURRENT_TRACK_META_DATA,
        CURRENT_TRACK_URI,
        AV_TRANSPORT_URI,
        AV_TRANSPORT_URI_META_DATA,
        NEXT_AV_TRANSPORT_URI,
        NEXT_AV_TRANSPORT_URI_META_DATA,
        RELATIVE_TIME_POSITION,
        ABSOLUTE_TIME_POSITION,
        RELATIVE_COUNTER_POSITION,
        ABSOLUTE_COUNTER_POSITION,
        CURRENT_TRANSPORT_ACTIONS,
        X_DLNA_CURRENT_TRACK_SIZE,
        X_DLNA_RELATIVE_BYTE_POSITION,
        X_DLNA_ABSOLUTE_BYTE_POSITION,
    };

    struct Row {
        const char* name;
        const char* startingValue;
        unsigned int evented;
        unsigned int maxRate;
        unsigned int inLastChange;
    };
    static const Row m_aStateVarInitValues[];
    static const int m_nStateVarInitValues;

    // Loads the table and registers in the service's task table (an UpnpAVTransport).
    UpnpAvtTask(UpnpService* service, unsigned int instanceID);
    ~UpnpAvtTask() override; // leaves the service's task table first

    virtual int DoSetAVTransportURI(const char* uri, const char* metaData) = 0;
    virtual int DoSetNextAVTransportURI(const char* uri, const char* metaData); // 401
    virtual int DoGetMediaInfo(unsigned int* nrTracks, char** mediaDuration, char** currentUri,
                               char** currentUriMetaData, char** nextUri, char** nextUriMetaData,
                               char** playMedium, char** recordMedium, char** writeStatus);
    virtual int DoGetTransportInfo(char** state, char** status, char** speed);
    virtual int DoGetPositionInfo(unsigned int* track, char** trackDuration, char** trackMetaData,
                                  char** trackUri, char** relTime, char** absTime, int* relCount,
                                  int* absCount);
    virtual int DoGetDeviceCapabilities(UpnpCsvString** playMedia, UpnpCsvString** recMedia,
                                        char** recQualityModes);
    virtual int DoGetTransportSettings(char** playMode, char** recQualityMode);
    virtual int DoPlay(const char* speed) = 0;
    virtual int DoStop() = 0;
    virtual int DoPause(); // 401
    virtual int DoSeek(const char* unit, const char* target) = 0;
    virtual int DoNext() = 0;
    virtual int DoPrevious() = 0;
    virtual int DoSetPlayMode(const char* mode); // 401
    virtual int DoGetCurrentTransportActions(UpnpCsvString** actions);
    virtual int DoSetRecordQualityMode(const char* mode); // 2012
    // 0 even when a value is missing (that one stays null).
    virtual int DoX_DLNA_GetBytePositionInfo(char** trackSize, char** relByte, char** absByte);
    virtual int DoX_SetBGMURI(const char* uri, const char* metaData, const char* playMode); // 401

    // Flags, table and the service's task table are there.
    bool IsMemoryAllocated() const;

  protected:
    // A new list from variable i: 0, or 2002 with *out null.
    int readList(int i, UpnpCsvString** out);

    UpnpAvTaskInstance* m_pTaskInstance; // the service's, not owned
};

#endif
