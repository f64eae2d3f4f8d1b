// The GetMediaInfo action of a remote AVTransport service, one call per object.
#ifndef UPNP_CP_GET_MEDIA_INFO_ACTION_H
#define UPNP_CP_GET_MEDIA_INFO_ACTION_H

#include "UpnpCpAvAction.h"

// Holds the media description of one transport instance after storeOutArgs has filled it. Track
// count and write status are plain values that can be read repeatedly. Each of the seven texts
// leaves with the first call of its getter, and the caller then has to free it with delete[].
class UpnpCpGetMediaInfoAction : public UpnpCpAvAction
{
  public:
    UpnpCpGetMediaInfoAction(UpnpCpService* service, uint32_t instanceId);
    ~UpnpCpGetMediaInfoAction() override {}

    // Gives 0 both for a reported count of 0 and when no count was read.
    uint32_t GetNrTracks() const { return m_nrTracks; }
    char* GetMediaDuration() { return take(m_mediaDuration); }           // hands over
    char* GetCurrentURI() { return take(m_currentUri); }                 // hands over
    char* GetCurrentURIMetaData() { return take(m_currentUriMetaData); } // hands over
    char* GetNextURI() { return take(m_nextUri); }                       // hands over
    char* GetNextURIMetaData() { return take(m_nextUriMetaData); }       // hands over
    char* GetPlayMedium() { return take(m_playMedium); }                 // hands over
    char* GetRecordMedium() { return take(m_recordMedium); }             // hands over
    UpnpAvtRecordMediumWriteStatus GetWriteStatus() const { return m_writeStatus; }

  protected:
    int storeOutArgs() override;

  private:
    uint32_t m_nrTracks;
    // Null until read; texts that are not taken are freed with the action.
    std::unique_ptr<char[]> m_mediaDuration;
    std::unique_ptr<char[]> m_currentUri;
    std::unique_ptr<char[]> m_currentUriMetaData;
    std::unique_ptr<char[]> m_nextUri;
    std::unique_ptr<char[]> m_nextUriMetaData;
    std::unique_ptr<char[]> m_playMedium;
    std::unique_ptr<char[]> m_recordMedium;
    // Starts as writable, so it means something only after a successful read.
    UpnpAvtRecordMediumWriteStatus m_writeStatus;
};

#endif
