// Fuzz target of the HTTP server's head waiter: the scan that tells a complete request head
// from bytes still arriving, and the refusals it reads off a complete head. A complete head
// lies within the bytes and ends in an empty line; a refusal is 400 or 505, and only for a
// complete head; the scan of a prefix of a complete head never finds it complete.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "nurbHttpServerHeadWaiter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 80000) {
        return 0;
    }
    const char* bytes = reinterpret_cast<const char*>(data);
    const int32_t length = int32_t(size);
    int32_t headLength = -1;
    nurbHttpServerHeadWaiter::HeadState state =
        nurbHttpServerHeadWaiter::ScanHead(bytes, length, &headLength);
    int refusal = nurbHttpServerHeadWaiter::CheckHead(bytes, length);
    if (refusal != 0 && refusal != 400 && refusal != 505)
        abort();
    if (state != nurbHttpServerHeadWaiter::HEAD_COMPLETE) {
        if (refusal != 0)
            abort();
        return 0;
    }
    if (headLength < 4 || headLength > length || headLength > nurbHttpServerHeadWaiter::m_MAX_HEAD)
        abort();
    if (memcmp(bytes + headLength - 4, "\r\n\r\n", 4) != 0)
        abort();
    if (nurbHttpServerHeadWaiter::ScanHead(bytes, headLength - 1, nullptr) ==
        nurbHttpServerHeadWaiter::HEAD_COMPLETE)
        abort();
    // What follows the head does not change the verdict on it.
    if (nurbHttpServerHeadWaiter::CheckHead(bytes, headLength) != refusal)
        abort();
    return 0;
}
