// Fuzz target: the UPnP layer's list values as they arrive in SOAP arguments. The first
// byte picks the class (comma list, number list, Filter, protocolInfo, parameter list,
// MIME type); the text is parsed, queried, written back where supported and parsed again.
// A comma list written back must parse into the same elements.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "UpnpCsvString.h"
#include "UpnpCsvUI4.h"
#include "UpnpMimeType.h"
#include "UpnpMmFilter.h"
#include "UpnpNameValueList.h"
#include "UpnpProtocolInfo.h"
#include "UpnpStatus.h"

namespace
{
// Turns one input into a list object of the class picked by the first byte and exercises its
// queries, with the second byte giving the size of a short write. The helpers work through the
// UpnpCsv base, so each class gets the same element checks, and serialize covers those that are
// written back. Only the comma list has its reparsed elements compared; elsewhere the checks are
// on bounds, null results and a few fixed rules.
std::vector<std::string> elements(const UpnpCsv& list)
{
    std::vector<std::string> out;
    for (int i = 0; i < list.GetCount(); ++i) {
        const char* e = list.GetElementString(i);
        if (e == nullptr) {
            abort();
        }
        out.push_back(e);
    }
    // The indexes just outside the list, -1 and the count itself, must give null.
    if (list.GetElementString(list.GetCount()) != nullptr || list.GetElementString(-1) != nullptr) {
        abort();
    }
    return out;
}

// Writes the list whole and cut short; the cut write stays inside its buffer and, where
// the class writes at all, is terminated.
void serialize(const UpnpCsv& list, size_t cut, std::string* whole)
{
    // The text has at most 4094 characters, so this leaves more than two bytes for each, besides
    // two per element.
    std::vector<char> buffer(list.GetCount() * 2 + 4096 * 2 + 2, '#');
    int rc = list.Serialize(buffer.data(), static_cast<long>(buffer.size()));
    if (rc == UPNP_OK && whole != nullptr) {
        *whole = buffer.data();
    }
    // The list is told of cut bytes only, and the extra last one is a guard that must still hold
    // '#'. With cut 5, a write may leave at most four characters and a terminator. With cut 0,
    // only the guard is checked.
    std::vector<char> small(cut + 1, '#');
    int cutRc = list.Serialize(small.data(), static_cast<long>(cut));
    bool wrote = cutRc == UPNP_OK || cutRc == UPNP_ERR_TRUNCATED; // not "not supported"
    if (small[cut] != '#' || (wrote && cut > 0 && strnlen(small.data(), cut) >= cut)) {
        abort();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > 4096) {
        return 0;
    }
    int kind = data[0] % 6;
    size_t cut = data[1] % 64;
    std::string text(reinterpret_cast<const char*>(data + 2), size - 2);
    // Drops everything from the first embedded NUL on, so the string's length agrees with what the
    // parsers see.
    text = text.c_str();
    const char* t = text.c_str();

    switch (kind) {
    case 0: {
        UpnpCsvString list(t);
        // Elements are read before the validity test, so a list that refused its text is walked
        // too. The copies also remain for comparison with the second parse.
        std::vector<std::string> first = elements(list);
        if (!list.IsValid()) {
            break;
        }
        std::string whole;
        serialize(list, cut, &whole);
        UpnpCsvString again(whole.c_str());
        if (!again.IsValid() || elements(again) != first) {
            abort();
        }
        for (const std::string& e : first) {
            if (!list.IsIncluded(e.c_str())) {
                abort();
            }
        }
        break;
    }
    case 1: {
        UpnpCsvUI4 list(t);
        elements(list);
        // Goes one past the last element on purpose; the result is ignored, as the text need not
        // hold numbers.
        for (int i = 0; i <= list.GetCount(); ++i) {
            unsigned int value = 0;
            list.GetElement(i, &value);
        }
        std::string whole;
        serialize(list, cut, &whole);
        UpnpCsvUI4 again(whole.c_str());
        break;
    }
    case 2: {
        UpnpMmFilter filter(t);
        elements(filter);
        filter.IsIncluded("dc:title");
        filter.IsIncluded("res@size");
        // A filter that includes "*" must include any name whatever.
        if (filter.IsIncluded("*") && !filter.IsIncluded("anything")) {
            abort();
        }
        serialize(filter, cut, nullptr);
        break;
    }
    case 3: {
        UpnpProtocolInfo info(t);
        elements(info);
        // A valid value has at least its four standard fields.
        if (info.IsValid() && info.GetCount() < 4) {
            abort();
        }
        for (int n = 0; n <= info.GetCount() + 1; ++n) {
            info.GetField(n);
        }
        char buffer[8];
        // This call must be refused whatever the text was. It passes an int size on the object
        // itself, while the helper below passes a long through the base class.
        if (info.Serialize(buffer, static_cast<int>(sizeof buffer)) != UPNP_ERR_INVALID) {
            abort();
        }
        serialize(info, cut, nullptr);
        break;
    }
    case 4: {
        UpnpNameValueList list(t);
        elements(list);
        for (int i = -1; i <= list.GetCount(); ++i) {
            const char* name = list.GetName(i);
            const char* value = list.GetValue(i);
            // Names and values must exist only inside a valid list; at -1, at the count, or in an
            // invalid list null is accepted.
            if (list.IsValid() && i >= 0 && i < list.GetCount() && (name == nullptr || value == nullptr)) {
                abort();
            }
            if (name != nullptr) {
                list.GetParameter(name);
            }
        }
        UpnpNameValueList again(t);
        break;
    }
    case 5: {
        UpnpMimeType type(t);
        elements(type);
        for (int i = -1; i <= type.GetParamCount(); ++i) {
            type.GetParamName(i);
            type.GetParamValue(i);
        }
        type.Match(t);
        type.Match("audio/*");
        type.Match("*/*");
        // A valid type with no elements is let through; once there is one, both halves must be
        // present.
        if (type.IsValid() && type.GetCount() > 0 &&
            (type.GetPrimaryType() == nullptr || type.GetSubType() == nullptr)) {
            abort();
        }
        break;
    }
    }
    return 0;
}
