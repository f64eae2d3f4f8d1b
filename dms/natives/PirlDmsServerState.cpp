// The media server's process-wide parts.
#include "PirlDmsServerState.h"

#include <new>

#include "VaskStatus.h"

// Keeps the server's state and its lifetime lock in function-local statics, which C++ initialises
// once even when threads race, and hands out copies of the interface list, never the list itself.
PirlDmsServerState& PirlDmsState()
{
    static PirlDmsServerState* state = new PirlDmsServerState;
    return *state;
}

PirlLifetimeLock& PirlDmsLifetime()
{
    static PirlLifetimeLock* lock = new PirlLifetimeLock(VASK_LOCK_RANK_DMS_LIFETIME, "dms-lifetime");
    return *lock;
}

bool PirlDmsServerLive()
{
    PirlDmsServerUse use;
    // Held() is tested first, so ims is read only under the shared lock; the answer is a snapshot,
    // as the lock goes on return.
    return use.Held() && PirlDmsState().ims.load() != nullptr;
}

VaskCsvString* PirlDmsCopyInterfaces()
{
    PirlDmsServerState& state = PirlDmsState();
    VaskMutexGuard guard(state.interfaceMutex);
    if (!state.interfaces) {
        return new (std::nothrow) VaskCsvString(1);
    }
    return new (std::nothrow) VaskCsvString(*state.interfaces);
}

int PirlDmsSetInterfaces(const char* text)
{
    std::unique_ptr<VaskCsvString> list(new (std::nothrow) VaskCsvString(text != nullptr ? text : ""));
    if (!list) {
        return VASK_ERR_NO_MEMORY;
    }
    if (list->GetStatus() != VASK_OK) {
        return list->GetStatus();
    }
    PirlDmsServerState& state = PirlDmsState();
    // Parsing is done by now, so the mutex covers just the swap.
    VaskMutexGuard guard(state.interfaceMutex);
    state.interfaces = std::move(list);
    return VASK_OK;
}
