// One SUBSCRIBE, renewal or UNSUBSCRIBE exchange of a GENA subscription. It runs once;
// Cancel from another thread aborts it in flight or makes a later Execute return 2007.
#ifndef UPNP_GENA_REQUEST_H
#define UPNP_GENA_REQUEST_H

#include <memory>

#include "VaskMutex.h"
#include "upnpHttpClient.h"

class UpnpGenaControlPoint;
class UpnpGenaSubscription;

class UpnpGenaRequest
{
  public:
    enum RequestMethod { REQUEST_SUBSCRIBE = 0, REQUEST_RENEW = 1, REQUEST_UNSUBSCRIBE = 2 };

    // Takes the client (owned from here on), or creates one when it is null.
    UpnpGenaRequest(RequestMethod method, upnpHttpClient* client = nullptr);
    virtual ~UpnpGenaRequest();

    bool IsMemoryAllocated() const { return m_client != nullptr && m_client->IsMemoryAllocated(); }

    int Execute(UpnpGenaControlPoint* controlPoint, UpnpGenaSubscription* subscription);
    // 0; 2000 when finished; 2007 when cancelled already; the client's 2002.
    int Cancel();

    // A granted TIMEOUT: "Second-infinite" (exact case) gives -1, else a decimal that is a
    // valid timeout (positive, or 4294967295 meaning -1). False otherwise.
    static bool ParseGrantedTimeout(const char* value, int* seconds);

  private:
    UpnpGenaRequest(const UpnpGenaRequest&) = delete;
    UpnpGenaRequest& operator=(const UpnpGenaRequest&) = delete;

    bool begin(int* result); // under the mutex: not cancelled, not run yet -> in progress
    void end();
    int subscribe(UpnpGenaControlPoint* controlPoint, UpnpGenaSubscription* subscription, bool renewal);
    int unsubscribe(UpnpGenaControlPoint* controlPoint, UpnpGenaSubscription* subscription);

    RequestMethod m_method;
    std::unique_ptr<upnpHttpClient> m_client;
    VaskMutex m_mutex; // the three flags
    bool m_inProgress;
    bool m_finished;
    bool m_cancelled;
    // This request's own copies of the X-AV values, so that the control point may replace
    // its values while the request is in flight.
    std::unique_ptr<char[]> m_physicalUnitInfo;
    std::unique_ptr<char[]> m_clientInfo;
};

#endif
