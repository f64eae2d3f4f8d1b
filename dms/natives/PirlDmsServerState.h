// The media server's process-wide parts as the DlnaDmsJni natives build and tear them down.
// The component pointers are written only by dlnadmsInitialize and dlnadmsFinalize, under the
// natives' lifetime lock taken exclusive; every other native reads and uses them only while it
// holds the lock shared, so none touches a freed part. The interface list has its own mutex.
#ifndef PIRL_DMS_SERVER_STATE_H
#define PIRL_DMS_SERVER_STATE_H

#include <atomic>
#include <memory>
#include <mutex>
#include <shared_mutex>

#include "PirlLifetimeLock.h"
#include "VaskCsvString.h"
#include "VaskMutex.h"

class FactoryImpl;
namespace pirldms
{
class MsDBManagerImpl;
}
class PirlDmsDeviceSpec;
class PirlNetworkAccessControl;
class VaskImsInterface;

struct PirlDmsServerState {
    pirldms::MsDBManagerImpl* database = nullptr;
    PirlNetworkAccessControl* accessControl = nullptr;
    PirlDmsDeviceSpec* deviceSpec = nullptr;
    FactoryImpl* factory = nullptr;
    // Non-null while initialised; not owned (the factory's control interface).
    std::atomic<VaskImsInterface*> ims{nullptr};
    // -1 until the first initialisation sets it from the specification.
    int registrationMode = -1;

    VaskMutex interfaceMutex;
    std::unique_ptr<VaskCsvString> interfaces; // names of the server's interfaces; may be null
};

// Made on first use, never destroyed.
PirlDmsServerState& PirlDmsState();
// The natives' lifetime lock (made on first use, never destroyed). Never held across a wait for
// an event or a call into Java that may call a native again.
PirlLifetimeLock& PirlDmsLifetime();

// A native's use of the server's parts: the lifetime lock held shared for the guard's life, or
// not at all while dlnadmsInitialize or dlnadmsFinalize runs, when the native answers as without
// a server. Not waiting for them also keeps a native called from Java during a finalisation (a
// pump's callback, a worker's query) from blocking the very thread the finalisation waits for.
class PirlDmsServerUse
{
  public:
    PirlDmsServerUse() : m_lock(PirlDmsLifetime(), std::try_to_lock) {}
    bool Held() const { return m_lock.owns_lock(); }

  private:
    std::shared_lock<PirlLifetimeLock> m_lock;
};

// True when the server is initialised and neither dlnadmsInitialize nor dlnadmsFinalize runs:
// the pumps' check after they wake.
bool PirlDmsServerLive();

// A copy of the interface list (an empty list when none); null only when out of memory.
VaskCsvString* PirlDmsCopyInterfaces();
// Replaces the list by the parsed text. 0, or the parse's failure (the old list stays).
int PirlDmsSetInterfaces(const char* text);

#endif
