// Turns every access the table decided into a notification for the app.
#ifndef PIRL_DEVICE_OBSERVER_IMPL_H
#define PIRL_DEVICE_OBSERVER_IMPL_H

#include <atomic>

#include "IPirlDeviceNac.h"
#include "VaskDeviceObserver.h"

class PirlDeviceObserverImpl : public VaskDeviceObserver
{
  public:
    PirlDeviceObserverImpl() : m_callback(nullptr) {}
    ~PirlDeviceObserverImpl() override {}

    // Layer: the access kind when 0 to 3, else 4; status 1 allowed, 0 denied. Without a
    // callback nothing happens.
    void Notify(__VaskAccessInfo const* info) override;
    void SetCallback(IPirlDeviceNac* callback) { m_callback.store(callback); } // not owned

  private:
    std::atomic<IPirlDeviceNac*> m_callback;
};

#endif
