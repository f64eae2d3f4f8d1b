// upnpCpTestSerializer: the writers' lengths without the writing.
#include "upnpCpTestSerializer.h"

#include <string.h>

// Adds each value's width to a running total: the fixed types count a constant whatever the value,
// while text counts WIDTH_U32 plus its own length.
upnpCpSerializer& upnpCpTestSerializer::operator<<(bool)
{
    m_count += WIDTH_BOOL;
    return *this;
}

upnpCpSerializer& upnpCpTestSerializer::operator<<(unsigned int)
{
    m_count += WIDTH_U32;
    return *this;
}

upnpCpSerializer& upnpCpTestSerializer::operator<<(int)
{
    m_count += WIDTH_I32;
    return *this;
}

upnpCpSerializer& upnpCpTestSerializer::operator<<(int64_t)
{
    m_count += WIDTH_I64;
    return *this;
}

upnpCpSerializer& upnpCpTestSerializer::operator<<(const char* value)
{
    // Null counts like empty text, adding just WIDTH_U32.
    size_t length = value != nullptr ? strlen(value) : 0;
    if (length > UINT32_MAX) {
        length = UINT32_MAX;
    }
    m_count += WIDTH_U32 + length;
    return *this;
}
