// Reader of a device description with the maker's extension elements: the standard rows
// of its base plus 29 rows of "urn:schemas-tavo-com:av" (prefix av) inside any device,
// collected into one QrvDDExtInfo per document.
#ifndef QRV_DESCRIPTION_SAX_HANDLER_H
#define QRV_DESCRIPTION_SAX_HANDLER_H

#include "QrvDDExtInfo.h"
#include "upnpDescriptionSaxHandler.h"

class qrvDescriptionSaxHandler : public upnpDescriptionSaxHandler
{
  public:
    enum {
        ID_QRV_DEVICE_INFO = 35,
        ID_PROTOCOL_VERSION = 36,
        ID_MEDIA_TYPE_CODE = 37,
        ID_DEVICE_CAPABILITIES = 38,
        ID_DEVICE_DETAIL_CAPABILITIES = 39,
        ID_MUSIC_FUNCTION_CODE = 40,
        ID_PHOTO_FUNCTION_CODE = 41,
        ID_VIDEO_FUNCTION_CODE = 42,
        ID_STANDARD_CDS = 43,
        ID_STANDARD_DMR = 44,
        ID_VIDEO_ROOT = 45,
        ID_MUSIC_ROOT = 46,
        ID_PHOTO_ROOT = 47,
        ID_AGGREGATION_FLAGS = 48,
        ID_KOPL_DEVICE_INFO = 49,
        ID_KOPL_VERSION = 50,
        ID_KOPL_CATEGORY_LIST = 51,
        ID_KOPL_CATEGORY = 52,
        ID_CATEGORY_INFO = 53,
        ID_BLASTER_PORT = 54,
        ID_MUSIC_TROVEL = 55,
        ID_TROVEL_VERSION = 56,
        ID_TROVEL_MODE = 57,
        ID_KOPL_CODE_LIST = 58,
        ID_MAX_BGM_COUNT = 59,
        ID_KOPL_CODE = 60,
        ID_VIDEO_AUTO_SYNC_CONTAINER = 61,
        ID_WAKEUP_ON_LAN = 62,
        ID_VIDEO_LIVE_TUNER_CONTAINER = 63,
    };
    static constexpr unsigned int m_ROWS = 65;

    qrvDescriptionSaxHandler();
    ~qrvDescriptionSaxHandler() override;

    // Builds the 65-row table and registers the av namespace: 0 or 2002.
    int Initialize() override;
    // Initialize, then the base's slot-array parameters; info is borrowed. The status is
    // Initialize's result.
    void SetParam(UpnpDeviceExt* devices, QrvDDExtInfo* info, int* count, const char* url, int* status);

    int EnterElement(int id, const char* name, PplSaxAttrList* attributes) override;
    int LeaveElement(int id, const char* name, const char* text) override;

    // The menu-integration block is complete (on the extension record).
    bool checkRequiredTag();

  private:
    using upnpDescriptionSaxHandler::SetParam;
    // Appends text to list as a string and counts it (2002 when the append fails).
    void appendText(VaskArrayListT<VaskString>* list, int32_t* count, const char* text);
    void setCategoryEntry(VaskArrayListT<VaskString>* list, char* text);
    void leaveKoplCode(char* text);

    QrvDDExtInfo* m_info;   // borrowed
    char* m_pendingCommand; // owned; taken, and cleared, by the next code
};

#endif
