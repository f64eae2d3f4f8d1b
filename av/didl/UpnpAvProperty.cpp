// UpnpAvProperty: ownership and the element text shared by the AV dialects.
#include "UpnpAvProperty.h"

#include <climits>
#include <cstring>
#include <memory>
#include <new>

#include "UpnpAvStatus.h"
#include "UpnpCdsAttributeList.h"
#include "UpnpDaUtil.h"
#include "UpnpMmUtil.h"

// Owns one property's name, text and attribute list, and produces its XML element or that
// element's length. The copy constructor records in m_copyFlags which parts it tried to copy, so
// IsMemoryAllocated can tell a failed copy from a part the source lacked. The value is stored
// unescaped and escaped at each write, so serializeElement and elementLength must keep to the same
// layout.
UpnpAvProperty::UpnpAvProperty(char* name, UpnpXmlAttributeList* attributes, char* value)
    : m_name(name), m_value(value), m_attributes(attributes), m_copyFlags(0)
{
}

UpnpAvProperty::UpnpAvProperty(const UpnpAvProperty& other)
    : m_name(nullptr), m_value(nullptr), m_attributes(nullptr), m_copyFlags(0)
{
    // A part the source does not have is no failure: only a copy that was due and failed
    // leaves its flag set without the part.
    if (other.m_name != nullptr) {
        m_name = UpnpMmUtilCreateCopyString(other.m_name);
        m_copyFlags |= COPIED_NAME;
    }
    if (other.m_value != nullptr) {
        m_value = UpnpMmUtilCreateCopyString(other.m_value);
        m_copyFlags |= COPIED_VALUE;
    }
}

UpnpAvProperty::~UpnpAvProperty()
{
    delete m_attributes;
    delete[] m_value;
    delete[] m_name;
}

bool UpnpAvProperty::IsMemoryAllocated() const
{
    // An object made by the owning constructor has no flags set, so it passes even with a null
    // name or value.
    return !((m_copyFlags & COPIED_NAME) != 0 && m_name == nullptr) &&
           !((m_copyFlags & COPIED_VALUE) != 0 && m_value == nullptr);
}

int UpnpAvProperty::serializeElement(VaskString& out, const UpnpMmFilter* filter) const
{
    if (m_name == nullptr) {
        return 0;
    }
    const char* value = m_value != nullptr ? m_value : "";
    unsigned int escapedLength = UpnpDaUtilGetEscapedXMLLength(value);
    // This result is treated as failure; let through, escapedLength + 1 would wrap to zero.
    if (escapedLength == UINT_MAX) {
        return 0;
    }
    // Most values are short: escape them on the stack.
    char small[256];
    std::unique_ptr<char[]> large;
    char* escaped = small;
    // The comparison leaves room for the terminator: 255 escaped characters still fit in small,
    // 256 go to the heap.
    if (escapedLength >= sizeof small) {
        large.reset(new (std::nothrow) char[escapedLength + 1]);
        if (large == nullptr) {
            return 0;
        }
        escaped = large.get();
    }
    // Escaping comes before the first append, so a failure up to this point leaves out unchanged.
    if (UpnpDaUtilEscapeXML(escaped, value, escapedLength + 1) != UPNP_AV_OK) {
        return 0;
    }
    size_t nameLength = strlen(m_name);
    int64_t count = 0;
    out.append("<", 1).append(m_name, nameLength);
    count += 1 + nameLength;
    if (m_attributes != nullptr) {
        count += m_attributes->Serialize(out, filter, m_name);
    }
    out.append(">", 1)
        .append(escaped, escapedLength)
        .append("</", 2)
        .append(m_name, nameLength)
        .append(">", 1);
    count += 1 + escapedLength + 2 + nameLength + 1;
    if (out.IsNull()) {
        return 0;
    }
    // The sum is kept in 64 bits and capped, because the return type could not hold a larger
    // count.
    return count > INT_MAX ? INT_MAX : static_cast<int>(count);
}

int64_t UpnpAvProperty::elementLength(bool escaped, const UpnpMmFilter* filter) const
{
    if (m_name == nullptr) {
        return 0;
    }
    const char* value = m_value != nullptr ? m_value : "";
    int64_t nameLength =
        escaped ? UpnpDaUtilGetEscapedXMLLength(m_name) : static_cast<int64_t>(strlen(m_name));
    int64_t attributes =
        m_attributes != nullptr ? m_attributes->GetSerializedLength(escaped, filter, m_name) : 0;
    // The value is already escaped inside the element, so escaping the element again counts it
    // twice: an ampersand grows from 1 character to 5, then to 9.
    if (escaped) {
        // "&lt;" name attrs "&gt;" value "&lt;/" name "&gt;"
        return 4 + nameLength + attributes + 4 + UpnpDaUtilGetDoublyEscapedXMLLength(value) + 5 + nameLength +
               4;
    }
    // Name "a" with the value "&" and no attributes gives 1 + 1 + 0 + 1 + 5 + 2 + 1 + 1 = 12.
    return 1 + nameLength + attributes + 1 + UpnpDaUtilGetEscapedXMLLength(value) + 2 + nameLength + 1;
}

bool UpnpAvProperty::filterNamesAttribute(const UpnpMmFilter* filter) const
{
    // With the null test in the loop condition, a property without attributes falls straight
    // through to false.
    for (unsigned int i = 0; m_attributes != nullptr && i < m_attributes->GetLength(); ++i) {
        if (UpnpCdsAttributeList::FilterMatchesKey(filter, m_name, m_attributes->GetName(i))) {
            return true;
        }
    }
    return false;
}
