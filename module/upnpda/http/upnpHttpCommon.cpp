// UPnP header value parsers.
#include "upnpHttpCommon.h"

#include <string.h>

#include <memory>

#include "PplString.h"
#include "UpnpURL.h"
#include "VaskHttpUtil.h"
#include "VaskStatus.h"
#include "VaskUtil.h"

namespace
{

// The constants are arrays, not pointers, so that sizeof minus one gives the text length that the
// parsers compare and skip.
const char kSoapEnvelope[] = "http://schemas.xmlsoap.org/soap/envelope/";
const char kTextXml[] = "text/xml";
const char kSecond[] = "Second-";

bool isSpace(char c)
{
    return c == ' ' || c == '\t';
}

// [begin, end) with spaces trimmed on both sides, compared to text ignoring case.
bool equalsIgnoringCase(const char* begin, const char* end, const char* text)
{
    size_t length = (size_t)(end - begin);
    // The lengths are compared first, so "utf-80" does not pass for "utf-8", and the range needs
    // no terminator of its own.
    return length == strlen(text) && PplStrNCaseCmp(begin, text, length) == 0;
}

void trim(const char** begin, const char** end)
{
    // Both loops test the bounds before the character, so a range of nothing but spaces shrinks to
    // an empty one and nothing outside it is read.
    while (*begin < *end && isSpace(**begin)) {
        ++*begin;
    }
    while (*end > *begin && isSpace((*end)[-1])) {
        --*end;
    }
}

} // namespace

// Only text/xml: application/xml is refused, as the devices in the field send text/xml and
// expect the same of their peers.
bool upnpHttpCommon::CheckContentTypeHeader(const char* value)
{
    const size_t typeLength = sizeof(kTextXml) - 1;
    if (value == nullptr || PplStrNCaseCmp(value, kTextXml, typeLength) != 0) {
        return false;
    }
    // After the type only spaces, the end or a ';' may follow: "text/xml ; charset=utf-8" goes on,
    // "text/xmlx" stops at the 'x' and is refused.
    const char* p = VaskHttpUtil::SkipSpaces(value + typeLength);
    if (*p == '\0') {
        return true;
    }
    if (*p != ';') {
        return false;
    }
    while (*p == ';') {
        const char* begin = p + 1;
        const char* end = strchr(begin, ';');
        if (end == nullptr) {
            end = begin + strlen(begin);
        }
        // The search stays inside this parameter. In "; a; charset=utf-8" the first range is " a",
        // which has no '=', so the whole range counts as its name.
        const char* equals = static_cast<const char*>(memchr(begin, '=', (size_t)(end - begin)));
        const char* nameEnd = equals != nullptr ? equals : end;
        const char* nameBegin = begin;
        trim(&nameBegin, &nameEnd);
        // The first charset parameter decides the result and later ones are not looked at.
        // Parameters with other names are passed over.
        if (equalsIgnoringCase(nameBegin, nameEnd, "charset")) {
            if (equals == nullptr) {
                return false;
            }
            const char* valueBegin = equals + 1;
            const char* valueEnd = end;
            trim(&valueBegin, &valueEnd);
            // The quoted spellings are listed because the quotes are still part of the range here.
            // "charset=" leaves an empty range and is refused.
            return valueBegin < valueEnd && (equalsIgnoringCase(valueBegin, valueEnd, "utf-8") ||
                                             equalsIgnoringCase(valueBegin, valueEnd, "\"utf-8\"") ||
                                             equalsIgnoringCase(valueBegin, valueEnd, "us-ascii") ||
                                             equalsIgnoringCase(valueBegin, valueEnd, "\"us-ascii\""));
        }
        // end stands on the next ';' or on the terminator, so the loop goes on or finishes. A bare
        // "text/xml;" has one empty parameter and is accepted.
        p = end;
    }
    return true;
}

const char* upnpHttpCommon::ParseManHeader(const char* value)
{
    const size_t nsLength = sizeof(kSoapEnvelope) - 1;
    // The closing quote is read only after the namespace has matched, which keeps that index
    // inside the text.
    if (value == nullptr || value[0] != '"' || strncmp(value + 1, kSoapEnvelope, nsLength) != 0 ||
        value[1 + nsLength] != '"') {
        return nullptr;
    }
    const char* p = value + 2 + nsLength;
    if (*p != ';') {
        return nullptr;
    }
    p = VaskHttpUtil::SkipSpaces(p + 1);
    if (strncmp(p, "ns", 2) != 0) {
        return nullptr;
    }
    p = VaskHttpUtil::SkipSpaces(p + 2);
    if (*p != '=') {
        return nullptr;
    }
    // The result may be an empty text when nothing follows the '=', so the caller has to test for
    // that as well as for null.
    return VaskHttpUtil::SkipSpaces(p + 1);
}

