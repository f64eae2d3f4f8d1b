// PirlRecordingFsm: copies each dispatched event into a record a test can inspect.
#include "PirlRecordingFsm.h"

#include <chrono>

#include "vaskImsEvFriendlyName.h"
#include "vaskImsEvNwIfList.h"

// Turns each dispatched event into a record holding its own copies, so a test can inspect it after
// the event and its payload are gone. Dispatch fills the record, appends it under m_lock, wakes
// WaitForEvents and then runs the hook. The list, the hook and the Init count share that lock.
int PirlRecordingFsm::Init()
{
    std::lock_guard<std::mutex> lock(m_lock);
    ++m_initCalls;
    return m_initResult;
}

void PirlRecordingFsm::Dispatch(const VaskFsmEvent& event)
{
    PirlRecordedEvent r;
    r.id = event.m_id;
    r.priority = event.m_priority;
    r.thread = std::this_thread::get_id();
    r.hasPayload = event.m_payload != nullptr;
    // The cast yields null for a null payload or another type, and the record then keeps its
    // defaults.
    if (auto* name = dynamic_cast<vaskImsEvFriendlyName*>(event.m_payload)) {
        r.hasName = name->GetFriendlyName() != nullptr;
        r.friendlyName = r.hasName ? name->GetFriendlyName() : "";
    }
    if (auto* list = dynamic_cast<vaskImsEvNwIfList*>(event.m_payload)) {
        for (uint32_t i = 0; i < list->GetCount(); ++i) {
            const VaskImsNwAddress& a = list->GetNwAddress(i);
            r.ips.push_back(a.ipAddress != nullptr ? a.ipAddress : "(null)");
            r.netmasks.push_back(a.netmask != nullptr ? a.netmask : "(null)");
        }
        r.hasUdn = list->GetUDN() != nullptr;
        r.udn = r.hasUdn ? list->GetUDN() : "";
        r.valid = list->IsValid();
    }
    // Copied under m_lock but called after its release, so the hook may itself call Events, Clear
    // or SetOnDispatch without deadlock.
    std::function<void(const VaskFsmEvent&)> hook;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_events.push_back(r);
        hook = m_hook;
    }
    m_changed.notify_all();
    if (hook) {
        hook(event);
    }
}

void PirlRecordingFsm::SetOnDispatch(std::function<void(const VaskFsmEvent&)> hook)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_hook = std::move(hook);
}

std::vector<PirlRecordedEvent> PirlRecordingFsm::Events()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_events;
}

// Compares with the events held now, so Clear restarts the count. True does not mean that the last
// event's hook has finished.
bool PirlRecordingFsm::WaitForEvents(size_t n, int timeoutMs)
{
    std::unique_lock<std::mutex> lock(m_lock);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [&] { return m_events.size() >= n; });
}

int PirlRecordingFsm::InitCalls()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_initCalls;
}

void PirlRecordingFsm::Clear()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_events.clear();
}
