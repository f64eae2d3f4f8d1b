// The UPnP argument conversions over the platform's strict number parsers, and the string
// helpers over the base library's copies.
#include "UpnpMmUtil.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <new>

#include "PplString.h"
#include "UpnpStatus.h"
#include "VaskUtil.h"

namespace
{
// Converts argument texts to booleans and integers, and copies, trims and unquotes strings,
// leaving number parsing and much of the string work to library calls. The integer conversions
// share one pattern: a null output is refused first, an unsuitable text sets the output to the
// type's maximum, and otherwise the parser's value is stored even when it reports failure. No
// state is kept between calls. For a quoted string the length function comes first, since its
// result sizes the destination that the de-escaping fills.
const char* skipBlanksAndTabs(const char* text)
{
    while (*text == ' ' || *text == '\t') {
        ++text;
    }
    return text;
}

// The unsigned forms refuse a sign before the strict parser sees it.
bool startsWithDigit(const char* text)
{
    if (text == nullptr) {
        return false;
    }
    // An empty text yields its terminator here, which is no digit, so it is refused like a null
    // one.
    char c = *skipBlanksAndTabs(text);
    return c >= '0' && c <= '9';
}
} // namespace

bool UpnpMmUtilString2Boolean(const char* text)
{
    if (text == nullptr) {
        return false;
    }
    return PplStrCaseCmp(text, "true") == 0 || strcmp(text, "1") == 0 || PplStrCaseCmp(text, "yes") == 0;
}

bool UpnpMmUtilIsBoolean(const char* text)
{
    if (text == nullptr) {
        return false;
    }
    // "no" and "junk" both convert to false in UpnpMmUtilString2Boolean(); this test tells them
    // apart.
    return strcmp(text, "0") == 0 || strcmp(text, "1") == 0 || PplStrCaseCmp(text, "true") == 0 ||
           PplStrCaseCmp(text, "false") == 0 || PplStrCaseCmp(text, "yes") == 0 ||
           PplStrCaseCmp(text, "no") == 0;
}

const char* UpnpMmUtilBoolean2String(bool value)
{
    return value ? "1" : "0";
}

int UpnpMmUtilBoolean2Integer(bool value)
{
    return value ? 1 : 0;
}

int UpnpMmUtilString2UI4(const char* text, unsigned int* out)
{
    if (out == nullptr) {
        return UPNP_ERR_INVALID;
    }
    // Only the check skips the blanks; the parser gets the text from its start. "-5" stops here.
    if (!startsWithDigit(text)) {
        *out = UINT_MAX;
        return UPNP_ERR_INVALID;
    }
    uint32_t value = 0;
    PplStatus rc = PplStrToUInt32(text, &value);
    *out = value;
    return rc == PPL_STATUS_OK ? UPNP_OK : UPNP_ERR_INVALID;
}

int UpnpMmUtilString2UI8(const char* text, unsigned long* out)
{
    if (out == nullptr) {
        return UPNP_ERR_INVALID;
    }
    if (!startsWithDigit(text)) {
        *out = ULONG_MAX;
        return UPNP_ERR_INVALID;
    }
    uint64_t value = 0;
    PplStatus rc = PplStrToUInt64(text, &value);
    *out = static_cast<unsigned long>(value);
    return rc == PPL_STATUS_OK ? UPNP_OK : UPNP_ERR_INVALID;
}

int UpnpMmUtilString2I4(const char* text, int* out)
{
    if (out == nullptr) {
        return UPNP_ERR_INVALID;
    }
    // Unlike in the unsigned forms, only a null or empty text stops here; blanks or letters reach
    // the parser, so the output is then its value and not a preset INT_MAX.
    if (text == nullptr || *text == '\0') {
        *out = INT_MAX;
        return UPNP_ERR_INVALID;
    }
    int32_t value = 0;
    PplStatus rc = PplStrToInt32(text, &value);
    *out = value;
    return rc == PPL_STATUS_OK ? UPNP_OK : UPNP_ERR_INVALID;
}

int UpnpMmUtilString2I8(const char* text, long* out)
{
    if (out == nullptr) {
        return UPNP_ERR_INVALID;
    }
    if (text == nullptr || *text == '\0') {
        *out = LONG_MAX;
        return UPNP_ERR_INVALID;
    }
    int64_t value = 0;
    PplStatus rc = PplStrToInt64(text, &value);
    *out = static_cast<long>(value);
    return rc == PPL_STATUS_OK ? UPNP_OK : UPNP_ERR_INVALID;
}

char* UpnpMmUtilCreateCopyString(const char* text)
{
    return vaskUtilStrDup(text);
}

char* UpnpMmUtilCreateCopyString(const char* text, unsigned long n)
{
    // With n at the maximum, n + 1 would wrap to 0 and the array would have no room for the copy.
    if (text == nullptr || n == ULONG_MAX) {
        return nullptr;
    }
    char* copy = new (std::nothrow) char[n + 1];
    if (copy == nullptr) {
        return nullptr;
    }
    // Looks at no more than n characters, so text needs no terminator when it has n of them.
    size_t length = strnlen(text, n);
    memcpy(copy, text, length);
    // Fills the rest and the terminator: "ab" with n = 5 copies 2 characters and zeroes 4.
    memset(copy + length, 0, n + 1 - length);
    return copy;
}

bool UpnpMmUtilIsWhiteSpace(const char* text)
{
    if (text == nullptr) {
        return true;
    }
    while (*text == ' ') {
        ++text;
    }
    return *text == '\0';
}

char* UpnpMmUtilTrim(char* text)
{
    return vaskUtilTrim(text);
}

char* UpnpMmUtilParamDup(char* text)
{
    return vaskUtilParamDup(text);
}

int UpnpMmUtilGetQuotedStringLen(const char** position, int* status)
{
    if (position == nullptr || *position == nullptr || status == nullptr) {
        if (status != nullptr) {
            *status = UPNP_ERR_INVALID;
        }
        return 0;
    }
    // Kept because the call below may move the position; after a failure it is set to one past
    // this start, so a scanning caller still advances.
    const char* start = *position;
    int failure = 0;
    int length = vaskUtilGetQuotedStringLen(position, &failure);
    if (failure != 0) {
        *position = start + 1;
        *status = UPNP_ERR_INVALID;
        return 0;
    }
    *status = UPNP_OK;
    return length;
}

int UpnpMmUtilDeescapeQuotedString(const char** source, char** destination)
{
    if (source == nullptr || *source == nullptr || destination == nullptr || *destination == nullptr) {
        return UPNP_ERR_INVALID;
    }
    if (vaskUtilDeescapeQuotedString(source, destination) == 0) {
        return UPNP_OK;
    }
    // Stopped either at the end of the text (the copy is complete as far as it goes) or at
    // a backslash with nothing after it.
    return **source == '\0' ? UPNP_OK : UPNP_ERR_INVALID;
}
