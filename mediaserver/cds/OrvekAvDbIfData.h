// Record sets that turn flat name/value records into an AV document: one orvekList of
// properties and one of object attributes per record, one object per record in the result.
// The ContentDirectory and x_srs sets differ only in the types they build.
#ifndef ORVEK_AV_DB_IF_DATA_H
#define ORVEK_AV_DB_IF_DATA_H

#include <stdint.h>

#include "UpnpAvPropertyList.h"
#include "UpnpAvResult.h"
#include "UpnpCdsResult.h"
#include "UpnpXSrsResult.h"
#include "orvekList.h"

// Every operation on a record answers 10001 (or null) for an index at or above the count.
class OrvekAvDbIfData
{
  public:
    explicit OrvekAvDbIfData(unsigned int records);
    virtual ~OrvekAvDbIfData();

    // A name beginning with "@" goes to the record's attributes, any other to its properties;
    // the pair is copied (SetReference keeps the caller's texts). 0 or 10001.
    int SetProperty(unsigned int record, const char* name, const char* value);
    int SetProperty(unsigned int record, const char* name, int value);
    int SetProperty(unsigned int record, const char* name, unsigned int value);
    int SetReference(unsigned int record, const char* name, const char* value);

    int SetActionName(const char* name)
    {
        m_actionName = name;
        return 0;
    }
    const char* GetActionName() const { return m_actionName; }
    void SetResult(uint32_t errorCode, uint32_t numberReturned, uint32_t totalMatches)
    {
        m_errorCode = errorCode;
        m_numberReturned = numberReturned;
        m_totalMatches = totalMatches;
    }
    void ValidUntil(uint32_t n) { m_numberReturned = n; }
    uint32_t GetErrorCode() const { return m_errorCode; }
    uint32_t GetNumberReturned() const { return m_numberReturned; }
    uint32_t GetTotalMatches() const { return m_totalMatches; }
    // 0, or 10001 for no records or a failed allocation.
    int IsValid() const;
    void printData() const {}

    // Records whose property list is not empty.
    unsigned int GetNumOfRecords() const;
    // Whether anything was set for the record.
    bool HasData(unsigned int record) const;
    // Pairs pushed into both lists of the record (0 out of range).
    unsigned int GetNumOfFields(unsigned int record) const;
    unsigned int GetTotalNumOfFields() const;
    // 66 + 11 per record + every list's length + the action name's length + 1 (a missing name
    // counts as empty).
    uint64_t GetTotalLength() const;

  protected:
    // The record's object attributes with "@" stripped, as a new list; null when empty.
    UpnpXmlAttributeList* attributeListForResult(unsigned int record);
    // One property per property node with its name@attr pairs as attributes; null when the
    // record has neither properties nor attributes or memory runs out.
    UpnpAvPropertyList* propertyListForResult(unsigned int record);
    // The attributes, then the properties, names unstripped; built once and cached.
    UpnpAvPropertyList* cachedPropertyList(unsigned int record);
    // 0 and a new document of one object per record up to the number returned, or 10001.
    int createResult(UpnpAvResult** result);

    // The dialect's types.
    virtual UpnpXmlAttributeList* newAttributeList(int n, UpnpXmlAttribute* pairs) = 0;
    virtual UpnpAvPropertyList* newPropertyList(unsigned int capacity) = 0;
    // Takes the texts and the list; null when memory runs out (nothing taken).
    virtual UpnpAvProperty* newProperty(char* name, UpnpXmlAttributeList* attributes, char* value) = 0;
    virtual UpnpAvObject* newObject(UpnpXmlAttributeList* attributes, UpnpAvPropertyList* properties) = 0;
    virtual UpnpAvResult* newResult(int capacity) = 0;

    uint32_t m_recordCount;
    const char* m_actionName; // not copied
    orvekList* m_propertyLists;
    orvekList* m_attributeLists;
    bool m_valid;
    uint32_t m_errorCode;
    uint32_t m_numberReturned;
    uint32_t m_totalMatches;
    uint8_t* m_hasData;
    UpnpAvPropertyList** m_cache;

  private:
    int set(unsigned int record, const char* name, const char* value, bool reference);
    // Appends one property per node of list (attributes attached); false on failure.
    bool appendProperties(orvekList& list, UpnpAvPropertyList* out, bool strip);

    OrvekAvDbIfData(const OrvekAvDbIfData&) = delete;
    OrvekAvDbIfData& operator=(const OrvekAvDbIfData&) = delete;
};

class OrvekCdsDbIfData : public OrvekAvDbIfData
{
  public:
    explicit OrvekCdsDbIfData(unsigned int records) : OrvekAvDbIfData(records) {}
    UpnpAttributeList* GetAttributeListForResult(unsigned int record);
    UpnpCdsPropertyList* GetPropertyListForResult(unsigned int record);
    // Owned by the set.
    UpnpCdsPropertyList* GetPropertyList(unsigned int record);
    // 0 and a new document (the caller's), or 10001 and null.
    int CreateResult(UpnpCdsResult** result);

  protected:
    UpnpXmlAttributeList* newAttributeList(int n, UpnpXmlAttribute* pairs) override;
    UpnpAvPropertyList* newPropertyList(unsigned int capacity) override;
    UpnpAvProperty* newProperty(char* name, UpnpXmlAttributeList* attributes, char* value) override;
    UpnpAvObject* newObject(UpnpXmlAttributeList* attributes, UpnpAvPropertyList* properties) override;
    UpnpAvResult* newResult(int capacity) override;
};

class OrvekXSrsDbIfData : public OrvekAvDbIfData
{
  public:
    explicit OrvekXSrsDbIfData(unsigned int records) : OrvekAvDbIfData(records) {}
    UpnpXSrsAttributeList* GetAttributeListForResult(unsigned int record);
    UpnpAvPropertyList* GetPropertyListForResult(unsigned int record);
    UpnpAvPropertyList* GetPropertyList(unsigned int record);
    int CreateResult(UpnpXSrsResult** result);

  protected:
    UpnpXmlAttributeList* newAttributeList(int n, UpnpXmlAttribute* pairs) override;
    UpnpAvPropertyList* newPropertyList(unsigned int capacity) override;
    UpnpAvProperty* newProperty(char* name, UpnpXmlAttributeList* attributes, char* value) override;
    UpnpAvObject* newObject(UpnpXmlAttributeList* attributes, UpnpAvPropertyList* properties) override;
    UpnpAvResult* newResult(int capacity) override;
};

#endif
