// The owned-text setters of the SCPD model classes.
#ifndef UPNP_SCPD_TEXT_INTERNAL_H
#define UPNP_SCPD_TEXT_INTERNAL_H

#include "UpnpMmUtil.h"
#include "UpnpStatus.h"

// A new[] copy; null for null or when memory is short.
inline char* upnpScpdCopy(const char* text)
{
    return UpnpMmUtilCreateCopyString(text);
}

// Replaces *field with a copy of text: 0; 7000 for null (the field is kept); 2002 (the
// field is then null).
inline int upnpScpdReplace(char** field, const char* text)
{
    if (!text) {
        return UPNP_ERR_INVALID;
    }
    delete[] * field;
    *field = UpnpMmUtilCreateCopyString(text);
    return *field ? 0 : VASK_ERR_NO_MEMORY;
}

#endif
