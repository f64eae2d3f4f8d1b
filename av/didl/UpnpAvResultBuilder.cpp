// UpnpAvResultBuilder: records, their walks into lists, and the document they make.
#include "UpnpAvResultBuilder.h"

#include <memory>
#include <new>

#include "PplConsole.h"
#include "UpnpAvStatus.h"

// Collects flat name/value entries for a fixed number of records and turns them into property
// lists, attribute lists and a complete document. Each record has two metadata lists, one for
// names that begin with "@" and one for the rest; every setter goes through setEntry, which picks
// the list and marks the record as used. CreateResult then obtains both lists of a record from the
// dialect, gives them to a new object and adds that to the document. ValidUntil has to be called
// first, because the valid count starts at 0 and limits how many records are taken.
UpnpAvResultBuilder::UpnpAvResultBuilder(unsigned int n)
    : m_numRecords(n), m_propertyRecords(nullptr), m_attributeRecords(nullptr), m_valid(0), m_validCount(0),
      m_used(nullptr)
{
    // Without records the arrays stay null and m_valid stays 0, so the setters and list walks
    // refuse before touching them.
    if (n == 0) {
        return;
    }
    m_propertyRecords = new (std::nothrow) upnpMetadataList[n];
    m_attributeRecords = new (std::nothrow) upnpMetadataList[n];
    m_used = new (std::nothrow) uint8_t[n]();
    m_valid = m_propertyRecords != nullptr && m_attributeRecords != nullptr && m_used != nullptr ? 1 : 0;
}

UpnpAvResultBuilder::~UpnpAvResultBuilder()
{
    delete[] m_propertyRecords;
    delete[] m_attributeRecords;
    delete[] m_used;
}

int UpnpAvResultBuilder::IsValid() const
{
    return m_valid ? UPNP_AV_OK : UPNP_AV_ERR_FAILED;
}

int UpnpAvResultBuilder::setEntry(unsigned int i, const char* name, const char* value, bool copy)
{
    if (!m_valid || i >= m_numRecords || name == nullptr) {
        return UPNP_AV_ERR_FAILED;
    }
    // Only the first character decides: "@id" goes to the attribute record, while
    // "res@protocolInfo" stays in the property record, behind the "res" it belongs to.
    upnpMetadataList& record = name[0] == '@' ? m_attributeRecords[i] : m_propertyRecords[i];
    if (record.Push(name, copy && value == nullptr ? "" : value, copy) != UPNP_AV_OK) {
        return UPNP_AV_ERR_FAILED;
    }
    // Set only after the push succeeded, so a record whose entries all failed still counts as
    // unused in buildRecordList.
    m_used[i] = 1;
    return UPNP_AV_OK;
}

int UpnpAvResultBuilder::SetProperty(unsigned int i, const char* name, const char* value)
{
    return setEntry(i, name, value, true);
}

int UpnpAvResultBuilder::SetProperty(unsigned int i, const char* name, int value)
{
    // The longest result, -2147483648, takes 11 characters and the terminator. The text is local,
    // so it has to be stored as a copy.
    char text[16];
    PplSnPrintf(text, sizeof text, "%d", value);
    return setEntry(i, name, text, true);
}

int UpnpAvResultBuilder::SetProperty(unsigned int i, const char* name, unsigned int value)
{
    char text[16];
    PplSnPrintf(text, sizeof text, "%u", value);
    return setEntry(i, name, text, true);
}

int UpnpAvResultBuilder::SetReference(unsigned int i, const char* name, const char* value)
{
    return setEntry(i, name, value, false);
}

unsigned int UpnpAvResultBuilder::GetNumOfRecords() const
{
    unsigned int n = 0;
    for (uint32_t i = 0; m_valid && i < m_numRecords; ++i) {
        // This counts filled records and not the highest index, and CreateResult walks from 0, so
        // records are to be filled without gaps.
        if (!m_propertyRecords[i].IsEmpty()) {
            ++n;
        }
    }
    return n;
}

UpnpXmlAttributeList* UpnpAvResultBuilder::buildAttributeList(unsigned int i)
{
    if (!m_valid || i >= m_numRecords || m_attributeRecords[i].IsEmpty()) {
        return nullptr;
    }
    upnpMetadataList& record = m_attributeRecords[i];
    record.Rewind();
    unsigned int capacity = record.GetCount();
    std::unique_ptr<UpnpXmlAttribute[]> pairs(new (std::nothrow) UpnpXmlAttribute[capacity]());
    if (pairs == nullptr) {
        return nullptr;
    }
    unsigned int n = 0;
    while (n < capacity) {
        UpnpXmlAttribute* attached = nullptr;
        unsigned int attachedCount = 0;
        if (record.GetData(&pairs[n].name, &pairs[n].value, &attached, &attachedCount, true) != 0) {
            break;
        }
        upnpMetadataList::FreeData(attached, attachedCount); // object attributes have none
        ++n;
    }
    // A copy that failed fails the list, as for the properties.
    UpnpXmlAttributeList* list =
        record.AtEnd() ? newAttributeList(static_cast<int>(n), pairs.get()) : nullptr;
    // The pairs are freed whether or not a list was made, so newAttributeList has to copy what it
    // keeps. release() gives the array to FreeData, and the unique_ptr must not delete it again.
    upnpMetadataList::FreeData(pairs.release(), n);
    if (list != nullptr && !list->IsMemoryAllocated()) {
        delete list;
        return nullptr;
    }
    return list;
}

