// VaskNwIfMonitor: listener registration and event delivery shared by every monitor.
#include "VaskNwIfMonitor.h"

#include <string.h>

#include <new>

#include "PplNetIf.h"
#include "PplStatus.h"
#include "VaskStatus.h"
#include "VaskThread.h"
#include "VaskThreadFactory.h"

// Keeps the registered listeners and delivers events to them, leaving the detection of changes to
// derived monitors. Adding and removing take mutex_ and call the NwIfListUpdated hook while still
// holding it. NotifyEvent relies on its caller holding the same mutex, so the list cannot change
// during a delivery. The static helpers wrap the platform queries and the creation of a polling
// thread.
VaskNwIfMonitor::VaskNwIfMonitor() : listeners_(1) {}

VaskNwIfMonitor::~VaskNwIfMonitor()
{
    VaskMutexGuard lock(mutex_);
    listeners_.clear();
}

void VaskNwIfMonitor::NwIfListUpdated(VaskNwIfListEvent /*event*/, VaskNwIfListener& /*listener*/) {}

int VaskNwIfMonitor::AddNwIfListener(VaskNwIfListener* listener)
{
    if (listener == nullptr) {
        return VASK_ERR_FAILURE;
    }
    VaskMutexGuard lock(mutex_);
    // The duplicate test keeps a listener from being called twice for one event.
    if (listeners_.contains(listener) || !listeners_.add(listener)) {
        return VASK_ERR_FAILURE;
    }
    NwIfListUpdated(VASK_NWIF_LISTENER_ADDED, *listener);
    return VASK_OK;
}

int VaskNwIfMonitor::RemoveNwIfListener(VaskNwIfListener* listener)
{
    if (listener == nullptr) {
        return VASK_ERR_FAILURE;
    }
    VaskMutexGuard lock(mutex_);
    if (!listeners_.remove(listener)) {
        return VASK_ERR_FAILURE;
    }
    // The listener is already off the list but is still passed to the hook, so it must stay alive
    // until this call returns.
    NwIfListUpdated(VASK_NWIF_LISTENER_REMOVED, *listener);
    return VASK_OK;
}

void VaskNwIfMonitor::NotifyEvent(VaskNwIfEvent& event)
{
    for (int i = 0; i < listeners_.size(); ++i) {
        // The result is ignored, so a listener that reports failure does not keep the later ones
        // from being called.
        listeners_.get(i)->NwIfChanged(event);
    }
}

int VaskNwIfMonitor::ReadNwIfInfo(const char* name, VaskNwIfInfo& info)
{
    if (PplGetLocalIpAddress(name, info.ipAddress, sizeof info.ipAddress) != PPL_STATUS_OK) {
        info.ipAddress[0] = '\0';
        return VASK_ERR_FAILURE;
    }
    // A failure here leaves the address filled in and the netmask as the caller had it.
    if (PplGetLocalMacAddress(name, info.macAddress, sizeof info.macAddress) != PPL_STATUS_OK) {
        info.macAddress[0] = '\0';
        return VASK_ERR_FAILURE;
    }
    if (PplGetLocalNetmask(name, info.netmask, sizeof info.netmask) != PPL_STATUS_OK) {
        info.netmask[0] = '\0';
        return VASK_ERR_FAILURE;
    }
    return VASK_OK;
}

// Unlike ReadNwIfInfo, one failing read does not stop the other, so an event can still be sent
// with partial data.
void VaskNwIfMonitor::ReadNwIfMacAndNetmask(const char* name, VaskNwIfInfo& info)
{
    if (PplGetLocalMacAddress(name, info.macAddress, sizeof info.macAddress) != PPL_STATUS_OK) {
        info.macAddress[0] = '\0';
    }
    if (PplGetLocalNetmask(name, info.netmask, sizeof info.netmask) != PPL_STATUS_OK) {
        info.netmask[0] = '\0';
    }
}

void VaskNwIfMonitor::ClearNwIfInfo(VaskNwIfInfo& info, bool up)
{
    // Zeroing the whole record makes the three texts empty strings; this works because the struct
    // holds plain data only.
    memset(&info, 0, sizeof info);
    info.isUp = up;
    info.isActive = up;
}

VaskThread* VaskNwIfMonitor::CreatePollThread(VaskThreadFactory* factory, VaskThreadRunnable* runnable)
{
    if (factory != nullptr) {
        // A null from the factory goes back to the caller as it is; there is no fallback to a
        // plain VaskThread.
        return factory->CreateThread(runnable);
    }
    VaskThread* thread = new (std::nothrow) VaskThread(runnable);
    if (thread != nullptr) {
        thread->SetStackSize(VaskThread::DEFAULT_STACK_SIZE);
        thread->SetPriority(VaskThread::DEFAULT_PRIORITY);
    }
    return thread;
}
