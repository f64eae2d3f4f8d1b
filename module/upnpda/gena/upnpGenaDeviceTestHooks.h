// Test seams of the GENA device; only tests include this.
#ifndef UPNP_GENA_DEVICE_TEST_HOOKS_H
#define UPNP_GENA_DEVICE_TEST_HOOKS_H

#include <stdint.h>

// Sets the SEQ of a subscriber of the process-wide device: its next general event carries the
// number after it. 2004 without a device; 4509 unknown path; 4504 unknown SID.
int upnpGenaDeviceTestSetSeq(const char* eventPath, const char* sid, uint32_t seq);

#endif
