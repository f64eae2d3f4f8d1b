// The event a monitor reports for one interface: its type, its name and its state.
#ifndef VASK_NWIF_EVENT_IMPL_H
#define VASK_NWIF_EVENT_IMPL_H

#include "VaskNwIfMonitor.h"
#include "VaskString.h"

class VaskNwIfEventImpl : public VaskNwIfEvent
{
  public:
    // The name and the info are copied.
    VaskNwIfEventImpl(int32_t eventType, const char* name, const VaskNwIfInfo& info);
    ~VaskNwIfEventImpl() override {}

    const char* GetNwIfName() override { return name_.CStr(); }
    // Copies at most 15, 17 and 15 characters of the three texts, and both flags; 0.
    int GetNwIfInfo(VaskNwIfInfo& info) override;

  private:
    VaskString name_;
    VaskNwIfInfo info_;
};

#endif
