// AV value helpers over the module utilities.
#include "UpnpAvUtil.h"

#include <climits>
#include <cstring>
#include <new>

#include "UpnpAvStatus.h"
#include "UpnpMmUtil.h"

// Forwards AV value helpers to the module utilities, adding behaviour in three places: a null
// check on the counted copy, fixed failure values for the number conversions, and the removal of
// surrounding quotes in UpnpAvUtilParamDup. The remaining functions pass their arguments and
// results through unchanged.
bool UpnpAvUtilString2Boolean(const char* text)
{
    return UpnpMmUtilString2Boolean(text);
}

const char* UpnpAvUtilBoolean2String(bool value)
{
    return UpnpMmUtilBoolean2String(value);
}

int UpnpAvUtilBoolean2Integer(bool value)
{
    return UpnpMmUtilBoolean2Integer(value);
}

char* UpnpAvUtilCreateCopyString(const char* text, unsigned long n)
{
    return text != nullptr ? UpnpMmUtilCreateCopyString(text, n) : nullptr;
}

char* UpnpAvUtilCreateCopyString(const char* text)
{
    return UpnpMmUtilCreateCopyString(text);
}

// On failure the output is overwritten after the module call, so value must not be null. UINT_MAX
// is also a legal number, so callers must test the result code and not the value.
int UpnpAvUtilString2UI4(const char* text, unsigned int* value)
{
    int rc = UpnpMmUtilString2UI4(text, value);
    if (rc != UPNP_OK) {
        *value = UINT_MAX;
    }
    return rc;
}

int UpnpAvUtilString2UI8(const char* text, unsigned long* value)
{
    int rc = UpnpMmUtilString2UI8(text, value);
    if (rc != UPNP_OK) {
        *value = ULONG_MAX;
    }
    return rc;
}

int UpnpAvUtilString2I4(const char* text, int* value)
{
    int rc = UpnpMmUtilString2I4(text, value);
    if (rc != UPNP_OK) {
        *value = INT_MAX;
    }
    return rc;
}

int UpnpAvUtilString2I8(const char* text, long* value)
{
    int rc = UpnpMmUtilString2I8(text, value);
    if (rc != UPNP_OK) {
        *value = LONG_MAX;
    }
    return rc;
}

bool UpnpAvUtilIsWhiteSpace(const char* text)
{
    return UpnpMmUtilIsWhiteSpace(text);
}

char* UpnpAvUtilTrim(char* text)
{
    return UpnpMmUtilTrim(text);
}

char* UpnpAvUtilParamDup(const char* text)
{
    if (text == nullptr) {
        return nullptr;
    }
    size_t length = strlen(text);
    // The length test matters for a text that is a single quote, where first and last character
    // are the same one: length - 2 would wrap to a huge count. For "ab" in quotes the length is 4,
    // and 2 characters are copied from text + 1; a pair of quotes alone gives an empty copy. Only
    // the outer pair is dropped, and inner quotes or backslashes stay as they are.
    if (length >= 2 && text[0] == '"' && text[length - 1] == '"') {
        return UpnpMmUtilCreateCopyString(text + 1, length - 2);
    }
    return UpnpMmUtilCreateCopyString(text);
}

int UpnpAvUtilGetQuotedStringLen(const char** position, int* status)
{
    return UpnpMmUtilGetQuotedStringLen(position, status);
}

int UpnpAvUtilDeescapeQuotedString(const char** source, char** destination)
{
    return UpnpMmUtilDeescapeQuotedString(source, destination);
}
