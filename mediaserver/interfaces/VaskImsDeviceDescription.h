// The device description document of the media server as the launcher uses it: its text, the
// friendly name and UDN written into it, and where the device's HTTP server serves it.
#ifndef VASK_IMS_DEVICE_DESCRIPTION_H
#define VASK_IMS_DEVICE_DESCRIPTION_H

class VaskImsDeviceDescription
{
  public:
    virtual ~VaskImsDeviceDescription() {}

    // 0, or the media server's initialisation fails.
    virtual int Init() = 0;
    // Stores in *buffer a pointer to the document (owned by the description).
    virtual void GetBuffer(const char** buffer) const = 0;
    // On a new friendly name; the result is not used.
    virtual int ModifyFriendlyName(const char* name) = 0;
    // Before each device start, with the twelve hexadecimal digits of the chosen MAC address.
    virtual int ModifyUDN(const char* mac) = 0;
    // The document's path on the device's HTTP server and that server's document root; not null.
    virtual const char* GetFilePath() = 0;
    virtual const char* GetDocumentRoot() = 0;
};

#endif
