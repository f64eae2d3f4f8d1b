// What the discovery daemon's state manager calls on an attached control point: network
// state changes (1 up, 2 down) and every SSDP message the pool handled. The generic control
// point implements it; the state manager reaches attached control points through nothing else.
#ifndef UPNP_CP_ATTACHED_CP_H
#define UPNP_CP_ATTACHED_CP_H

class UpnpCpSsdpInfo;

class upnpCpAttachedCP
{
  public:
    enum { STATE_UP = 1, STATE_DOWN = 2 };

    virtual ~upnpCpAttachedCP() {}
    // Runs on the thread that starts or stops SSDP, with the state manager's locks held:
    // it must not call back into the state manager's setters. The result is not used.
    virtual int HandleNotifyStateChange(int state) = 0;
    // Runs on the SSDP listener thread (userData null) or a searching thread (the search's
    // user data) under the state manager's control-point lock; the record is valid only
    // during the call. The result is not used.
    virtual int HandleNotifyAdvertisement(UpnpCpSsdpInfo* info, void* userData) = 0;
};

#endif
