// How every control-point native finds the device-list mutex, a listed device and one of its
// services. Callers hold the lifetime lock shared (PirlBridge.h) for the whole of their work.
#ifndef PIRL_CP_LOOKUP_H
#define PIRL_CP_LOOKUP_H

#include "VaskMutex.h"

class UpnpCpService;

// The control point's device-list mutex, or a process-wide fallback when there is none. It
// takes the holder mutex only to read the pointer; the caller locks the result afterwards.
VaskMutex* GetDeviceListMutex();
// Whether the device list holds the UDN; the caller holds the device-list mutex.
bool IsExist(const char* udn);
// The device's service of that type (version 0: the first of versions 1 to 9), or null. It
// belongs to the device tree: the caller holds the device-list mutex while it uses it.
UpnpCpService* GetUpnpCpService_NoLock(const char* udn, const char* serviceType, int version);

#endif
