// Fuzz target: x_srs documents as the scheduled-recording service and its control point
// receive them. The text is read; a document that reads is written plain and escaped (each
// exactly as long as announced, and cut short into a terminated prefix), read again and
// written again. After one pass, in which the XML reader normalises attribute white space
// and drops names it cannot bind, writing and reading must be stable to the byte.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "UpnpAvStatus.h"
#include "UpnpXSrsResult.h"

namespace
{
std::string write(UpnpXSrsResult& doc, int escape, size_t cut)
{
    int err = -1;
    int n = doc.GetSerializedLength(escape, &err);
    if (n < 0) {
        if (err == UPNP_OK) {
            abort();
        }
        return std::string();
    }
    std::vector<char> buf(static_cast<size_t>(n) + 1, '#');
    if (doc.Serialize(buf.data(), n + 1, escape) != UPNP_OK || strlen(buf.data()) != static_cast<size_t>(n)) {
        abort();
    }
    std::string text(buf.data());
    if (cut < static_cast<size_t>(n)) {
        std::vector<char> small(cut + 2, '#');
        int rc = doc.Serialize(small.data(), static_cast<int>(cut + 1), escape);
        if (rc != UPNP_ERR_TRUNCATED || small[cut + 1] != '#' || strlen(small.data()) > cut ||
            (escape == 0 && text.compare(0, strlen(small.data()), small.data()) != 0)) {
            abort();
        }
    }
    return text;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 65536) {
        return 0;
    }
    size_t cut = data[0];
    std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
    input = input.c_str();

    UpnpXSrsResult first(input.c_str());
    if (first.Status() != UPNP_OK) {
        if (first.GetObject(0) != nullptr) {
            abort(); // a document with a bad status refuses work
        }
        return 0;
    }
    if (first.GetCount() > UpnpAvResult::TEXT_CAPACITY) {
        abort();
    }
    write(first, 1, cut);
    std::string once = write(first, 0, cut);
    UpnpXSrsResult second(once.c_str());
    if (second.Status() != UPNP_OK || second.GetCount() != first.GetCount()) {
        abort();
    }
    std::string twice = write(second, 0, cut);
    UpnpXSrsResult third(twice.c_str());
    if (third.Status() != UPNP_OK || write(third, 0, cut) != twice) {
        abort();
    }
    return 0;
}
