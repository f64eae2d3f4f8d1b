// UpnpXmlAttributeList: owned copies, filtered writing and the matching length count.
#include "UpnpXmlAttributeList.h"

#include <climits>
#include <cstring>
#include <memory>
#include <new>

#include "PplConsole.h"
#include "UpnpDaUtil.h"
#include "UpnpMmFilter.h"
#include "UpnpMmUtil.h"
#include "UpnpStatus.h"

// Keeps an owned array of name and value strings and writes them as XML attributes, with an
// optional filter choosing which. init and Append both build the new array aside and take it over
// only when every copy succeeded. isSerialize decides for Serialize and GetSerializedLength alike,
// so both count the same attributes. A pair with a null name keeps its index but is passed over in
// writing.
UpnpXmlAttributeList::UpnpXmlAttributeList(int n, UpnpXmlAttribute* attributes)
    : m_count(0), m_attributes(nullptr)
{
    init(n, attributes);
}

UpnpXmlAttributeList::UpnpXmlAttributeList(const UpnpXmlAttributeList& other)
    : m_count(0), m_attributes(nullptr)
{
    // init frees the old content first, so m_attributes must already be null here.
    init(static_cast<int>(other.m_count), other.m_attributes);
}

UpnpXmlAttributeList::~UpnpXmlAttributeList()
{
    freeAll();
}

void UpnpXmlAttributeList::freeAll()
{
    if (m_attributes != nullptr) {
        for (uint32_t i = 0; i < m_count; ++i) {
            delete[] m_attributes[i].name;
            delete[] m_attributes[i].value;
        }
        delete[] m_attributes;
        m_attributes = nullptr;
    }
    m_count = 0;
}

int UpnpXmlAttributeList::init(int n, UpnpXmlAttribute* attributes)
{
    // The old content goes before the arguments are checked, so a failed call leaves an empty list
    // without an array, and attributes must not point into this list.
    freeAll();
    if (n < 0 || (n > 0 && attributes == nullptr)) {
        return UPNP_ERR_INVALID;
    }
    // One slot at least, so that an empty list still has its array.
    std::unique_ptr<UpnpXmlAttribute[]> pairs(new (std::nothrow) UpnpXmlAttribute[n == 0 ? 1 : n]());
    if (pairs == nullptr) {
        return VASK_ERR_NO_MEMORY;
    }
    for (int i = 0; i < n; ++i) {
        const UpnpXmlAttribute& from = attributes[i];
        pairs[i].name = UpnpMmUtilCreateCopyString(from.name);
        pairs[i].value = UpnpMmUtilCreateCopyString(from.value);
        // A null source is kept as null; only a missing copy of a real string is a failure.
        if ((from.name != nullptr && pairs[i].name == nullptr) ||
            (from.value != nullptr && pairs[i].value == nullptr)) {
            // The unique_ptr releases just the array, so the strings copied so far, including half
            // of pair i, are freed by hand.
            for (int k = 0; k <= i; ++k) {
                delete[] pairs[k].name;
                delete[] pairs[k].value;
            }
            return VASK_ERR_NO_MEMORY;
        }
    }
    m_attributes = pairs.release();
    m_count = static_cast<uint32_t>(n);
    return UPNP_OK;
}

unsigned int UpnpXmlAttributeList::GetLength() const
{
    return m_count;
}

const char* UpnpXmlAttributeList::GetName(unsigned int i) const
{
    return m_attributes != nullptr && i < m_count ? m_attributes[i].name : nullptr;
}

const char* UpnpXmlAttributeList::GetValue(unsigned int i) const
{
    return m_attributes != nullptr && i < m_count ? m_attributes[i].value : nullptr;
}

const char* UpnpXmlAttributeList::GetValue(const char* name) const
{
    if (m_attributes == nullptr || name == nullptr) {
        return nullptr;
    }
    for (uint32_t i = 0; i < m_count; ++i) {
        // Exact match, letter case and prefix included, and the first of duplicates wins. A null
        // result can also mean a match without a value.
        if (m_attributes[i].name != nullptr && strcmp(m_attributes[i].name, name) == 0) {
            return m_attributes[i].value;
        }
    }
    return nullptr;
}

int UpnpXmlAttributeList::Append(const UpnpXmlAttributeList& other)
{
    unsigned int extra = other.GetLength();
    // Written as a subtraction because m_count + extra could wrap.
    if (extra > UINT32_MAX - m_count) {
        return VASK_ERR_NO_MEMORY;
    }
    uint32_t total = m_count + extra;
    std::unique_ptr<UpnpXmlAttribute[]> pairs(new (std::nothrow) UpnpXmlAttribute[total == 0 ? 1 : total]());
    if (pairs == nullptr) {
        return VASK_ERR_NO_MEMORY;
    }
    // Copies of the other's pairs first, so that a failure leaves this list as it was (and
    // an append of the list to itself reads its pairs before they move).
    for (unsigned int i = 0; i < extra; ++i) {
        const char* name = other.GetName(i);
        const char* value = other.GetValue(i);
        // The new pairs go behind the room for the present ones: with 2 here and 3 in other, the
        // copies fill slots 2 to 4, and slots 0 and 1 wait for the move below.
        UpnpXmlAttribute& to = pairs[m_count + i];
        to.name = UpnpMmUtilCreateCopyString(name);
        to.value = UpnpMmUtilCreateCopyString(value);
        if ((name != nullptr && to.name == nullptr) || (value != nullptr && to.value == nullptr)) {
            for (unsigned int k = 0; k <= i; ++k) {
                delete[] pairs[m_count + k].name;
                delete[] pairs[m_count + k].value;
            }
            return VASK_ERR_NO_MEMORY;
        }
    }
    for (uint32_t i = 0; i < m_count; ++i) {
        pairs[i] = m_attributes[i];
    }
    // The strings now belong to pairs, so only the old array is freed; freeAll would destroy them.
    delete[] m_attributes;
    m_attributes = pairs.release();
    m_count = total;
    return UPNP_OK;
}

