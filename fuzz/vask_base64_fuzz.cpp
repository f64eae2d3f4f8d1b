// Fuzz target: Base64 values from requests (credentials, the physical-unit header). Decodes
// arbitrary text into exact and short buffers, and checks that encoding any bytes decodes back.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "VaskStatus.h"
#include "VaskUtil.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);

    // Decoding: never more than length / 4 * 3 bytes, and a short buffer only cuts.
    std::vector<char> out(size / 4 * 3 + 1, '#');
    int n = -1;
    int rc = VaskUtil::Base64Dec(text, size, out.data(), static_cast<long>(size / 4 * 3), &n);
    if (rc == VASK_ERR_BUFFER_TOO_SMALL || n < 0 || static_cast<size_t>(n) > size / 4 * 3 ||
        out.back() != '#') {
        abort();
    }
    if (size > 0) {
        long shortSize = data[0] % (n + 1);
        std::vector<char> cut(static_cast<size_t>(shortSize) + 1, '#');
        int m = -1;
        int rc2 = VaskUtil::Base64Dec(text, size, cut.data(), shortSize, &m);
        if (m < 0 || m > shortSize || cut.back() != '#' ||
            memcmp(cut.data(), out.data(), static_cast<size_t>(m)) != 0) {
            abort();
        }
        if (rc == VASK_OK && shortSize < n && rc2 != VASK_ERR_BUFFER_TOO_SMALL) {
            abort();
        }
    }
    std::string str(text, size);
    char* dec = nullptr;
    if (VaskUtil::Base64DecString(str.c_str(), &dec) == VASK_OK) {
        if (dec == nullptr) {
            abort();
        }
        delete[] dec;
    } else if (dec != nullptr) {
        abort();
    }

    // Encoding then decoding gives the bytes back.
    std::vector<char> enc((size + 2) / 3 * 4 + 1);
    int e = -1;
    if (VaskUtil::Base64Enc(text, size, enc.data(), static_cast<long>(enc.size()), &e) != VASK_OK ||
        static_cast<size_t>(e) != (size + 2) / 3 * 4) {
        abort();
    }
    std::vector<char> back(size + 1);
    int b = -1;
    if (VaskUtil::Base64Dec(enc.data(), static_cast<size_t>(e), back.data(), static_cast<long>(size), &b) !=
            VASK_OK ||
        static_cast<size_t>(b) != size || memcmp(back.data(), data, size) != 0) {
        abort();
    }
    return 0;
}
