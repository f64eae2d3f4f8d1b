// The device access control with its own entries (VaskDevNacEntryImpl): what a request
// tells about its client (MAC, IPv4 address, physical unit, model name) goes into them.
#ifndef VASK_DEV_NAC_IMPL_H
#define VASK_DEV_NAC_IMPL_H

#include "VaskDevNac.h"

class VaskDevNacImpl : public VaskDevNac
{
  public:
    // On a map of its own.
    VaskDevNacImpl(VaskDevNacAccessClassifier& classifier, VaskDeviceObserver* observer, int maxAllowed,
                   int maxDenied, int maxPending, unsigned int arpTimeoutMs, unsigned int arpRetries);
    // On a given map, not owned.
    VaskDevNacImpl(VaskDevNacAccessClassifier& classifier, VaskDeviceObserver* observer,
                   VaskMapT<VaskString, void*>* map, int maxAllowed, int maxDenied, int maxPending,
                   unsigned int arpTimeoutMs, unsigned int arpRetries);
    ~VaskDevNacImpl() override;

    // A VaskDevNacEntryImpl with the record's MAC, the client's address, the physical unit
    // from X-AV-Physical-Unit-Info and the model name from X-AV-Client-Info; null when out of
    // memory.
    VaskDevNacEntry* CreateNacEntry(VaskHttpAccessInfo const& info) override;
    // Each value the request supplies and the entry lacks or holds differently is copied.
    // Only a VaskDevNacEntryImpl is updated; false for any other entry type.
    bool UpdateNacEntry(VaskDevNacEntry& entry, VaskHttpAccessInfo const& info) override;
};

#endif
