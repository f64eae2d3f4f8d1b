// The ContentDirectory record set without virtual operations: the same store and document
// build as OrvekCdsDbIfData, which it holds.
#ifndef ORVEK_DB_IF_DATA_H
#define ORVEK_DB_IF_DATA_H

#include "OrvekAvDbIfData.h"

// Passes record operations straight to a held record set, so index checks, return codes and
// ownership are those of m_data. The record count is fixed at construction. A caller fills records
// by index with SetProperty or SetReference, states how many count with SetResult or ValidUntil,
// and then calls CreateResult, which builds objects only up to that number.
class OrvekDbIfData
{
  public:
    explicit OrvekDbIfData(unsigned int records) : m_data(records) {}

    int SetProperty(unsigned int record, const char* name, const char* value)
    {
        return m_data.SetProperty(record, name, value);
    }
    int SetProperty(unsigned int record, const char* name, int value)
    {
        return m_data.SetProperty(record, name, value);
    }
    int SetProperty(unsigned int record, const char* name, unsigned int value)
    {
        return m_data.SetProperty(record, name, value);
    }
    // Unlike SetProperty this keeps the caller's pointers, so name and value must stay alive and
    // unchanged for as long as the set is in use.
    int SetReference(unsigned int record, const char* name, const char* value)
    {
        return m_data.SetReference(record, name, value);
    }
    int SetActionName(const char* name) { return m_data.SetActionName(name); }
    const char* GetActionName() const { return m_data.GetActionName(); }
    void SetResult(uint32_t errorCode, uint32_t numberReturned, uint32_t totalMatches)
    {
        m_data.SetResult(errorCode, numberReturned, totalMatches);
    }
    // Replaces only the number returned; the error code and total given to SetResult stay. A later
    // SetResult overwrites it again.
    void ValidUntil(uint32_t n) { m_data.ValidUntil(n); }
    uint32_t GetErrorCode() const { return m_data.GetErrorCode(); }
    uint32_t GetNumberReturned() const { return m_data.GetNumberReturned(); }
    uint32_t GetTotalMatches() const { return m_data.GetTotalMatches(); }
    int IsValid() const { return m_data.IsValid(); }
    void printData() const {}
    unsigned int GetNumOfRecords() const { return m_data.GetNumOfRecords(); }
    bool HasData(unsigned int record) const { return m_data.HasData(record); }
    unsigned int GetNumOfFields(unsigned int record) const { return m_data.GetNumOfFields(record); }
    unsigned int GetTotalNumOfFields() const { return m_data.GetTotalNumOfFields(); }
    uint64_t GetTotalLength() const { return m_data.GetTotalLength(); }
    UpnpAttributeList* GetAttributeListForResult(unsigned int record)
    {
        return m_data.GetAttributeListForResult(record);
    }
    UpnpCdsPropertyList* GetPropertyListForResult(unsigned int record)
    {
        return m_data.GetPropertyListForResult(record);
    }
    // The list stays with m_data, so a caller must not delete it.
    UpnpCdsPropertyList* GetPropertyList(unsigned int record) { return m_data.GetPropertyList(record); }
    int CreateResult(UpnpCdsResult** result) { return m_data.CreateResult(result); }
    static void deleteXmlAttribute(int count, UpnpXmlAttribute* attributes)
    {
        orvekList::deleteXmlAttribute(count, attributes);
    }

  private:
    // Held by value, so cached lists end with this object. Its deleted copy operations make this
    // class uncopyable too.
    OrvekCdsDbIfData m_data;
};

#endif