bool UpnpXmlAttributeList::isSerialize(unsigned int i, const UpnpMmFilter* filter, const char* prefix) const
{
    const char* name = GetName(i);
    if (name == nullptr) {
        return false;
    }
    if (filter == nullptr) {
        return true;
    }
    std::unique_ptr<char[]> key(new (std::nothrow) char[MAX_KEY_LENGTH + 1]);
    if (key == nullptr) {
        return false;
    }
    // An attribute is looked up as its prefix, '@' and its name, so prefix res and name size give
    // res@size, and no prefix gives @size.
    PplSnPrintf(key.get(), MAX_KEY_LENGTH + 1, "%s@%s", prefix != nullptr ? prefix : "", name);
    return filter->IsIncluded(key.get());
}

int UpnpXmlAttributeList::Serialize(VaskString& out, const UpnpMmFilter* filter, const char* prefix) const
{
    size_t appended = 0;
    for (uint32_t i = 0; i < m_count; ++i) {
        if (!isSerialize(i, filter, prefix)) {
            continue;
        }
        const char* name = m_attributes[i].name;
        const char* value = m_attributes[i].value != nullptr ? m_attributes[i].value : "";
        unsigned int length = UpnpDaUtilGetEscapedXMLLength(value);
        // UINT_MAX is taken as a failure; length + 1 below would also wrap to 0. The 0 returned
        // stands for a failure as well as for nothing written, and attributes appended earlier
        // remain in out.
        if (length == UINT_MAX) {
            return 0;
        }
        std::unique_ptr<char[]> escaped(new (std::nothrow) char[length + 1]);
        if (escaped == nullptr || UpnpDaUtilEscapeXML(escaped.get(), value, length + 1) != UPNP_OK) {
            return 0;
        }
        out.append(" ").append(name).append("=\"").append(escaped.get(), length).append("\"");
        if (out.IsNull()) {
            return 0;
        }
        // The 4 covers the space, the '=' and the two quotes: id with value 5 adds 4 + 2 + 1 = 7.
        appended += 4 + strlen(name) + length;
    }
    return appended > INT_MAX ? INT_MAX : static_cast<int>(appended);
}

unsigned int UpnpXmlAttributeList::GetSerializedLength(bool escaped, const UpnpMmFilter* filter,
                                                       const char* prefix) const
{
    uint64_t total = 0;
    for (uint32_t i = 0; i < m_count && total < UINT_MAX; ++i) {
        if (!isSerialize(i, filter, prefix)) {
            continue;
        }
        const char* name = m_attributes[i].name;
        const char* value = m_attributes[i].value != nullptr ? m_attributes[i].value : "";
        if (escaped) {
            // ' ', the name, '="', the value and '"', each escaped once more.
            total += 1 + UpnpDaUtilGetEscapedXMLLength(name) + UpnpDaUtilGetEscapedXMLLength("=\"") +
                     UpnpDaUtilGetDoublyEscapedXMLLength(value) + UpnpDaUtilGetEscapedXMLLength("\"");
        } else {
            total += 4 + strlen(name) + UpnpDaUtilGetEscapedXMLLength(value);
        }
    }
    // Capped, so a caller sees UINT_MAX for a total that does not fit.
    return total >= UINT_MAX ? UINT_MAX : static_cast<unsigned int>(total);
}

UpnpXmlAttributeListAdapterSax::UpnpXmlAttributeListAdapterSax(PplSaxAttrList& attributes)
    : UpnpXmlAttributeList(0, nullptr)
{
    int n = attributes.Length();
    if (n <= 0) {
        return;
    }
    // The SAX list hands out one attribute object at a time; keep the texts' pointers.
    std::unique_ptr<UpnpXmlAttribute[]> pairs(new (std::nothrow) UpnpXmlAttribute[n]());
    if (pairs == nullptr) {
        return;
    }
    for (int i = 0; i < n; ++i) {
        PplSaxAttr* attribute = attributes.GetAttribute(i);
        // A missing attribute leaves a null pair in its slot, so the indexes still agree with the
        // SAX list.
        if (attribute != nullptr) {
            pairs[i].name = const_cast<char*>(attribute->GetName());
            pairs[i].value = const_cast<char*>(attribute->GetValue());
        }
    }
    // init copies the strings, so the casts above never lead to a write, and the list does not
    // depend on the SAX texts afterwards.
    init(n, pairs.get());
}
