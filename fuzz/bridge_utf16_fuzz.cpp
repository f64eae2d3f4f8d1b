// Java text copied for C callers: the UTF-8 is always well-formed and of the length announced,
// U+0000 is refused, and text without a lone surrogate comes back unit for unit.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <memory>
#include <vector>

#include "PirlJniUtilInternal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    size_t n = size / 2;
    std::vector<jchar> units(n > 0 ? n : 1);
    for (size_t i = 0; i < n; ++i) {
        units[i] = static_cast<jchar>(data[2 * i] | (data[2 * i + 1] << 8));
    }
    size_t length = PirlUtf8LengthOfUtf16(units.data(), n);
    bool hasNul = false;
    for (size_t i = 0; i < n; ++i) {
        hasNul = hasNul || units[i] == 0;
    }
    if (hasNul != (length == SIZE_MAX)) {
        abort();
    }
    if (hasNul) {
        return 0;
    }
    if (length > 3 * n) {
        abort();
    }
    std::unique_ptr<char[]> text(new char[length + 1]);
    PirlEncodeUtf8(units.data(), n, text.get());
    if (strlen(text.get()) != length) {
        abort();
    }
    // Well-formed: the strict decoder replaces nothing that was not a lone surrogate.
    std::unique_ptr<jchar[]> back(new jchar[length > 0 ? length : 1]);
    size_t count = PirlDecodeUtf8(text.get(), length, back.get());
    bool lone = false;
    for (size_t i = 0; i < n; ++i) {
        jchar u = units[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            lone = true;
        }
    }
    if (!lone && (count != n || memcmp(back.get(), units.data(), n * sizeof(jchar)) != 0)) {
        abort();
    }
    size_t replacements = 0;
    for (size_t i = 0; i < count; ++i) {
        replacements += back[i] == 0xFFFD;
    }
    size_t expected = 0;
    for (size_t i = 0; i < n; ++i) {
        expected += units[i] == 0xFFFD;
    }
    if (!lone && replacements != expected) {
        abort();
    }
    // A lone surrogate is one U+FFFD; the decoder never meets a malformed byte.
    if (lone && count > n) {
        abort();
    }
    return 0;
}
