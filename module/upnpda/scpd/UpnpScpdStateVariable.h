// One state variable of an SCPD: name, data type, sendEvents as written, default value,
// up to 64 allowed values and an optional range.
#ifndef UPNP_SCPD_STATE_VARIABLE_H
#define UPNP_SCPD_STATE_VARIABLE_H

#include <cstdint>

#include "UpnpScpdAllowedValueRange.h"

class UpnpScpdStateVariable
{
  public:
    enum { ALLOWED_VALUE_CAPACITY = 64 };

    UpnpScpdStateVariable();
    UpnpScpdStateVariable(const UpnpScpdStateVariable&) = delete;
    UpnpScpdStateVariable& operator=(const UpnpScpdStateVariable&) = delete;
    ~UpnpScpdStateVariable();

    const char* GetName() const { return m_name; }
    const char* GetDataType() const { return m_dataType; }
    const char* GetDefaultValue() const { return m_defaultValue; }
    unsigned int GetAllowedValueCount() const { return m_allowedValueCount; }
    const char* GetAllowedValue(unsigned int index) const;
    const UpnpScpdAllowedValueRange* GetAllowedValueRange() const { return m_range; }
    // False only for a sendEvents of "no" in any case; a missing one is evented.
    bool IsEvented() const;

    // Copies: 0; 7000 for null; 2002.
    int SetName(const char* name);
    int SetDataType(const char* dataType);
    int SetEvented(const char* sendEvents);
    int SetDefaultValue(const char* value);
    // A copy appended: 0; 7005 without array; 7000 for null or when 64 are held; 2002.
    int AddAllowedValue(const char* value);
    // Takes ownership and deletes a previous range: 0; 7000 for null.
    int SetAllowedValueRange(UpnpScpdAllowedValueRange* range);

    void Print() const {}

  private:
    char* m_name;
    char* m_dataType;
    char* m_sendEvents;
    char* m_defaultValue;
    uint32_t m_allowedValueCapacity;
    uint32_t m_allowedValueCount;
    char** m_allowedValues; // owned, with the texts
    UpnpScpdAllowedValueRange* m_range;
};

#endif
