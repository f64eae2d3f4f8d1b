// VaskNwIfMonitor: listener registration and event delivery shared by every monitor.
#include "VaskNwIfMonitor.h"

#include "VaskStatus.h"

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
    NwIfListUpdated(VASK_NWIF_LISTENER_REMOVED, *listener);
    return VASK_OK;
}

void VaskNwIfMonitor::NotifyEvent(VaskNwIfEvent& event)
{
    for (int i = 0; i < listeners_.size(); ++i) {
        listeners_.get(i)->NwIfChanged(event);
    }
}
