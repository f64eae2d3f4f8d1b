// The AV record sets: the shared store and walks, and the ContentDirectory and x_srs types.
#include "OrvekAvDbIfData.h"

#include <string.h>

#include <memory>
#include <new>

#include "OrvekStatus.h"
#include "PplConsole.h"
#include "PplString.h"
#include "UpnpAttributeList.h"
#include "UpnpCdsObject.h"
#include "UpnpCdsProperty.h"
#include "UpnpCdsPropertyList.h"
#include "UpnpXSrsAttributeList.h"
#include "UpnpXSrsObject.h"
#include "UpnpXSrsProperty.h"

namespace
{

// Wide enough for the longest 32-bit numbers written here: "-2147483648" has 11 characters,
// "4294967295" has 10.
enum { NUMBER_TEXT_SIZE = 15 }; // 14 characters and the terminator
const unsigned int kResultListCapacity = 16;

} // namespace

// A set of zero records stays invalid, so set and the list builders refuse it. The allocations do
// not throw: if one of the four fails, m_valid stays false and the destructor frees the others.
OrvekAvDbIfData::OrvekAvDbIfData(unsigned int records)
    : m_recordCount(records), m_actionName(nullptr), m_propertyLists(nullptr), m_attributeLists(nullptr),
      m_valid(false), m_errorCode(0), m_numberReturned(0), m_totalMatches(0), m_hasData(nullptr),
      m_cache(nullptr)
{
    if (records == 0) {
        return;
    }
    m_propertyLists = new (std::nothrow) orvekList[records];
    m_attributeLists = new (std::nothrow) orvekList[records];
    // The trailing () zeroes both arrays. HasData may read a flag before anything was set, and the
    // destructor deletes every cache slot, filled or not.
    m_hasData = new (std::nothrow) uint8_t[records]();
    m_cache = new (std::nothrow) UpnpAvPropertyList*[records]();
    m_valid = m_propertyLists != nullptr && m_attributeLists != nullptr && m_hasData != nullptr &&
              m_cache != nullptr;
}

OrvekAvDbIfData::~OrvekAvDbIfData()
{
    // m_recordCount keeps the requested count even when the cache could not be allocated, so the
    // pointer is tested before the slots are walked. Lists handed out by cachedPropertyList end
    // here.
    if (m_cache != nullptr) {
        for (uint32_t i = 0; i < m_recordCount; ++i) {
            delete m_cache[i];
        }
    }
    delete[] m_cache;
    delete[] m_propertyLists;
    delete[] m_attributeLists;
    delete[] m_hasData;
}

int OrvekAvDbIfData::IsValid() const
{
    return m_valid ? 0 : ORVEK_ERR_FAILURE;
}

// The first character of the name picks the store: "@id" goes to the record's attributes,
// "dc:title" to its properties, and the name is passed on with its "@". An empty name counts as a
// property.
int OrvekAvDbIfData::set(unsigned int record, const char* name, const char* value, bool reference)
{
    if (!m_valid || record >= m_recordCount || name == nullptr) {
        return ORVEK_ERR_FAILURE;
    }
    orvekList& list = name[0] == '@' ? m_attributeLists[record] : m_propertyLists[record];
    if (list.Push(name, value, reference) != 0) {
        return ORVEK_ERR_FAILURE;
    }
    // Raised for attributes as well as properties, so HasData can be true for a record that
    // GetNumOfRecords does not count.
    m_hasData[record] = 1;
    return 0;
}

int OrvekAvDbIfData::SetProperty(unsigned int record, const char* name, const char* value)
{
    return set(record, name, value, false);
}

int OrvekAvDbIfData::SetProperty(unsigned int record, const char* name, int value)
{
    char text[NUMBER_TEXT_SIZE];
    // The text lives in this call's stack frame, so it goes in with reference false; the list must
    // not keep a pointer to it.
    PplSnPrintf(text, sizeof text, "%d", value);
    return set(record, name, text, false);
}

int OrvekAvDbIfData::SetProperty(unsigned int record, const char* name, unsigned int value)
{
    char text[NUMBER_TEXT_SIZE];
    PplSnPrintf(text, sizeof text, "%u", value);
    return set(record, name, text, false);
}

int OrvekAvDbIfData::SetReference(unsigned int record, const char* name, const char* value)
{
    return set(record, name, value, true);
}

