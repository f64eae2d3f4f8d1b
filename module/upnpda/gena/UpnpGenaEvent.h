// One received GENA event as handed to its subscription's observer: the variables in
// document order, their count and the SEQ value. Neither text of a variable is ever null.
#ifndef UPNP_GENA_EVENT_H
#define UPNP_GENA_EVENT_H

#include <stdint.h>

#include "UpnpArgument.h"

struct UpnpGenaEvent {
    UpnpArgument* variables; // null when count is 0
    uint32_t count;
    uint32_t seq;
};

#endif
