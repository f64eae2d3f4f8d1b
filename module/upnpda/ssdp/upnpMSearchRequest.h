// A runnable search job: starts its own control point on a list of interfaces, runs one
// search, stops the control point and reports the result to a completion callback. Stop may
// be called from any thread at any time.
#ifndef UPNP_M_SEARCH_REQUEST_H
#define UPNP_M_SEARCH_REQUEST_H

#include "UpnpAddress.h"
#include "VaskArrayMapT.h"
#include "VaskMutex.h"
#include "VaskString.h"
#include "VaskThreadRunnable.h"
#include "upnpSsdpControlPointEx.h"

typedef void (*upnpMSearchDoneCallback)(int result, void* userData);

class upnpMSearchRequest : public VaskThreadRunnable
{
  public:
    // The list is copied, keeping the first entry of each IP text; cp is not owned.
    upnpMSearchRequest(upnpSsdpControlPointEx& cp, const UpnpAddress* list, int count,
                       UpnpSsdpCallback callback, upnpMSearchDoneCallback done, void* userData);
    ~upnpMSearchRequest() override;

    // The job's result, also given to the completion callback: the search's result,
    // VASK_ERR_CANCELLED when stopped, VASK_ERR_NO_MEMORY (also for a null target), or the
    // start's refusal.
    int Run() override;
    // Makes a Run that has not started end with VASK_ERR_CANCELLED, and cancels a running search.
    void Stop() override;

  private:
    upnpMSearchRequest(const upnpMSearchRequest&) = delete;
    upnpMSearchRequest& operator=(const upnpMSearchRequest&) = delete;

    int runSteps(const UpnpAddress* list, int count);

    VaskMutex m_mutex; // guards m_stop; never held across the start or the search
    upnpSsdpControlPointEx& m_cp;
    VaskArrayMapT<VaskString, int> m_interfaces;
    UpnpSsdpCallback m_callback;
    upnpMSearchDoneCallback m_done;
    void* m_userData;
    bool m_stop;
};

#endif
