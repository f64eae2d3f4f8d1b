// The description values of one remote service, as the device factory read them: six owned
// texts, each cut to its width, with a missing value stored as the empty string.
#ifndef UPNP_CP_SERVICE_INFO_H
#define UPNP_CP_SERVICE_INFO_H

class UpnpCpServiceInfo
{
  public:
    enum {
        LOCATION_MAX = 1024,
        SERVICE_TYPE_MAX = 257,
        SERVICE_ID_MAX = 193,
        URL_MAX = 1024,
    };

    UpnpCpServiceInfo(const char* location, const char* serviceType, const char* serviceId,
                      const char* eventSubURL, const char* controlURL, const char* SCPDURL);
    virtual ~UpnpCpServiceInfo();

    // False when a copy could not be allocated.
    bool IsMemoryAllocated() const;

    // *target := a new[] copy of at most max characters of text. A null text gives "" and 0;
    // a longer text is cut and gives 7004; 2002 (target null) when memory runs out.
    static int copyNewString(char** target, const char* text, unsigned long max);

    const char* GetLocation() const { return m_location; }
    const char* GetServiceType() const { return m_serviceType; }
    const char* GetServiceId() const { return m_serviceId; }
    const char* GetEventSubURL() const { return m_eventSubURL; }
    const char* GetControlURL() const { return m_controlURL; }
    const char* GetScpdURL() const { return m_SCPDURL; }

    UpnpCpServiceInfo(const UpnpCpServiceInfo&) = delete;
    UpnpCpServiceInfo& operator=(const UpnpCpServiceInfo&) = delete;

  private:
    char* m_location;
    char* m_serviceType;
    char* m_serviceId;
    char* m_eventSubURL;
    char* m_controlURL;
    char* m_SCPDURL;
};

#endif
