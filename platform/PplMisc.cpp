// The re-entrant pseudo-random generator and the byte-pair swap.
#include "PplMisc.h"

#include <stdint.h>

extern "C" {

int PplRand(unsigned int* seed)
{
    if (seed == nullptr) {
        return 0;
    }
    // The unsigned 32-bit product wraps modulo 2^32, which the generator relies on. From seed 1,
    // next is 1103527590 and the result 16838.
    uint32_t next = static_cast<uint32_t>(*seed) * 1103515245u + 12345u;
    *seed = next;
    return static_cast<int>((next >> 16) & 0x7fff);
}

void PplSwab(const void* source, void* destination, long count)
{
    if (source == nullptr || destination == nullptr || count < 1) {
        return;
    }
    const unsigned char* src = static_cast<const unsigned char*>(source);
    unsigned char* dst = static_cast<unsigned char*>(destination);
    long pairs = count / 2;
    for (long k = 0; k < pairs; ++k) {
        // Saved before the writes, so source and destination may be the same buffer.
        unsigned char first = src[2 * k];
        dst[2 * k] = src[2 * k + 1];
        dst[2 * k + 1] = first;
    }
    // Three bytes 1 2 3 come out as 2 1 0.
    if (count % 2 != 0) {
        dst[count - 1] = 0;
    }
}

} // extern "C"