unsigned int OrvekAvDbIfData::GetNumOfRecords() const
{
    unsigned int n = 0;
    // m_valid is part of the condition because the list arrays may be null in an invalid set; the
    // count is then 0.
    for (uint32_t i = 0; m_valid && i < m_recordCount; ++i) {
        n += m_propertyLists[i].IsEmpty() ? 0 : 1;
    }
    return n;
}

bool OrvekAvDbIfData::HasData(unsigned int record) const
{
    return m_valid && record < m_recordCount && m_hasData[record] != 0;
}

// Both stores count: 3 properties and 2 attributes give 5. A record out of range gives 0, the same
// as an empty one.
unsigned int OrvekAvDbIfData::GetNumOfFields(unsigned int record) const
{
    if (!m_valid || record >= m_recordCount) {
        return 0;
    }
    return m_propertyLists[record].GetCount() + m_attributeLists[record].GetCount();
}

unsigned int OrvekAvDbIfData::GetTotalNumOfFields() const
{
    unsigned int n = 0;
    for (uint32_t i = 0; m_valid && i < m_recordCount; ++i) {
        n += GetNumOfFields(i);
    }
    return n;
}

uint64_t OrvekAvDbIfData::GetTotalLength() const
{
    // Each record slot adds 11, filled or not: with 2 records the sum starts at 66 + 22 = 88. The
    // ull suffix makes the product 64 bits wide, so a large record count does not wrap.
    uint64_t length = 66 + 11ull * m_recordCount;
    for (uint32_t i = 0; m_valid && i < m_recordCount; ++i) {
        length += m_propertyLists[i].GetTotalLength() + m_attributeLists[i].GetTotalLength();
    }
    return length + (m_actionName != nullptr ? strlen(m_actionName) : 0) + 1;
}

// The caller owns the returned list. Null stands for a bad record, for no attributes and for a
// failed allocation alike.
UpnpXmlAttributeList* OrvekAvDbIfData::attributeListForResult(unsigned int record)
{
    if (!m_valid || record >= m_recordCount || m_attributeLists[record].IsEmpty()) {
        return nullptr;
    }
    orvekList& list = m_attributeLists[record];
    int n = static_cast<int>(list.GetCount());
    std::unique_ptr<UpnpXmlAttribute[]> pairs(new (std::nothrow) UpnpXmlAttribute[n]());
    if (pairs == nullptr) {
        return nullptr;
    }
    // The list keeps its own read position, so every walk resets it first, and two walks over the
    // same list must not be interleaved.
    list.Rewind();
    int used = 0;
    char* name = nullptr;
    char* value = nullptr;
    UpnpXmlAttribute* sub = nullptr;
    int subCount = 0;
    // The bound is tested before GetData, so no name and value are fetched without a slot from
    // which they can be freed.
    while (used < n && list.GetData(&name, &value, &sub, &subCount, true) == 0) {
        // A pair holds only a name and a value, so sub-attributes are released at once.
        orvekList::deleteXmlAttribute(subCount, sub);
        pairs[used].name = name;
        pairs[used].value = value;
        ++used;
    }
    // Nothing is silently left out: a copy that failed fails the list.
    UpnpXmlAttributeList* attributes = list.AtEnd() ? newAttributeList(used, pairs.get()) : nullptr;
    // The smart pointer frees the array but not the strings in it. They are freed after success
    // too, so the new list has to hold its own copies.
    for (int i = 0; i < used; ++i) {
        delete[] pairs[i].name;
        delete[] pairs[i].value;
    }
    if (attributes != nullptr && !attributes->IsMemoryAllocated()) {
        delete attributes;
        attributes = nullptr;
    }
    return attributes;
}

