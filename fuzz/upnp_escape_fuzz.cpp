// Fuzz target: the XML and CSV escapers with random output sizes. Nothing is written past
// the given size, the output is always terminated, the escaped length is exact, and
// escaping then de-escaping gives the input back whenever the escaped form fitted.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "UpnpDaUtil.h"
#include "UpnpStatus.h"

namespace
{
const char kGuard = '#';

void guarded(size_t size, std::vector<char>* buffer)
{
    buffer->assign(size + 1, kGuard);
}

void checkGuard(const std::vector<char>& buffer, size_t size)
{
    if (buffer[size] != kGuard || (size > 0 && strnlen(buffer.data(), size) >= size)) {
        abort();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > 8192) {
        return 0;
    }
    size_t cut = (static_cast<size_t>(data[0]) << 8 | data[1]) % (size * 6 + 2);
    std::string text(reinterpret_cast<const char*>(data + 2), size - 2);
    text = text.c_str();
    const char* in = text.c_str();

    // XML: the full form, then a cut one, then back.
    size_t length = UpnpDaUtilGetEscapedXMLLength(in);
    std::vector<char> full;
    guarded(length + 1, &full);
    if (UpnpDaUtilEscapeXML(full.data(), in, length + 1) != UPNP_OK || strlen(full.data()) != length) {
        abort();
    }
    std::vector<char> small;
    guarded(cut, &small);
    int rc = UpnpDaUtilEscapeXML(small.data(), in, cut);
    checkGuard(small, cut);
    if (rc == UPNP_OK && (cut <= length || strcmp(small.data(), full.data()) != 0)) {
        abort();
    }
    if (rc == UPNP_OK) {
        std::vector<char> back;
        guarded(text.size() + 1, &back);
        if (UpnpDaUtilDeescapeXML(back.data(), small.data(), text.size() + 1) != UPNP_OK ||
            text != back.data()) {
            abort();
        }
    }
    std::vector<char> decoded;
    guarded(cut, &decoded);
    UpnpDaUtilDeescapeXML(decoded.data(), in, cut);
    checkGuard(decoded, cut);
    std::vector<char> inPlace(text.begin(), text.end());
    inPlace.push_back('\0');
    UpnpDaUtilDeescapeXML(inPlace.data(), inPlace.data(), inPlace.size());

    // CSV the same way.
    int csvCut = static_cast<int>(cut);
    std::vector<char> csv;
    guarded(cut, &csv);
    rc = UpnpDaUtilEscapeCSV(csv.data(), in, csvCut);
    checkGuard(csv, cut);
    if (rc == UPNP_OK) {
        std::vector<char> back;
        guarded(text.size() + 1, &back);
        if (UpnpDaUtilDeescapeCSV(back.data(), csv.data(), static_cast<int>(text.size() + 1)) != UPNP_OK ||
            text != back.data()) {
            abort();
        }
    }
    guarded(cut, &decoded);
    UpnpDaUtilDeescapeCSV(decoded.data(), in, csvCut);
    checkGuard(decoded, cut);
    return 0;
}
