// Fuzz target: LastChange documents as a control point receives them in GENA events. The
// text is read, written (also into a short buffer, which must stay terminated), de-escaped,
// read and written again: after one pass, in which the XML reader normalises white space
// inside attribute values, writing and reading must be stable to the byte.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "UpnpAvLastChange.h"
#include "UpnpAvStatus.h"
#include "UpnpDaUtil.h"

namespace
{
// The document's text (escaped); empty when it does not fit.
std::string write(const UpnpAvLastChange& doc)
{
    // Six characters at most for each of the work buffer's; made once, it is large.
    static std::vector<char> buf(UpnpAvLastChange::WORK_SIZE * 6);
    int rc = doc.Serialize(buf.data(), static_cast<unsigned int>(buf.size()));
    if (rc != UPNP_OK && rc != UPNP_ERR_TRUNCATED) {
        abort();
    }
    if (strnlen(buf.data(), buf.size()) >= buf.size()) {
        abort();
    }
    return rc == UPNP_OK ? std::string(buf.data()) : std::string();
}

std::string reread(const std::string& escaped, unsigned int kind)
{
    std::vector<char> plain(escaped.size() + 1);
    if (UpnpDaUtilDeescapeXML(plain.data(), escaped.c_str(), plain.size()) != UPNP_OK) {
        abort();
    }
    UpnpAvLastChange doc(20, kind);
    if (doc.Set(plain.data()) != UPNP_OK) {
        abort();
    }
    return write(doc);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 65536) {
        return 0;
    }
    unsigned int kind = data[0] & 1;
    size_t cut = data[0] >> 1;
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    text = text.c_str();

    UpnpAvLastChange doc(20, kind);
    if (doc.Set(text.c_str()) != UPNP_OK) {
        write(doc); // whatever was read before the error is still writable
        return 0;
    }
    std::vector<char> small(cut + 1, '#');
    int rc = doc.Serialize(small.data(), static_cast<unsigned int>(cut));
    if (small[cut] != '#' || (cut > 0 && strnlen(small.data(), cut) >= cut) || (cut == 0 && rc == UPNP_OK)) {
        abort();
    }
    std::string first = write(doc);
    if (first.empty()) {
        return 0;
    }
    std::string second = reread(first, kind);
    if (second.empty()) {
        return 0;
    }
    if (reread(second, kind) != second) {
        abort();
    }
    return 0;
}
