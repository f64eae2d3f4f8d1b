// Fuzz target: protocolInfo values from remote devices and requests. Parses the value, reads
// every field, and reads the fourth field's flags and the third field's MIME type.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <string>

#include "VaskMimeType.h"
#include "VaskPI4thField.h"
#include "VaskProtocolInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    text = text.c_str();

    VaskProtocolInfo pi(text.c_str());
    if (!pi.IsValid()) {
        return 0;
    }
    if (pi.GetCount() < 4) {
        abort();
    }
    for (int n = 1; n <= pi.GetCount(); ++n) {
        if (pi.GetField(n) == nullptr || pi.GetField(n) != pi.GetElement(n - 1)) {
            abort();
        }
    }
    if (pi.GetField(0) != nullptr || pi.GetField(pi.GetCount() + 1) != nullptr) {
        abort();
    }
    VaskPI4thField fourth(pi.GetField(4));
    for (int bit = 20; bit <= 31; ++bit) {
        int v = fourth.GetCapability(static_cast<VaskPI4thField::CapabilityType>(bit));
        if (v < -1 || v > 1) {
            abort();
        }
    }
    VaskMimeType mime(pi.GetField(3));
    if (mime.IsValid() && mime.GetCount() > 0 &&
        (mime.GetPrimaryType() == nullptr || mime.GetSubType() == nullptr)) {
        abort();
    }
    VaskProtocolInfo copy(pi);
    if (copy.GetCount() != pi.GetCount()) {
        abort();
    }
    return 0;
}