bool UpnpAvResultBuilder::appendEntries(upnpMetadataList& record, UpnpAvPropertyList* list, bool strip)
{
    record.Rewind();
    for (;;) {
        char* name = nullptr;
        char* value = nullptr;
        UpnpXmlAttribute* pairs = nullptr;
        unsigned int pairCount = 0;
        // A non-zero result means either the end of the record or a failed copy; AtEnd tells the
        // two apart.
        if (record.GetData(&name, &value, &pairs, &pairCount, strip) != 0) {
            return record.AtEnd(); // else a copy failed
        }
        // These holders free the strings on each early return until a property has taken them
        // over.
        std::unique_ptr<char[]> ownedName(name);
        std::unique_ptr<char[]> ownedValue(value);
        std::unique_ptr<UpnpXmlAttributeList> attributes;
        if (pairs != nullptr) {
            attributes.reset(newAttributeList(static_cast<int>(pairCount), pairs));
            upnpMetadataList::FreeData(pairs, pairCount);
            if (attributes == nullptr || !attributes->IsMemoryAllocated()) {
                return false;
            }
        }
        UpnpAvProperty* property = newProperty(ownedName.get(), attributes.get(), ownedValue.get());
        if (property == nullptr) {
            return false;
        }
        // Released only once the property exists: earlier, a failed newProperty would leak them;
        // later, they would be deleted twice.
        ownedName.release();
        ownedValue.release();
        attributes.release();
        // A failed push has already emptied the list, but this property was never in it and is
        // deleted here.
        if (list->Push(property) != UPNP_AV_OK) {
            delete property;
            return false;
        }
    }
}

UpnpAvPropertyList* UpnpAvResultBuilder::buildPropertyList(unsigned int i)
{
    // A record with object attributes but no properties passes this test and gives an empty list,
    // because CreateResult takes null for a failure.
    if (!m_valid || i >= m_numRecords ||
        (m_propertyRecords[i].IsEmpty() && m_attributeRecords[i].IsEmpty())) {
        return nullptr;
    }
    std::unique_ptr<UpnpAvPropertyList> list(newPropertyList());
    if (list == nullptr || !list->IsValid()) {
        return nullptr;
    }
    // A copy that failed fails the list: an object missing a property is never made.
    if (!appendEntries(m_propertyRecords[i], list.get(), true)) {
        return nullptr;
    }
    return list.release();
}

UpnpAvResult* UpnpAvResultBuilder::CreateResult(int* err)
{
    if (err != nullptr) {
        *err = UPNP_AV_ERR_FAILED;
    }
    // With 3 filled records and ValidUntil(2), k becomes 2 and the third record is ignored.
    unsigned int k = GetNumOfRecords();
    if (m_validCount < k) {
        k = m_validCount;
    }
    std::unique_ptr<UpnpAvResult> result(createEmptyResult(k));
    if (result == nullptr || result->Status() != UPNP_AV_OK) {
        return nullptr;
    }
    for (unsigned int i = 0; i < k; ++i) {
        // A record without object attributes makes no object; for any other record a
        // missing list is a failure, never an object silently left out.
        if (m_attributeRecords[i].IsEmpty()) {
            continue;
        }
        std::unique_ptr<UpnpAvPropertyList> properties(GetPropertyListForResult(i));
        std::unique_ptr<UpnpXmlAttributeList> attributes(GetAttributeListForResult(i));
        if (properties == nullptr || attributes == nullptr) {
            return nullptr;
        }
        UpnpAvObject* object = createObject(attributes.get(), properties.get());
        if (object == nullptr) {
            // The lists are still held by their unique_ptrs here, and result deletes the objects
            // added so far.
            return nullptr;
        }
        attributes.release();
        properties.release();
        if (result->AddObject(object) != UPNP_AV_OK) {
            delete object;
            return nullptr;
        }
    }
    if (err != nullptr) {
        *err = UPNP_AV_OK;
    }
    return result.release();
}

UpnpAvPropertyList* UpnpAvResultBuilder::buildRecordList(unsigned int i)
{
    if (!m_valid || i >= m_numRecords || !m_used[i]) {
        return nullptr;
    }
    std::unique_ptr<UpnpAvPropertyList> list(newPropertyList());
    if (list == nullptr || !list->IsValid() || !appendEntries(m_attributeRecords[i], list.get(), false)) {
        return nullptr;
    }
    // The properties part keeps what could be built.
    appendEntries(m_propertyRecords[i], list.get(), false);
    // A failed push has emptied and invalidated the list, which gives null; after a failed copy
    // the list is still valid and is returned with the entries before it.
    return list->IsValid() ? list.release() : nullptr;
}
