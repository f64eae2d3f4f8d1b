// An event of the media server's state machines: its number, an owned payload and its
// priority. Senders allocate it without throwing and fill the fields; the dispatch thread
// deletes it after dispatching, a sender whose event was refused deletes it itself.
#ifndef VASK_FSM_EVENT_H
#define VASK_FSM_EVENT_H

#include <stdint.h>

#include "VaskFsmEventPayload.h"

// Event numbers of the media server's launcher.
enum VaskImsEventId {
    EV_NW_DOWN = 0,
    EV_NW_UPDATE = 1, // payload vaskImsEvNwIfList
    EV_SET_FN = 2,    // payload vaskImsEvFriendlyName
    EV_START = 3,
    EV_STOP = 4,
    EV_SUCCESS = 5,
    EV_FAILURE = 6,
};

// Smaller priorities are dispatched first.
enum {
    VASK_IMS_PRIORITY_OUTCOME = 0,   // the launcher's own outcome events
    VASK_IMS_PRIORITY_REQUEST = 128, // the control interface and the network listener
};

class VaskFsmEvent
{
  public:
    VaskFsmEvent() : m_id(0), m_payload(nullptr), m_priority(0) {}
    VaskFsmEvent(uint32_t id, VaskFsmEventPayload* payload, uint32_t priority)
        : m_id(id), m_payload(payload), m_priority(priority)
    {
    }
    virtual ~VaskFsmEvent() { delete m_payload; }

    VaskFsmEvent(const VaskFsmEvent&) = delete;
    VaskFsmEvent& operator=(const VaskFsmEvent&) = delete;

    uint32_t m_id;
    VaskFsmEventPayload* m_payload; // owned, may be null
    uint32_t m_priority;
};

#endif
