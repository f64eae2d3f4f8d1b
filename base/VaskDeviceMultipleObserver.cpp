// VaskDeviceMultipleObserver: a locked list of observers that each receive every access.
#include "VaskDeviceMultipleObserver.h"

#include "VaskStatus.h"

// Passes each access report on to the registered observers while holding the one mutex that also
// guards adding and removing. RemoveObserver therefore waits for a running Notify to finish, and
// once it returns the removed observer gets no further calls from here.
VaskDeviceMultipleObserver::VaskDeviceMultipleObserver() : observers_(1) {}

VaskDeviceMultipleObserver::~VaskDeviceMultipleObserver()
{
    VaskMutexGuard lock(mutex_);
    observers_.clear();
}

void VaskDeviceMultipleObserver::Notify(__VaskAccessInfo const* info)
{
    VaskMutexGuard lock(mutex_);
    for (int i = 0; i < observers_.size(); ++i) {
        observers_.get(i)->Notify(info);
    }
}

int VaskDeviceMultipleObserver::AddObserver(VaskDeviceObserver* observer)
{
    // Null is refused here because Notify dereferences the entries unchecked.
    if (observer == nullptr) {
        return VASK_ERR_FAILURE;
    }
    VaskMutexGuard lock(mutex_);
    // Looking up and adding under one lock keeps two threads from both registering the same
    // observer.
    if (observers_.contains(observer) || !observers_.add(observer)) {
        return VASK_ERR_FAILURE;
    }
    return VASK_OK;
}

int VaskDeviceMultipleObserver::RemoveObserver(VaskDeviceObserver* observer)
{
    if (observer == nullptr) {
        return VASK_ERR_FAILURE;
    }
    VaskMutexGuard lock(mutex_);
    return observers_.remove(observer) ? VASK_OK : VASK_ERR_FAILURE;
}
