// The repeated-search job.
#include "upnpMSearchRequest.h"

#include <memory>
#include <new>

#include "UpnpStatus.h"
#include "VaskArrayListT.h"

// Runs one search on the thread that calls Run and reports its result once through the completion
// callback. The interfaces are kept in a map from construction and turned back into an array when
// the job runs. Stop and the running job share m_stop, which is looked at before and after the
// control point starts.
upnpMSearchRequest::upnpMSearchRequest(upnpSsdpControlPointEx& cp, const UpnpAddress* list, int count,
                                       UpnpSsdpCallback callback, upnpMSearchDoneCallback done,
                                       void* userData)
    : m_cp(cp), m_interfaces(count > 0 ? count : 1), m_callback(callback), m_done(done), m_userData(userData),
      m_stop(false)
{
    // A null list or a count below 1 leaves the map empty.
    for (int i = 0; list != nullptr && i < count; ++i) {
        m_interfaces.put(VaskString(list[i].ipAddress), list[i].port); // a present IP text is kept
    }
}

upnpMSearchRequest::~upnpMSearchRequest() {}

void upnpMSearchRequest::Stop()
{
    VaskMutexGuard guard(m_mutex);
    // Nothing clears the flag, so a stopped job cannot be run again.
    m_stop = true;
    m_cp.Cancel();
}

int upnpMSearchRequest::runSteps(const UpnpAddress* list, int count)
{
    {
        VaskMutexGuard guard(m_mutex);
        if (m_stop) {
            return VASK_ERR_CANCELLED;
        }
    }
    int rc = m_cp.Start(list, static_cast<unsigned int>(count), static_cast<unsigned int>(m_cp.GetTtl()));
    if (rc != VASK_OK) {
        return rc;
    }
    {
        // Catches a Stop that arrived during the start, before this job had a search to cancel.
        VaskMutexGuard guard(m_mutex);
        if (m_stop) {
            return VASK_ERR_CANCELLED;
        }
    }
    if (m_cp.GetTarget() == nullptr) {
        return VASK_ERR_NO_MEMORY;
    }
    return m_cp.Search(m_cp.GetTarget(), m_cp.GetMx(), m_userData, m_callback);
}

int upnpMSearchRequest::Run()
{
    const int count = m_interfaces.size();
    std::unique_ptr<UpnpAddress[]> list(new (std::nothrow) UpnpAddress[count > 0 ? count : 1]);
    VaskArrayListT<VaskString> keys(count > 0 ? count : 1);
    bool ok = list != nullptr && m_interfaces.getKeys(keys);
    for (int i = 0; ok && i < count; ++i) {
        // The array borrows these texts, so keys has to stay in scope until runSteps returns.
        list[i].ipAddress = keys.get(i).CStr();
        list[i].port = m_interfaces.get(keys.get(i));
        ok = list[i].ipAddress != nullptr;
    }
    int rc = ok ? runSteps(list.get(), count) : VASK_ERR_NO_MEMORY;
    // Done on every path, also after a refused start, and before the completion callback. Its
    // result is dropped so that rc still tells how the search went.
    m_cp.Stop();
    if (m_done != nullptr) {
        m_done(rc, m_userData);
    }
    return rc;
}
