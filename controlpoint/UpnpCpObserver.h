// What a generic control point reports to its user: network state (1 up, 2 down) and each
// SSDP message the discovery pool handled. The application control point implements it.
#ifndef UPNP_CP_OBSERVER_H
#define UPNP_CP_OBSERVER_H

class UpnpCpSsdpInfo;

class UpnpCpObserver
{
  public:
    virtual ~UpnpCpObserver() {}
    virtual void NotifyStateChange(int) {}
    // Not called by the control point.
    virtual int QueryAdvertisement(UpnpCpSsdpInfo*) { return 0; }
    // userData is null for NOTIFY and the search's user data for responses; the record is
    // valid only during the call, which runs with the state manager's control-point lock
    // held: do not block and do not call into the daemon.
    virtual void NotifyAdvertisement(UpnpCpSsdpInfo*, void*) {}
};

#endif
