// Small helpers of the GENA device: a one-shot signal on a counting semaphore, the check
// that a callback host is the requester itself, and the control-character check of texts
// that go into GENA headers.
#ifndef UPNP_GENA_UTIL_H
#define UPNP_GENA_UTIL_H

#include <netinet/in.h>

#include "PplThread.h"

// Signalling a signal that is already pending does nothing.
struct upnpCond {
    PplSem sem;
};

int upnpCondInit(upnpCond* cond);    // 4013
int upnpCondDestroy(upnpCond* cond); // 4014
// 0 when the signal was taken, 4016 when none is pending, 4015 on another failure.
int upnpCondPoll(upnpCond* cond);
int upnpCondSignal(upnpCond* cond); // 4018 when the value cannot be read, 4017
// Takes a pending signal (0). Otherwise: 2006 at once for 0 ms; for a positive time-out,
// tests in steps of at most 100 ms until it is used up (2006); negative: for ever. 4015.
int upnpCondTimedWait(upnpCond* cond, int timeoutMs);

// True when host is a dotted IPv4 address equal to the peer's address.
bool upnpCheckSocketAddress(const char* host, const sockaddr_in* peer);
// False for a control character other than a tab (turned into a space in place) or a CR
// that is followed by LF.
bool upnpCheckControlCodes(char* text);

#endif