int upnpHttpCommon::ParseSoapActionHeader(const char* value, char** serviceType, char** actionName)
{
    if (value == nullptr || serviceType == nullptr || actionName == nullptr) {
        return VASK_ERR_INVALID;
    }
    *serviceType = nullptr;
    *actionName = nullptr;
    size_t length = strlen(value);
    const char* hash = strchr(value, '#');
    // The first '#' splits the value, and a quote is required at both ends, so the '#' lies
    // between them and neither length below can be negative.
    if (hash == nullptr || length < 2 || value[0] != '"' || value[length - 1] != '"') {
        return VASK_ERR_MALFORMED;
    }
    // For "urn:x#Play" in quotes the length is 12 and the '#' is at index 6: the type gets 6 - 1 =
    // 5 characters, the action 12 - 1 - 6 - 1 = 4. The owners free one copy if the other fails.
    std::unique_ptr<char[]> type(vaskUtilStrDup(value + 1, (size_t)(hash - value - 1)));
    std::unique_ptr<char[]> action(vaskUtilStrDup(hash + 1, (size_t)(value + length - 1 - hash - 1)));
    if (!type || !action) {
        return VASK_ERR_NO_MEMORY;
    }
    *serviceType = type.release();
    *actionName = action.release();
    return VASK_OK;
}

const char* upnpHttpCommon::ParseSIDHeader(const char* value)
{
    // The result is the whole value with its "uuid:" prefix, not a copy, so it lives as long as
    // value does.
    return value != nullptr && strncmp(value, "uuid:", 5) == 0 ? value : nullptr;
}

int upnpHttpCommon::ParseCallbackHeader(const char* value, char** host, int* port, char** path)
{
    if (host == nullptr || port == nullptr || path == nullptr) {
        return VASK_ERR_INVALID;
    }
    *host = nullptr;
    *path = nullptr;
    size_t length = value != nullptr ? strlen(value) : 0;
    if (length < 2 || value[0] != '<' || value[length - 1] != '>') {
        return VASK_ERR_INVALID;
    }
    // The URL parser needs a terminated text without the brackets, hence a copy of length - 2
    // characters, which is freed on return.
    std::unique_ptr<char[]> url(vaskUtilStrDup(value + 1, length - 2));
    if (!url) {
        return VASK_ERR_NO_MEMORY;
    }
    return UpnpParseURL(url.get(), host, path, port);
}

void upnpHttpCommon::FreeCallbackURL(char** host, char** path)
{
    // Either argument may be null, and so may the text it points to. Setting the pointer to null
    // makes a second call harmless.
    if (host != nullptr) {
        delete[] * host;
        *host = nullptr;
    }
    if (path != nullptr) {
        delete[] * path;
        *path = nullptr;
    }
}

int upnpHttpCommon::ParseTimeoutHeader(const char* value)
{
    const size_t prefixLength = sizeof(kSecond) - 1;
    // The prefix is compared with case, unlike the word "infinite" after it. "Second-300" leaves
    // "300" to convert.
    if (value == nullptr || strncmp(value, kSecond, prefixLength) != 0) {
        return m_TIMEOUT_INVALID;
    }
    const char* rest = value + prefixLength;
    if (PplStrCaseCmp(rest, "infinite") == 0) {
        return m_TIMEOUT_INFINITE;
    }
    int32_t seconds = 0;
    if (PplStrToInt32(rest, &seconds) != PPL_STATUS_OK) {
        return m_TIMEOUT_INVALID;
    }
    return seconds;
}

bool upnpHttpCommon::ParseSeqHeader(const char* value, unsigned int* seq)
{
    if (value == nullptr || seq == nullptr) {
        return false;
    }
    uint32_t number = 0;
    // The number goes through a local, so *seq keeps its old value when the conversion fails.
    if (PplStrToUInt32(value, &number) != PPL_STATUS_OK) {
        return false;
    }
    *seq = number;
    return true;
}
