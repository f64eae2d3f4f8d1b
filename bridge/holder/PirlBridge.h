// The process-wide state the control-point natives share: the lifetime lock, the holder,
// the discovery daemon, the stored configuration, the GENA event queue and the two pump
// signals. Everything is made on first use and the signals and the lifetime lock are never
// destroyed, so a Java thread still waiting in a pump at process exit touches live objects.
#ifndef PIRL_BRIDGE_H
#define PIRL_BRIDGE_H

#include <atomic>
#include <memory>
#include <mutex>
#include <shared_mutex>

#include "PirlCP.h"
#include "PirlLifetimeLock.h"
#include "PirlPumpSignal.h"
#include "UpnpGenericCPDaemon.h"
#include "VaskCsvString.h"
#include "VaskMutex.h"
#include "VaskString.h"

class PirlGenaEventQueue;

enum {
    PIRL_BRIDGE_DEFAULT_SOAP_NUM = 8,
    PIRL_BRIDGE_GENA_QUEUE_SLOTS = 64,
};

struct PirlBridgeState {
    PirlBridgeState();
    ~PirlBridgeState();

    // Under the interface mutex: written by the setters, read by dlnaStart.
    VaskMutex interfaceMutex;
    VaskString av, cn, mn, mv; // empty until set
    std::unique_ptr<VaskCsvString> interfaces;
    std::unique_ptr<VaskString> hn; // null until set; forgotten by dlnaStop
    std::unique_ptr<VaskString> pa;
    std::unique_ptr<VaskString> pl;

    PirlGenaEventListener genaListener;
    PirlCP holder;
    UpnpGenericCPDaemon daemon;

    std::atomic<int> eventPort;
    std::atomic<int> soapNum;
    std::atomic<bool> maskOffline;
    std::atomic<bool> running;

    // The GENA queue pointer has its own mutex: the listener enqueues and the pump takes
    // under it, and dlnaStart and dlnaStop replace the queue under it.
    VaskMutex genaQueueMutex;
    PirlGenaEventQueue* genaQueue; // owned

    PirlBridgeState(const PirlBridgeState&) = delete;
    PirlBridgeState& operator=(const PirlBridgeState&) = delete;
};

PirlBridgeState& PirlBridge();

// Held shared by every native for its work, exclusive by start and stop, so a stop never
// deletes what a native uses. A pump holds it neither while it waits nor while it calls Java.
PirlLifetimeLock& PirlBridgeLifetime();

PirlPumpSignal& PirlUpdateDeviceSignal(); // g_updateDeviceSem
PirlPumpSignal& PirlNotifyGenaSignal();   // g_notifyGenaSem

// Replaces the GENA queue (a new one of the given slots, or none), deleting the old one with
// its undelivered events.
void PirlBridgeReplaceGenaQueue(int slots, bool create);

#endif
