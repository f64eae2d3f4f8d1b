// UpnpMimeType: the parameter list with its first name split into the two type parts.
#include "UpnpMimeType.h"

#include <cstring>

#include "PplString.h"
#include "UpnpMmUtil.h"
#include "UpnpStatus.h"

// Splits a parsed parameter list into a MIME type and its parameters, and compares types with
// wildcards. Element 0 of the base class's list stays in place as the type, so parameter i is list
// element i + 1. Parse() fills the two owned strings that Match() compares, and Match() parses its
// argument into a temporary object of this same class.
UpnpMimeType::UpnpMimeType(const char* text) : UpnpNameValueList(), m_primaryType(nullptr), m_subType(nullptr)
{
    Parse(text);
}

UpnpMimeType::~UpnpMimeType()
{
    UpnpMimeType::clear();
}

void UpnpMimeType::clear()
{
    delete[] m_primaryType;
    delete[] m_subType;
    // Nulled because clear() runs again on the next parse and in the destructor.
    m_primaryType = nullptr;
    m_subType = nullptr;
    UpnpNameValueList::clear();
}

int UpnpMimeType::Parse(const char* text)
{
    int rc = UpnpNameValueList::Parse(text); // clears the types too
    // An empty list is no error: the result is UPNP_OK and both types stay null, so Match() then
    // refuses every text.
    if (rc != UPNP_OK || m_count == 0) {
        return rc;
    }
    const char* type = m_names[0];
    const char* slash = strchr(type, '/');
    if (slash == nullptr) {
        m_primaryType = UpnpMmUtilCreateCopyString(type);
        m_subType = UpnpMmUtilCreateCopyString("");
    } else {
        // "audio/mpeg" has its slash at offset 5: "audio" is copied by length, "mpeg" from offset
        // 6.
        m_primaryType = UpnpMmUtilCreateCopyString(type, static_cast<unsigned long>(slash - type));
        m_subType = UpnpMmUtilCreateCopyString(slash + 1);
    }
    if (m_primaryType == nullptr || m_subType == nullptr) {
        m_status = VASK_ERR_NO_MEMORY;
        return m_status;
    }
    return UPNP_OK;
}

int UpnpMimeType::Serialize(char*, long) const
{
    return UPNP_ERR_INVALID;
}

const char* UpnpMimeType::GetElement(int i) const
{
    return GetElementString(i);
}

const char* UpnpMimeType::GetName(int) const
{
    return nullptr;
}

const char* UpnpMimeType::GetValue(int) const
{
    return nullptr;
}

int UpnpMimeType::GetParamCount() const
{
    return m_count > 0 ? m_count - 1 : 0;
}

const char* UpnpMimeType::GetParamName(int i) const
{
    // The base getter is named explicitly, as this class's own GetName() returns null.
    return i >= 0 && i < GetParamCount() ? UpnpNameValueList::GetName(i + 1) : nullptr;
}

const char* UpnpMimeType::GetParamValue(int i) const
{
    return i >= 0 && i < GetParamCount() ? UpnpNameValueList::GetValue(i + 1) : nullptr;
}

bool UpnpMimeType::Match(const char* text) const
{
    if (text == nullptr || *text == '\0' || m_primaryType == nullptr) {
        return false;
    }
    UpnpMimeType other(text);
    if (!other.IsValid() || other.m_primaryType == nullptr || other.m_subType == nullptr) {
        return false;
    }
    if (strcmp(m_primaryType, "*") != 0 && strcmp(other.m_primaryType, "*") != 0 &&
        PplStrCaseCmp(m_primaryType, other.m_primaryType) != 0) {
        return false;
    }
    // An empty subtype stands for any: "audio" matches "audio/mpeg" in either direction, once the
    // primary types agree.
    if (m_subType == nullptr || *m_subType == '\0' || *other.m_subType == '\0') {
        return true;
    }
    return strcmp(m_subType, "*") == 0 || strcmp(other.m_subType, "*") == 0 ||
           PplStrCaseCmp(m_subType, other.m_subType) == 0;
}
