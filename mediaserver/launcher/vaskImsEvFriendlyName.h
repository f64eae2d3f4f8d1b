// The payload of EV_SET_FN: a copy of the new friendly name.
#ifndef VASK_IMS_EV_FRIENDLY_NAME_H
#define VASK_IMS_EV_FRIENDLY_NAME_H

#include "VaskFsmEventPayload.h"

class vaskImsEvFriendlyName : public VaskFsmEventPayload
{
  public:
    // Copies the name; the copy is null for null or when it cannot be allocated.
    explicit vaskImsEvFriendlyName(const char* name);
    ~vaskImsEvFriendlyName() override;

    int GetType() const override { return VASK_IMS_PAYLOAD_FRIENDLY_NAME; }
    const char* GetFriendlyName() const { return m_name; }

    vaskImsEvFriendlyName(const vaskImsEvFriendlyName&) = delete;
    vaskImsEvFriendlyName& operator=(const vaskImsEvFriendlyName&) = delete;

  private:
    char* m_name; // owned
};

#endif
