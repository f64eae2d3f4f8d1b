// The media server's process-wide parts as the DlnaDmsJni natives build and tear them down.
// The component pointers are written only by dlnadmsInitialize and dlnadmsFinalize, which the
// app calls while no other native of the class runs; the interface list has its own mutex.
#ifndef PIRL_DMS_SERVER_STATE_H
#define PIRL_DMS_SERVER_STATE_H

#include <atomic>
#include <memory>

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

// A copy of the interface list (an empty list when none); null only when out of memory.
VaskCsvString* PirlDmsCopyInterfaces();
// Replaces the list by the parsed text. 0, or the parse's failure (the old list stays).
int PirlDmsSetInterfaces(const char* text);

#endif
