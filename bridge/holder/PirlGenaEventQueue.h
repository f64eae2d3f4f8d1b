// The bridge's queue of received GENA events: listener threads put deep copies in, the Java
// thread in the GENA pump takes them out one at a time, so no native thread ever calls Java.
#ifndef PIRL_GENA_EVENT_QUEUE_H
#define PIRL_GENA_EVENT_QUEUE_H

#include <memory>

#include "UpnpGenaEvent.h"
#include "VaskArrayQueueT.h"
#include "VaskMutex.h"

// A new deep copy of the event (names, values and the array are new[]), or null when memory
// runs out (nothing of a partial copy is left).
UpnpGenaEvent* duplicateUpnpGenaEvent(const UpnpGenaEvent& event);
// Frees a copy made by duplicateUpnpGenaEvent.
void deleteUpnpGenaEvent(UpnpGenaEvent* event);

// One queued event: the device's UDN and its own copy of the event.
class PirlGenaEvent
{
  public:
    PirlGenaEvent(char* udn, UpnpGenaEvent* event) : m_udn(udn), m_event(event) {} // takes both
    virtual ~PirlGenaEvent();

    const char* GetUDN() const { return m_udn; }
    const UpnpGenaEvent& GetEvent() const { return *m_event; }

    PirlGenaEvent(const PirlGenaEvent&) = delete;
    PirlGenaEvent& operator=(const PirlGenaEvent&) = delete;

  private:
    char* m_udn;
    UpnpGenaEvent* m_event;
};

class PirlGenaEventQueue
{
  public:
    // Undelivered events beyond this are refused: a device that floods NOTIFYs while Java
    // does not pump must not grow the process without bound.
    static constexpr int m_MAX_EVENTS = 4096;

    explicit PirlGenaEventQueue(int initialSlots); // below 1 gives one slot
    ~PirlGenaEventQueue();                         // deletes the undelivered events

    // Appends a deep copy: 0, or -1 with nothing queued (out of memory or the queue full).
    int EnqueueGenaEvent(const char* udn, const UpnpGenaEvent& event);
    // The oldest event, now the caller's; null when empty.
    PirlGenaEvent* GetQueue();
    int Size();

    PirlGenaEventQueue(const PirlGenaEventQueue&) = delete;
    PirlGenaEventQueue& operator=(const PirlGenaEventQueue&) = delete;

  private:
    VaskMutex m_mutex;
    std::unique_ptr<VaskArrayQueueT<PirlGenaEvent*>> m_events;
};

#endif
