// The base of the extra data an event of the media server's state machine carries.
#ifndef VASK_FSM_EVENT_PAYLOAD_H
#define VASK_FSM_EVENT_PAYLOAD_H

// Kinds returned by GetType.
enum {
    VASK_IMS_PAYLOAD_NWIF_LIST = 0,
    VASK_IMS_PAYLOAD_FRIENDLY_NAME = 1,
};

class VaskFsmEventPayload
{
  public:
    virtual ~VaskFsmEventPayload() {}
    virtual int GetType() const = 0;
};

#endif
