// Schema-driven reader of the standard elements of a device description (UPnP Device
// Architecture 1.0 and the two DLNA elements) into the caller's 32-slot device array. The
// slot array owns each device from the moment it is made; the handler frees none of it.
#ifndef UPNP_DESCRIPTION_SAX_HANDLER_H
#define UPNP_DESCRIPTION_SAX_HANDLER_H

#include <stdint.h>

#include "UpnpDescDevice.h"
#include "VaskXmlSchema.h"

class upnpDescriptionSaxHandler : public VaskXmlSchema
{
  public:
    // Element ids of the standard rows.
    enum {
        ID_SERVICE_TYPE = 0,
        ID_SERVICE_ID = 1,
        ID_SCPD_URL = 2,
        ID_CONTROL_URL = 3,
        ID_EVENT_SUB_URL = 4,
        ID_URL_BASE = 5,
        ID_UDN = 6,
        ID_DEVICE_TYPE = 7,
        ID_FRIENDLY_NAME = 8,
        ID_PRESENTATION_URL = 9,
        ID_MAJOR = 10,
        ID_MINOR = 11,
        ID_MANUFACTURER = 12,
        ID_MANUFACTURER_URL = 13,
        ID_MODEL_DESCRIPTION = 14,
        ID_MODEL_NAME = 15,
        ID_MODEL_NUMBER = 16,
        ID_MODEL_URL = 17,
        ID_SERIAL_NUMBER = 18,
        ID_UPC = 19,
        ID_MIMETYPE = 20,
        ID_WIDTH = 21,
        ID_HEIGHT = 22,
        ID_DEPTH = 23,
        ID_URL = 24,
        ID_ROOT = 25,
        ID_SPEC_VERSION = 26,
        ID_DEVICE = 27,
        ID_SERVICE = 28,
        ID_ICON = 29,
        ID_SERVICE_LIST = 30,
        ID_ICON_LIST = 31,
        ID_DEVICE_LIST = 32,
        ID_X_DLNADOC = 33,
        ID_X_DLNACAP = 34,
    };
    static constexpr unsigned int m_STANDARD_ROWS = 36;

    upnpDescriptionSaxHandler();
    ~upnpDescriptionSaxHandler() override;

    // Slot-array mode: the count and the status are set to 0. url is borrowed.
    virtual void SetParam(UpnpDeviceExt* devices, int* count, const char* url, int* status);
    // Builds the 36-row table: 0 or 2002.
    virtual int Initialize();

    int EnterElement(int id, const char* name, PplSaxAttrList* attributes) override;
    // A text row's text is owned from this call on: taken into a field or released.
    int LeaveElement(int id, const char* name, const char* text) override;

  protected:
    // True while the status lets the reading go on: 0, 4302, 4303, 4305.
    bool isParseContinue() const;
    void setStatus(int status) { *m_status = status; }
    int getStatus() const { return *m_status; }
    // The field takes text when it is still null; otherwise text is released and the status
    // becomes 4303 (the first value stays).
    void setContent(char* text, char** field);
    // The current device is complete enough. Not virtual: the extension reader's check of
    // the same name is a different one, made at the end of its own block.
    bool checkRequiredTag();
    // The prefix of name (before its first ":") is prefix or a leading part of it.
    static bool isPrefix(const char* name, const char* prefix);

  private:
    struct StackEntry {
        int32_t index;
        UpnpDescDevice* device;
        StackEntry* next;
    };

    void enterDevice();
    void leaveDevice();
    void popDevice();
    int addUrlBase(char** field);
    int addUrlBase(UpnpDescDevice* device);
    int addUrlBase();

    const char* m_url; // borrowed
    char* m_urlBase;   // owned
    StackEntry* m_stack;
    UpnpDescDevice* m_currentDevice;
    UpnpDescService* m_currentService;
    UpnpIcon* m_currentIcon;
    UpnpDeviceExt* m_devices; // the caller's
    int* m_count;
    int* m_status;
    int32_t m_currentIndex;
    bool m_specVersion;
    bool m_major;
    bool m_minor;
    bool m_rootDevice;
    int m_dummyStatus;
    int m_dummyCount;
};

#endif
