// Base of the result builders: a producer describes each object as flat name/value records
// ("@id", "dc:title", "res", "res@protocolInfo") and gets a whole document in one call.
// The dialects supply the document, object, list and property types.
#ifndef UPNP_AV_RESULT_BUILDER_H
#define UPNP_AV_RESULT_BUILDER_H

#include <cstdint>

#include "UpnpAvResult.h"
#include "upnpMetadataList.h"

class UpnpAvResultBuilder
{
  public:
    virtual ~UpnpAvResultBuilder();

    // A new document of the objects of records 0 to k-1, k = min(GetNumOfRecords(),
    // GetValidCount()), owned by the caller; null on failure. *err (when given) is 0 or 2000.
    virtual UpnpAvResult* CreateResult(int* err);
    // New lists for record i, owned by the caller; null when the record is empty or on failure.
    virtual UpnpAvPropertyList* GetPropertyListForResult(unsigned int i) = 0;
    virtual UpnpXmlAttributeList* GetAttributeListForResult(unsigned int i) = 0;
    virtual UpnpAvResult* createEmptyResult(unsigned int n) = 0;
    // A new object owning both lists; null when memory runs out (the lists stay the caller's).
    virtual UpnpAvObject* createObject(UpnpXmlAttributeList* attributes, UpnpAvPropertyList* properties) = 0;

    // One entry of record i, both strings copied (a null value as ""). A name beginning
    // with "@" is an object attribute; "prop@attr" right after "prop" an attribute of it.
    // 0; 2000 for an index out of range, a null name or no memory (the builder unchanged).
    int SetProperty(unsigned int i, const char* name, const char* value);
    int SetProperty(unsigned int i, const char* name, int value);          // "%d"
    int SetProperty(unsigned int i, const char* name, unsigned int value); // "%u"
    // As SetProperty, keeping the caller's pointers: they must stay valid and unchanged
    // while the builder lives, and the builder never frees them.
    int SetReference(unsigned int i, const char* name, const char* value);
    // Records whose property record is not empty.
    unsigned int GetNumOfRecords() const;
    int IsValid() const; // 0 usable, 2000 otherwise
    void ValidUntil(unsigned int n) { m_validCount = n; }
    unsigned int GetValidCount() const { return m_validCount; }
    void printData() const {}

  protected:
    explicit UpnpAvResultBuilder(unsigned int n);

    // The dialect's types for the shared record walks.
    virtual UpnpXmlAttributeList* newAttributeList(int n, UpnpXmlAttribute* pairs) = 0;
    virtual UpnpAvPropertyList* newPropertyList() = 0;
    // Takes the strings and the attribute list; null when memory runs out (nothing taken).
    virtual UpnpAvProperty* newProperty(char* name, UpnpXmlAttributeList* attributes, char* value) = 0;

    // Record i's object attributes with names cut after "@"; null when empty or on failure
    // (also of one copy: nothing is silently left out).
    UpnpXmlAttributeList* buildAttributeList(unsigned int i);
    // Record i's properties with their attached attributes, names cut after "@"; null when
    // both records are empty or on failure.
    UpnpAvPropertyList* buildPropertyList(unsigned int i);
    // For a record that received a value: a new list of its object attributes, then its
    // properties (with their attached attributes), names uncut; null for an unused record
    // or when the attributes cannot be built. The dialects cache it.
    UpnpAvPropertyList* buildRecordList(unsigned int i);
    int setEntry(unsigned int i, const char* name, const char* value, bool copy);
    // Pushes a property per entry of the record (attached attributes as its list) onto list;
    // false when a copy, a list, a property or a push failed.
    bool appendEntries(upnpMetadataList& record, UpnpAvPropertyList* list, bool strip);

    uint32_t m_numRecords;
    upnpMetadataList* m_propertyRecords;  // owned, m_numRecords
    upnpMetadataList* m_attributeRecords; // owned, m_numRecords
    uint8_t m_valid;
    uint32_t m_validCount;
    uint8_t* m_used; // owned, m_numRecords

  private:
    UpnpAvResultBuilder(const UpnpAvResultBuilder&) = delete;
    UpnpAvResultBuilder& operator=(const UpnpAvResultBuilder&) = delete;
};

#endif
