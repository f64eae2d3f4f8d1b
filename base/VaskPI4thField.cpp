// VaskPI4thField: DLNA.ORG_FLAGS capabilities of a protocolInfo fourth field.
#include "VaskPI4thField.h"

#include <string.h>

#include "VaskUtil.h"

namespace
{

const int kFirstBit = VaskPI4thField::DLNA_V15;
const int kLastBit = VaskPI4thField::SENDER_PACED;
const int kUnknown = -1; // counted as set by callers

// Used when the flags are absent or unreadable, and for bits 22-31 when bit 20 is clear.
const int kDefaults[kLastBit - kFirstBit + 1] = {0, 0, -1, -1, -1, 0, -1, -1, 0, 0, 0, -1};

// The flag bits 31 to 16 from the first four hex digits, or -1 when unreadable.
long readHighFlags(const char* flags)
{
    if (flags == nullptr || strnlen(flags, 4) < 4) {
        return -1;
    }
    long v = 0;
    for (int i = 0; i < 4; ++i) {
        int d = vaskUtilHexValue(flags[i]);
        if (d < 0) {
            return -1;
        }
        v = v * 16 + d;
    }
    return v;
}

} // namespace

int VaskPI4thField::GetCapability(CapabilityType type)
{
    int bit = static_cast<int>(type);
    if (bit < kFirstBit || bit > kLastBit) {
        return kUnknown;
    }
    int fallback = kDefaults[bit - kFirstBit];
    long high = readHighFlags(GetParameter("DLNA.ORG_FLAGS"));
    if (high < 0) {
        return fallback;
    }
    bool v15 = ((high >> (DLNA_V15 - 16)) & 1) != 0;
    if (bit != DLNA_V15 && bit != HTTP_STALLING && !v15) {
        return fallback;
    }
    return ((high >> (bit - 16)) & 1) != 0 ? 1 : 0;
}
