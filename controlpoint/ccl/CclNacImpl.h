// The control point's access control with its own entries (CclNacEntryImpl): the UDN,
// friendly name, MAC address and device profile of an alive device go into them.
#ifndef CCL_NAC_IMPL_H
#define CCL_NAC_IMPL_H

#include "CclNac.h"

class CclNacImpl : public CclNac
{
  public:
    // At most 63 allowed, 128 denied and 128 pending entries.
    CclNacImpl();
    // On a map of its own.
    CclNacImpl(int maxAllowed, int maxDenied, int maxPending);
    ~CclNacImpl() override {}

    // UDN, friendly name, MAC address and device profile of the device; no nickname,
    // priority and media category 0, access sequence 0. Null when memory runs out.
    CclNacEntry* CreateNacEntry(CclDevice const& device) override;
    // Copies the friendly name, MAC address, media category and device profile where they
    // differ; never the UDN, nickname or priority, which belong to the application.
    bool UpdateNacEntry(CclNacEntry& entry, CclDevice const& device) override;
};

#endif