// On false, out may already hold some of the entries; both callers then discard the whole list.
bool OrvekAvDbIfData::appendProperties(orvekList& list, UpnpAvPropertyList* out, bool strip)
{
    list.Rewind();
    char* name = nullptr;
    char* value = nullptr;
    UpnpXmlAttribute* attributes = nullptr;
    int count = 0;
    while (list.GetData(&name, &value, &attributes, &count, strip) == 0) {
        UpnpXmlAttributeList* attributeList = nullptr;
        if (attributes != nullptr) {
            attributeList = newAttributeList(count, attributes);
            // Released before the new list is checked, so success and failure both free the raw
            // array.
            orvekList::deleteXmlAttribute(count, attributes);
            if (attributeList == nullptr || !attributeList->IsMemoryAllocated()) {
                delete attributeList;
                delete[] name;
                delete[] value;
                return false;
            }
        }
        UpnpAvProperty* property = newProperty(name, attributeList, value);
        // No property was built, so the name, the value and the attribute list still belong to
        // this function.
        if (property == nullptr) {
            delete attributeList;
            delete[] name;
            delete[] value;
            return false;
        }
        // From here the property owns its three parts: after a failed Push, deleting it is enough,
        // and freeing the parts as well would free them twice.
        if (out->Push(property) != 0) {
            delete property;
            return false;
        }
    }
    return list.AtEnd() && out->IsValid();
}

// A record with attributes but no properties gives an empty list, not null. The caller owns the
// list.
UpnpAvPropertyList* OrvekAvDbIfData::propertyListForResult(unsigned int record)
{
    if (!m_valid || record >= m_recordCount ||
        (m_propertyLists[record].IsEmpty() && m_attributeLists[record].IsEmpty())) {
        return nullptr;
    }
    std::unique_ptr<UpnpAvPropertyList> list(newPropertyList(kResultListCapacity));
    if (list == nullptr || !list->IsValid() || !appendProperties(m_propertyLists[record], list.get(), true)) {
        return nullptr;
    }
    return list.release();
}

// The first successful call builds the list and later calls return the same pointer. It stays
// owned by the set, so callers must not delete it.
UpnpAvPropertyList* OrvekAvDbIfData::cachedPropertyList(unsigned int record)
{
    if (!m_valid || record >= m_recordCount || m_hasData[record] == 0) {
        return nullptr;
    }
    if (m_cache[record] != nullptr) {
        return m_cache[record];
    }
    std::unique_ptr<UpnpAvPropertyList> list(newPropertyList(kResultListCapacity));
    // Attributes go in first, as properties of the same list, followed by the real properties. A
    // failure stores nothing, so the next call tries again.
    if (list == nullptr || !list->IsValid() ||
        !appendProperties(m_attributeLists[record], list.get(), false) ||
        !appendProperties(m_propertyLists[record], list.get(), false)) {
        return nullptr;
    }
    m_cache[record] = list.release();
    return m_cache[record];
}

int OrvekAvDbIfData::createResult(UpnpAvResult** result)
{
    *result = nullptr;
    if (!m_valid) {
        return ORVEK_ERR_FAILURE;
    }
    unsigned int records = GetNumOfRecords();
    // The smaller number wins: 5 filled records with m_numberReturned at 3 give 3 objects, 2
    // filled records give 2. Until m_numberReturned is set it is 0 and the document stays empty.
    unsigned int n = records < m_numberReturned ? records : m_numberReturned;
    std::unique_ptr<UpnpAvResult> document(newResult(static_cast<int>(n)));
    if (document == nullptr || document->Status() != 0) {
        return ORVEK_ERR_FAILURE;
    }
    for (unsigned int i = 0; i < n; ++i) {
        std::unique_ptr<UpnpAvPropertyList> properties(propertyListForResult(i));
        std::unique_ptr<UpnpXmlAttributeList> attributes(attributeListForResult(i));
        // A record without attributes gives null here and is passed over, so the document can hold
        // fewer than n objects.
        if (properties == nullptr || attributes == nullptr) {
            continue;
        }
        std::unique_ptr<UpnpAvObject> object(newObject(attributes.get(), properties.get()));
        if (object == nullptr) {
            return ORVEK_ERR_FAILURE;
        }
        // The object has taken both lists over. Releasing them before the null check above would
        // leak them when the object could not be made.
        attributes.release();
        properties.release();
        if (document->AddObject(object.get()) != 0) {
            return ORVEK_ERR_FAILURE;
        }
        // Given up only once the document has accepted the object; on the failure path the smart
        // pointer still deletes it.
        object.release();
    }
    *result = document.release();
    return 0;
}

// ContentDirectory types.

UpnpXmlAttributeList* OrvekCdsDbIfData::newAttributeList(int n, UpnpXmlAttribute* pairs)
{
    return new (std::nothrow) UpnpAttributeList(n, pairs);
}

