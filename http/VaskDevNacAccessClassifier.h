// Sorts a request for the device access control by its method and the local port it
// arrived on.
#ifndef VASK_DEV_NAC_ACCESS_CLASSIFIER_H
#define VASK_DEV_NAC_ACCESS_CLASSIFIER_H

#include "VaskHttpAccessInfo.h"

// Request kinds. Search, description and eventing pass without the table; control and
// every streaming request consult it.
enum {
    VASK_DEV_NAC_KIND_NONE = 0,         // no method, or nothing below: denied
    VASK_DEV_NAC_KIND_SEARCH = 1,       // M-SEARCH on port 1900
    VASK_DEV_NAC_KIND_DESCRIPTION = 2,  // HEAD or GET on the device's HTTP port
    VASK_DEV_NAC_KIND_CONTROL = 3,      // POST or M-POST on the device's HTTP port
    VASK_DEV_NAC_KIND_EVENTING = 4,     // SUBSCRIBE or UNSUBSCRIBE on the device's HTTP port
    VASK_DEV_NAC_KIND_STREAM_GET = 5,   // HEAD or GET on the streaming port
    VASK_DEV_NAC_KIND_STREAM_POST = 6,  // POST on the streaming port
    VASK_DEV_NAC_KIND_STREAM_OTHER = 7, // any other method on the streaming port
};

class VaskDevNacAccessClassifier
{
  public:
    virtual ~VaskDevNacAccessClassifier() {}
    // One of the VASK_DEV_NAC_KIND_* values. Called on several threads at once.
    virtual int Classify(VaskHttpAccessInfo const& info) = 0;
};

#endif
