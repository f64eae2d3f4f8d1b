// Fuzzes the check of received ARP replies: any frame and any MAC buffer size; accepted
// frames must be well-formed replies from the target and give a terminated lower-case MAC.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <memory>

#include "PplNetInternal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) {
        return 0;
    }
    // First byte: the MAC buffer size (0..31) and whether the target is the frame's sender.
    const unsigned int macSize = data[0] & 0x1f;
    const bool targetIsSender = (data[0] & 0x20) != 0;
    data++;
    size--;

    std::unique_ptr<uint8_t[]> frame(new uint8_t[size > 0 ? size : 1]);
    memcpy(frame.get(), data, size);
    char target[16] = "198.18.0.2";
    if (targetIsSender && size >= 18) {
        snprintf(target, sizeof target, "%u.%u.%u.%u", data[14], data[15], data[16], data[17]);
    }
    std::unique_ptr<char[]> mac(new char[macSize > 0 ? macSize : 1]);
    memset(mac.get(), 'q', macSize > 0 ? macSize : 1);

    int ok = pplArpCheckReply(frame.get(), size, target, macSize > 0 ? mac.get() : nullptr, macSize);
    if (!ok) {
        return 0;
    }
    char sender[16];
    snprintf(sender, sizeof sender, "%u.%u.%u.%u", data[14], data[15], data[16], data[17]);
    if (size < 28 || data[0] != 0 || data[1] != 1 || data[2] != 8 || data[3] != 0 || data[4] != 6 ||
        data[5] != 4 || data[6] != 0 || data[7] != 2 || strcmp(sender, target) != 0) {
        abort();
    }
    if (macSize > 0) {
        char full[18];
        snprintf(full, sizeof full, "%02x:%02x:%02x:%02x:%02x:%02x", data[8], data[9], data[10], data[11],
                 data[12], data[13]);
        size_t n = strnlen(mac.get(), macSize);
        if (n >= macSize || strncmp(mac.get(), full, n) != 0 || (n < 17 && n != macSize - 1)) {
            abort();
        }
    }
    return 0;
}