UpnpAvPropertyList* OrvekCdsDbIfData::newPropertyList(unsigned int capacity)
{
    return new (std::nothrow) UpnpCdsPropertyList(capacity);
}

UpnpAvProperty* OrvekCdsDbIfData::newProperty(char* name, UpnpXmlAttributeList* attributes, char* value)
{
    // Every list made here is an UpnpAttributeList (newAttributeList).
    return new (std::nothrow) UpnpCdsProperty(name, static_cast<UpnpAttributeList*>(attributes), value);
}

UpnpAvObject* OrvekCdsDbIfData::newObject(UpnpXmlAttributeList* attributes, UpnpAvPropertyList* properties)
{
    // The casts rely on newAttributeList and newPropertyList of this class making exactly these
    // types; change them together.
    return new (std::nothrow) UpnpCdsObject(static_cast<UpnpAttributeList*>(attributes),
                                            static_cast<UpnpCdsPropertyList*>(properties));
}

UpnpAvResult* OrvekCdsDbIfData::newResult(int capacity)
{
    return new (std::nothrow) UpnpCdsResult(capacity);
}

UpnpAttributeList* OrvekCdsDbIfData::GetAttributeListForResult(unsigned int record)
{
    return static_cast<UpnpAttributeList*>(attributeListForResult(record));
}

UpnpCdsPropertyList* OrvekCdsDbIfData::GetPropertyListForResult(unsigned int record)
{
    return static_cast<UpnpCdsPropertyList*>(propertyListForResult(record));
}

UpnpCdsPropertyList* OrvekCdsDbIfData::GetPropertyList(unsigned int record)
{
    // Unlike the two ForResult getters, this returns a list the set keeps.
    return static_cast<UpnpCdsPropertyList*>(cachedPropertyList(record));
}

int OrvekCdsDbIfData::CreateResult(UpnpCdsResult** result)
{
    // The base method needs a pointer of the base type to write to. It sets null on failure, which
    // the cast passes on to the caller.
    UpnpAvResult* document = nullptr;
    int rc = createResult(&document);
    *result = static_cast<UpnpCdsResult*>(document);
    return rc;
}

// x_srs types.

UpnpXmlAttributeList* OrvekXSrsDbIfData::newAttributeList(int n, UpnpXmlAttribute* pairs)
{
    return new (std::nothrow) UpnpXSrsAttributeList(n, pairs);
}

UpnpAvPropertyList* OrvekXSrsDbIfData::newPropertyList(unsigned int capacity)
{
    // This family uses the base property list as it is, so only attribute lists need a cast in the
    // methods below.
    return new (std::nothrow) UpnpAvPropertyList(capacity);
}

UpnpAvProperty* OrvekXSrsDbIfData::newProperty(char* name, UpnpXmlAttributeList* attributes, char* value)
{
    return new (std::nothrow) UpnpXSrsProperty(name, static_cast<UpnpXSrsAttributeList*>(attributes), value);
}

UpnpAvObject* OrvekXSrsDbIfData::newObject(UpnpXmlAttributeList* attributes, UpnpAvPropertyList* properties)
{
    return new (std::nothrow) UpnpXSrsObject(static_cast<UpnpXSrsAttributeList*>(attributes), properties);
}

UpnpAvResult* OrvekXSrsDbIfData::newResult(int capacity)
{
    return new (std::nothrow) UpnpXSrsResult(capacity);
}

UpnpXSrsAttributeList* OrvekXSrsDbIfData::GetAttributeListForResult(unsigned int record)
{
    // Holds because newAttributeList above makes each list of this class; the caller deletes the
    // result.
    return static_cast<UpnpXSrsAttributeList*>(attributeListForResult(record));
}

UpnpAvPropertyList* OrvekXSrsDbIfData::GetPropertyListForResult(unsigned int record)
{
    return propertyListForResult(record);
}

UpnpAvPropertyList* OrvekXSrsDbIfData::GetPropertyList(unsigned int record)
{
    return cachedPropertyList(record);
}

int OrvekXSrsDbIfData::CreateResult(UpnpXSrsResult** result)
{
    UpnpAvResult* document = nullptr;
    int rc = createResult(&document);
    *result = static_cast<UpnpXSrsResult*>(document);
    return rc;
}
