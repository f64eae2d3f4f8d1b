// UpnpAvObject: lookups and the element writer shared by the AV dialects.
#include "UpnpAvObject.h"

#include <cstdint>
#include <cstring>

#include "UpnpAvStatus.h"
#include "UpnpDaUtil.h"

// Holds one element's attribute and property lists, answers lookups through them and writes the
// element as XML text. Either list may be absent, which lookups report as zero or null and the
// writer treats as empty. Writing counts the length first, builds the whole text in one string,
// compares it with that count and with what the parts reported, and only then touches the caller's
// buffer. The list-order variants share this path and differ in which property list implementation
// they call.
UpnpAvObject::UpnpAvObject(UpnpXmlAttributeList* attributes, UpnpAvPropertyList* properties)
    : m_attributes(attributes), m_properties(properties)
{
}

UpnpAvObject::~UpnpAvObject()
{
    delete m_properties;
    delete m_attributes;
}

unsigned int UpnpAvObject::GetAllPropertyCount() const
{
    return m_properties != nullptr ? m_properties->GetCount() : 0;
}

unsigned int UpnpAvObject::GetPropertyCountByName(const char* name) const
{
    return m_properties != nullptr ? m_properties->GetNumOf(name) : 0;
}

const char* UpnpAvObject::GetAttributeValue(const char* name) const
{
    return m_attributes != nullptr ? m_attributes->GetValue(name) : nullptr;
}

const char* UpnpAvObject::GetPropertyValue(const char* name, unsigned int i) const
{
    UpnpAvProperty* p = GetPropertyByName(name, i);
    return p != nullptr ? p->GetValue() : nullptr;
}

const char* UpnpAvObject::GetPropertyAttributeValue(const char* name, const char* attr, unsigned int i) const
{
    UpnpAvProperty* p = GetPropertyByName(name, i);
    // Three things can be absent here, the property, its attribute list or the attribute itself,
    // and the caller sees null for each.
    UpnpXmlAttributeList* attributes = p != nullptr ? p->GetAttributes() : nullptr;
    return attributes != nullptr ? attributes->GetValue(attr) : nullptr;
}

int UpnpAvObject::setProperties(UpnpAvPropertyList* properties)
{
    // Overwriting the pointer would leak the list already owned, so a second list is refused.
    if (m_properties != nullptr) {
        return UPNP_AV_ERR_INVALID;
    }
    m_properties = properties;
    return UPNP_AV_OK;
}

int UpnpAvObject::setAttributes(UpnpXmlAttributeList* attributes)
{
    if (m_attributes != nullptr) {
        return UPNP_AV_ERR_INVALID;
    }
    m_attributes = attributes;
    return UPNP_AV_OK;
}

UpnpAvProperty* UpnpAvObject::GetPropertyByIndex(unsigned int i) const
{
    return m_properties != nullptr ? m_properties->Get(i) : nullptr;
}

UpnpAvProperty* UpnpAvObject::GetPropertyByName(const char* name, unsigned int i) const
{
    return m_properties != nullptr ? m_properties->Get(name, i) : nullptr;
}

int UpnpAvObject::Serialize(char** pos, unsigned long* remaining, const UpnpMmFilter* filter) const
{
    return serializeElement(pos, remaining, filter, false);
}

int UpnpAvObject::SerializeInListOrder(char** pos, unsigned long* remaining, const UpnpMmFilter* filter) const
{
    return serializeElement(pos, remaining, filter, true);
}

int64_t UpnpAvObject::GetSerializedLength(bool escaped, const UpnpMmFilter* filter) const
{
    return elementLength(escaped, filter, false);
}

int64_t UpnpAvObject::GetSerializedLengthInListOrder(bool escaped, const UpnpMmFilter* filter) const
{
    return elementLength(escaped, filter, true);
}

