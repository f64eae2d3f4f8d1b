// Network text decoded for Java: never more units than bytes, never a lone surrogate, and
// every well-formed input comes back exactly (checked against an independent re-encoding).
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <memory>
#include <string>

#include "PirlJniUtilInternal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::unique_ptr<jchar[]> units(new jchar[size > 0 ? size : 1]);
    size_t length = PirlDecodeUtf8(reinterpret_cast<const char*>(data), size, units.get());
    if (length > size) {
        abort();
    }
    std::string again;
    bool replaced = false;
    for (size_t i = 0; i < length; ++i) {
        uint32_t cp = units[i];
        if (cp >= 0xDC00 && cp <= 0xDFFF) {
            abort(); // a low surrogate without its high one
        }
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            if (i + 1 >= length || units[i + 1] < 0xDC00 || units[i + 1] > 0xDFFF) {
                abort();
            }
            cp = 0x10000 + ((cp - 0xD800) << 10) + (units[++i] - 0xDC00);
        }
        replaced = replaced || cp == 0xFFFD;
        if (cp < 0x80) {
            again += static_cast<char>(cp);
        } else if (cp < 0x800) {
            again += static_cast<char>(0xC0 | (cp >> 6));
            again += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            again += static_cast<char>(0xE0 | (cp >> 12));
            again += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            again += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            again += static_cast<char>(0xF0 | (cp >> 18));
            again += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            again += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            again += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    // Without a replacement the input was well-formed and must come back unchanged.
    if (!replaced && again != std::string(reinterpret_cast<const char*>(data), size)) {
        abort();
    }
    return 0;
}
