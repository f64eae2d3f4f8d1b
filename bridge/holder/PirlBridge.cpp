// The bridge's process-wide objects.
#include "PirlBridge.h"

#include <new>

#include "PirlGenaEventQueue.h"
#include "VaskLockRank.h"

namespace
{
// Built once in static storage and never destroyed.
template <typename T> T& Immortal()
{
    alignas(T) static unsigned char storage[sizeof(T)];
    // Only the pointer is a static here, so no destructor is registered for process exit. The
    // language runs its initialisation once, even when threads arrive together.
    static T* object = ::new (static_cast<void*>(storage)) T();
    return *object;
}
} // namespace

PirlBridgeState::PirlBridgeState()
    : interfaceMutex(VASK_LOCK_RANK_BRIDGE_INTERFACE, "bridge-interface"), eventPort(0),
      soapNum(PIRL_BRIDGE_DEFAULT_SOAP_NUM), maskOffline(true), running(false),
      genaQueueMutex(VASK_LOCK_RANK_BRIDGE_GENA_QUEUE_POINTER, "gena-queue-pointer"), genaQueue(nullptr)
{
}

PirlBridgeState::~PirlBridgeState()
{
    running.store(false);
    PirlUpdateDeviceSignal().WakeAll();
    PirlNotifyGenaSignal().WakeAll();
    {
        // The stops run here, not in the members' own destructors: genaQueueMutex is declared
        // after the holder and would already be destroyed when the holder's turn came. A holder
        // that was not started only logs and answers -1.
        std::unique_lock<PirlLifetimeLock> lifetime(PirlBridgeLifetime());
        holder.Stop();
        daemon.Stop();
    }
    VaskMutexGuard guard(genaQueueMutex);
    delete genaQueue;
    genaQueue = nullptr;
}

PirlBridgeState& PirlBridge()
{
    static PirlBridgeState state;
    return state;
}

PirlLifetimeLock& PirlBridgeLifetime()
{
    return Immortal<PirlLifetimeLock>();
}

PirlPumpSignal& PirlUpdateDeviceSignal()
{
    static PirlPumpSignal& signal = Immortal<PirlPumpSignal>();
    return signal;
}

PirlPumpSignal& PirlNotifyGenaSignal()
{
    // A distinct type instance: Immortal<T> holds one object per type.
    struct GenaSignal : PirlPumpSignal {
    };
    return Immortal<GenaSignal>();
}

void PirlBridgeReplaceGenaQueue(int slots, bool create)
{
    PirlBridgeState& bridge = PirlBridge();
    // Without create, or without memory, fresh stays null, and the listener then drops its events.
    PirlGenaEventQueue* fresh = create ? new (std::nothrow) PirlGenaEventQueue(slots) : nullptr;
    PirlGenaEventQueue* old = nullptr;
    {
        // Only the pointer swap happens under the mutex, so an enqueue in progress finishes on the
        // old queue before it is deleted below.
        VaskMutexGuard guard(bridge.genaQueueMutex);
        old = bridge.genaQueue;
        bridge.genaQueue = fresh;
    }
    delete old; // no listener or pump can reach it any more
}