int UpnpAvObject::serializeElement(char** pos, unsigned long* remaining, const UpnpMmFilter* filter,
                                   bool listOrder) const
{
    const char* tag = getTagName();
    // Checked before anything is built, so a refused call leaves *pos and *remaining as they were.
    if (tag == nullptr || pos == nullptr || *pos == nullptr || remaining == nullptr) {
        return UPNP_AV_ERR_INVALID;
    }
    // The text is built in one buffer of the counted length: the string grows by exactly
    // what each append needs, so growing it piece by piece would copy it over and over.
    const int64_t counted = GetSerializedLength(false, filter);
    // The upper bound keeps counted + 1 below from wrapping to zero.
    if (counted < 0 || static_cast<uint64_t>(counted) >= SIZE_MAX) {
        return UPNP_AV_ERR_INVALID;
    }
    size_t tagLength = strlen(tag);
    VaskString text(static_cast<size_t>(counted) + 1);
    // Sums what each part says it wrote, to be compared with the real length at the end.
    int64_t expected = 0;
    text.append("<", 1).append(tag, tagLength);
    expected += 1 + tagLength;
    if (m_attributes != nullptr) {
        expected += m_attributes->Serialize(text, filter, nullptr);
    }
    text.append(">", 1);
    expected += 1;
    if (m_properties != nullptr) {
        // The qualified call bypasses virtual dispatch, so a dialect's override of Serialize is
        // not used for list order; the plain call goes through it.
        expected += listOrder ? m_properties->UpnpAvPropertyList::Serialize(text, filter)
                              : m_properties->Serialize(text, filter);
    }
    text.append("</", 2).append(tag, tagLength).append(">", 1);
    expected += 2 + tagLength + 1;
    // A part that ran out of memory wrote less than it counted, or left out what it could
    // not escape (an attribute list reports that as nothing written): the text must also
    // have the length counted without writing.
    if (text.IsNull() || static_cast<int64_t>(text.Length()) != expected ||
        static_cast<int64_t>(text.Length()) != counted) {
        return UPNP_AV_ERR_INVALID;
    }
    unsigned long length = text.Length();
    // An exact fit succeeds: 20 characters with *remaining at 20 leave it at 0, and no terminator
    // is added.
    if (length <= *remaining) {
        memcpy(*pos, text.CStr(), length);
        *pos += length;
        *remaining -= length;
        return UPNP_AV_OK;
    }
    // With 20 characters and *remaining at 8, the first 8 are copied, *pos moves by 8 and
    // *remaining becomes 0. The cut can fall inside a tag.
    memcpy(*pos, text.CStr(), *remaining);
    *pos += *remaining;
    *remaining = 0;
    return UPNP_AV_ERR_TRUNCATED;
}

int64_t UpnpAvObject::elementLength(bool escaped, const UpnpMmFilter* filter, bool listOrder) const
{
    const char* tag = getTagName();
    if (tag == nullptr) {
        return -1;
    }
    int64_t tagLength = escaped ? UpnpDaUtilGetEscapedXMLLength(tag) : static_cast<int64_t>(strlen(tag));
    int64_t attributes =
        m_attributes != nullptr ? m_attributes->GetSerializedLength(escaped, filter, nullptr) : 0;
    int64_t properties = 0;
    if (m_properties != nullptr) {
        // Makes the same choice of implementation as the writer, by qualified or virtual call.
        properties = listOrder ? m_properties->UpnpAvPropertyList::GetSerializedLength(escaped, filter)
                               : m_properties->GetSerializedLength(escaped, filter);
    }
    // Each angle bracket of the element's own tags grows from one character to four here, while
    // the lists receive the flag and count their own growth.
    if (escaped) {
        // "&lt;" tag attrs "&gt;" properties "&lt;/" tag "&gt;"
        return 4 + tagLength + attributes + 4 + properties + 5 + tagLength + 4;
    }
    // The tag "item" with nothing inside gives 1 + 4 + 0 + 1 + 0 + 2 + 4 + 1 = 13.
    return 1 + tagLength + attributes + 1 + properties + 2 + tagLength + 1;
}
