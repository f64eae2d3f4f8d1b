// One GENA subscription of a control point: where it subscribes, its callback path, the
// requested and then granted timeout, the SID and the observer of its events. Its owner
// changes it only while no request of it runs; the control point changes the SID under its
// table mutex.
#ifndef UPNP_GENA_SUBSCRIPTION_H
#define UPNP_GENA_SUBSCRIPTION_H

#include <stdint.h>

#include "UpnpGenaEventObserver.h"
#include "VaskMutex.h"

class UpnpGenaSubscription
{
  public:
    static constexpr size_t m_MAX_CALLBACK_PATH = 228;
    static constexpr int m_DEFAULT_TIMEOUT = 300;

    explicit UpnpGenaSubscription(UpnpGenaEventObserver* observer);
    virtual ~UpnpGenaSubscription();

    // Null leaves the value (0). 2003: shorter than 7 or not "http://" in any case; 2002.
    int SetEventSubURL(const char* url);
    // Null leaves the value (0). 2003 above 228 characters; 2002.
    int SetCallbackPath(const char* path);
    // 2003 for 0 or below -1 (-1: infinite).
    int SetTimeout(int seconds);
    // Null leaves the value (0). 2003 unless it begins with "uuid:" (exact case); 2002.
    int SetSID(const char* sid);

    UpnpGenaEventObserver* GetObserver() const { return m_observer; }
    const char* GetEventSubURL() const { return m_eventSubURL; }
    const char* GetCallbackPath() const { return m_callbackPath; }
    int GetTimeout() const { return m_timeout; }
    const char* GetSID() const { return m_sid; }

  private:
    UpnpGenaSubscription(const UpnpGenaSubscription&) = delete;
    UpnpGenaSubscription& operator=(const UpnpGenaSubscription&) = delete;

    int replace(char** field, const char* value);

    UpnpGenaEventObserver* m_observer; // not owned
    char* m_eventSubURL;               // owned
    char* m_callbackPath;              // owned
    int32_t m_timeout;
    char* m_sid; // owned
    VaskMutex m_mutex;
};

#endif
