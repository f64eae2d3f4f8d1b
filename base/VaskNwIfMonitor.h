// Network-interface changes: the records and events a monitor reports, the listener
// interface, and the base of every monitor, which keeps the listeners and delivers events.
#ifndef VASK_NWIF_MONITOR_H
#define VASK_NWIF_MONITOR_H

#include <stdint.h>

#include "VaskArrayListT.h"
#include "VaskMutex.h"
#include "VaskString.h"

class VaskThread;
class VaskThreadFactory;
class VaskThreadRunnable;

// The state of one interface. The texts are NUL-terminated and may be empty. Both flags are
// true when the interface has an address, both false in a down event.
struct VaskNwIfInfo {
    char ipAddress[16];
    char macAddress[18]; // lower-case, colon-separated pairs
    char netmask[16];
    bool isUp;
    bool isActive;
};

// VaskNwIfEvent::type. Listeners treat 1 like 3 and 2 like 4.
enum {
    VASK_NWIF_EVENT_ADDRESS_CHANGED = 0,
    VASK_NWIF_EVENT_UP = 3,
    VASK_NWIF_EVENT_DOWN = 4,
};

class VaskNwIfEvent
{
  public:
    explicit VaskNwIfEvent(int32_t eventType = VASK_NWIF_EVENT_ADDRESS_CHANGED) : type(eventType) {}
    virtual ~VaskNwIfEvent() {}

    virtual const char* GetNwIfName() = 0;           // the interface name, or null
    virtual int GetNwIfInfo(VaskNwIfInfo& info) = 0; // fills the record; 0

    int32_t type; // VASK_NWIF_EVENT_*, read directly by listeners
};

class VaskNwIfListener
{
  public:
    virtual ~VaskNwIfListener() {}
    // Runs on the monitor's thread with the monitor's mutex held: it must not call back into
    // the monitor (the mutex is not recursive). The event is valid only during the call.
    virtual int NwIfChanged(VaskNwIfEvent& event) = 0;
};

enum VaskNwIfListEvent {
    VASK_NWIF_LISTENER_ADDED = 0,
    VASK_NWIF_LISTENER_REMOVED = 1,
};

class VaskNwIfMonitor
{
  public:
    // One interface a polling monitor watches, found by name.
    class vaskNwIfMonitorEntry
    {
      public:
        explicit vaskNwIfMonitorEntry(const char* interfaceName = nullptr)
            : name(interfaceName), address(""), up(false), active(false)
        {
        }
        bool operator==(const vaskNwIfMonitorEntry& other) const { return name == other.name; }

        VaskString name;
        VaskString address; // the last address seen; kept while down
        bool up;
        bool active; // set and cleared with up
    };

    VaskNwIfMonitor();
    virtual ~VaskNwIfMonitor(); // forgets the listeners (they are not owned)

    VaskNwIfMonitor(const VaskNwIfMonitor&) = delete;
    VaskNwIfMonitor& operator=(const VaskNwIfMonitor&) = delete;

    virtual int Init() = 0;
    virtual int GetNwIfInfo(char const* name, VaskNwIfInfo& info) = 0;
    // Called under the mutex after a listener was added or removed. Does nothing here; a
    // derived monitor may, for example, report the interfaces already up to a new listener.
    virtual void NwIfListUpdated(VaskNwIfListEvent event, VaskNwIfListener& listener);

    // VASK_ERR_FAILURE for null, a listener already registered, or when the list cannot grow.
    int AddNwIfListener(VaskNwIfListener* listener);
    // VASK_ERR_FAILURE for null or a listener not registered.
    int RemoveNwIfListener(VaskNwIfListener* listener);
    // Calls every listener in registration order. Takes no lock: the caller holds the mutex.
    void NotifyEvent(VaskNwIfEvent& event);

  protected:
    // The operating system's view of an interface, shared by the polling monitors. Reads the
    // address, the MAC and the netmask in this order; at the first failure that text is emptied
    // and VASK_ERR_FAILURE returned. The flags are not touched.
    static int ReadNwIfInfo(const char* name, VaskNwIfInfo& info);
    // Reads the MAC address and the netmask; a failing read leaves that text empty.
    static void ReadNwIfMacAndNetmask(const char* name, VaskNwIfInfo& info);
    // A zeroed record whose two flags are up.
    static void ClearNwIfInfo(VaskNwIfInfo& info, bool up);
    // A polling monitor's thread running runnable: the factory's (may be null) or a VaskThread
    // with 1 MiB of stack at priority 127. Null when it cannot be made; owned by the caller.
    static VaskThread* CreatePollThread(VaskThreadFactory* factory, VaskThreadRunnable* runnable);

    VaskMutex mutex_; // not recursive; guards the listeners and a derived monitor's state
    VaskArrayListT<VaskNwIfListener*> listeners_; // not owned
};

#endif
