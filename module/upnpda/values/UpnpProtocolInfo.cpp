// UpnpProtocolInfo: the CSV parser with ':' and quoted parts, padded to four fields.
#include "UpnpProtocolInfo.h"

#include <cstring>

#include "UpnpMmUtil.h"
#include "UpnpStatus.h"

// Reads a ':'-separated text through the base parser and brings the result up to at least four
// elements on success. Parse widens a lone star first, and its padding relies on getMaxElements
// having reserved the room, so the two must change together.
UpnpProtocolInfo::UpnpProtocolInfo(const char* text) : UpnpCsvString(':', '"')
{
    Parse(text);
}

int UpnpProtocolInfo::Parse(const char* text)
{
    if (text != nullptr && strcmp(text, "*") == 0) {
        text = "*:*:*:*";
    }
    int rc = UpnpCsvString::Parse(text);
    if (rc != UPNP_OK) {
        return rc;
    }
    // The array holds getMaxElements(text) >= FIELDS slots, so the padding fits.
    while (m_count < FIELDS) {
        // For example, a:b arrives with two elements and leaves as a, b and two empty ones.
        rc = addElement("", 0);
        if (rc != UPNP_OK) {
            m_status = rc;
            m_maxElements = m_count;
            return rc;
        }
    }
    m_maxElements = m_count;
    return UPNP_OK;
}

int UpnpProtocolInfo::getMaxElements(const char* text) const
{
    int n = UpnpCsvString::getMaxElements(text);
    // A negative result is passed on unchanged, so only a real count is raised: 2 becomes 4 and 6
    // stays 6.
    return n >= 0 && n < FIELDS ? FIELDS : n;
}

int UpnpProtocolInfo::getEscapedLen(const char** position, int* status) const
{
    return UpnpMmUtilGetQuotedStringLen(position, status);
}

int UpnpProtocolInfo::deescape(const char** source, char** destination) const
{
    return UpnpMmUtilDeescapeQuotedString(source, destination);
}

const char* UpnpProtocolInfo::GetElement(int i) const
{
    return GetElementString(i);
}

const char* UpnpProtocolInfo::GetField(int n) const
{
    return n < 1 ? nullptr : GetElementString(n - 1);
}

int UpnpProtocolInfo::Serialize(char*, long) const
{
    return UPNP_ERR_INVALID;
}

int UpnpProtocolInfo::Serialize(char*, int) const
{
    return UPNP_ERR_INVALID;
}
