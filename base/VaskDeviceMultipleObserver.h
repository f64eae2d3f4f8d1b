// Fans one device-access notification out to several observers, in registration order.
#ifndef VASK_DEVICE_MULTIPLE_OBSERVER_H
#define VASK_DEVICE_MULTIPLE_OBSERVER_H

#include "VaskArrayListT.h"
#include "VaskDeviceObserver.h"
#include "VaskMutex.h"

class VaskDeviceMultipleObserver : public VaskDeviceObserver
{
  public:
    VaskDeviceMultipleObserver();
    ~VaskDeviceMultipleObserver() override; // forgets the observers (they are not owned)

    // Runs on the caller's thread (HTTP workers) with the mutex held: an observer must not
    // add or remove observers from Notify.
    void Notify(__VaskAccessInfo const* info) override;
    // VASK_ERR_FAILURE for null, an observer already present, or when the list cannot grow.
    virtual int AddObserver(VaskDeviceObserver* observer);
    // VASK_ERR_FAILURE for null or an absent observer.
    virtual int RemoveObserver(VaskDeviceObserver* observer);

  private:
    VaskMutex mutex_;
    VaskArrayListT<VaskDeviceObserver*> observers_;
};

#endif
