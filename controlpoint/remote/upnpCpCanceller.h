// Cancellers: how a stopping control point reaches the blocking work its threads do (an
// M-SEARCH, a description fetch, an SCPD fetch), and how a destroyed one tells the services
// that outlive it. Each canceller runs its operations under its own lock.
#ifndef UPNP_CP_CANCELLER_H
#define UPNP_CP_CANCELLER_H

#include "VaskLockID.h"

class UpnpCpService;
class UpnpDescriptionGetter;
class UpnpGenericCP;
class upnpCpDiscoveryPool;

class upnpCpCanceller
{
  public:
    upnpCpCanceller() {}
    virtual ~upnpCpCanceller() {}
    virtual void Cancel() = 0;
    virtual void Uncancel() = 0;
    virtual void InvalidateNotify() {}

    upnpCpCanceller(const upnpCpCanceller&) = delete;
    upnpCpCanceller& operator=(const upnpCpCanceller&) = delete;

  protected:
    VaskLockID m_lock;
};

// Cancels the search that the SSDP control point runs for a control point's refresh.
class upnpCpRefreshCanceller : public upnpCpCanceller
{
  public:
    upnpCpRefreshCanceller(const UpnpGenericCP* cp, upnpCpDiscoveryPool* pool) : m_cp(cp), m_pool(pool) {}
    void Cancel() override;
    void Uncancel() override {}
    void InvalidateNotify() override;

  private:
    const UpnpGenericCP* m_cp; // null once invalidated
    upnpCpDiscoveryPool* m_pool;
};

// Cancels one description fetch.
class upnpCpDDCanceller : public upnpCpCanceller
{
  public:
    explicit upnpCpDDCanceller(UpnpDescriptionGetter* getter) : m_getter(getter) {}
    void Cancel() override;
    void Uncancel() override {}

  private:
    UpnpDescriptionGetter* m_getter; // borrowed for the fetch
};

// Cancels a service's SCPD fetches and tells the service when its control point goes.
class upnpCpScpdCanceller : public upnpCpCanceller
{
  public:
    explicit upnpCpScpdCanceller(UpnpCpService* service) : m_service(service) {}
    void Cancel() override;
    void Uncancel() override;
    void InvalidateNotify() override;

  private:
    UpnpCpService* m_service; // the owner; null once invalidated
};

#endif
