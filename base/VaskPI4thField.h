// The fourth protocolInfo field read for its DLNA.ORG_FLAGS capabilities.
#ifndef VASK_PI_4TH_FIELD_H
#define VASK_PI_4TH_FIELD_H

#include "VaskNameValueList.h"

class VaskPI4thField : public VaskNameValueList
{
  public:
    // The DLNA.ORG_FLAGS bits, numbered by their bit number.
    enum CapabilityType {
        DLNA_V15 = 20,
        HTTP_STALLING = 21,
        BACKGROUND_TRANSFER = 22,
        INTERACTIVE_TRANSFER = 23,
        STREAMING_TRANSFER = 24,
        RTSP_PAUSE = 25,
        SN_INCREASING = 26,
        S0_INCREASING = 27,
        PLAY_CONTAINER = 28,
        LOP_BYTES = 29,
        LOP_NPT = 30,
        SENDER_PACED = 31,
    };

    VaskPI4thField() {}
    explicit VaskPI4thField(const char* text) : VaskNameValueList(text) {}

    // 1 or 0 as the flag bit is set, read from the first four hex digits of DLNA.ORG_FLAGS
    // (bits 31 to 16). Bits 22 to 31 are read only when bit 20 is set. Without readable
    // flags (absent, shorter than 4 characters, not hexadecimal) the default applies, which
    // may be -1: callers count -1 as set. A type outside 20-31 gives -1 as well.
    int GetCapability(CapabilityType type);
};

#endif
