// Fetches one XML document (a device description, or an SCPD through its getter) by HTTP
// GET: owns one UPnP HTTP client, keeps the two X-AV values sent with every request,
// bounds the body and lets another thread cancel the GET in progress.
#ifndef UPNP_DESCRIPTION_GETTER_H
#define UPNP_DESCRIPTION_GETTER_H

class upnpHttpClient;

class UpnpDescriptionGetter
{
  public:
    // The device factory's bound for a device description. Descriptions beyond it are cut
    // and then fail to parse; kept as the devices in the field expect.
    static constexpr int m_DEVICE_DESCRIPTION_MAX = 20480;

    UpnpDescriptionGetter();
    virtual ~UpnpDescriptionGetter();

    // False when the HTTP client could not be created: every call then gives 2002.
    bool IsMemoryAllocated() const;

    // Stores a copy (null clears it, and the header is left out); sent with each GET.
    int SetXAvPhysicalUnitInfo(const char* value);
    int SetXAvClientInfo(const char* value);

    // One GET of url. 0: *text is a new NUL-terminated array (delete[]) of at most maxLength
    // bytes, a longer body being cut without error. Otherwise *text is null and the result
    // is the client's: the HTTP status itself for a status outside 200-299, 2007 when
    // cancelled, 2003, 2002, 2114 or a transport code.
    int GetDescription(const char* url, char** text, int maxLength);
    // From any thread: 0, or 2000 when a cancellation is already pending.
    int Cancel();

  private:
    UpnpDescriptionGetter(const UpnpDescriptionGetter&) = delete;
    UpnpDescriptionGetter& operator=(const UpnpDescriptionGetter&) = delete;

    int store(const char* value, char** field);

    upnpHttpClient* m_client; // owned; null when its creation failed
    char* m_physicalUnitInfo; // owned
    char* m_clientInfo;       // owned
};

#endif
