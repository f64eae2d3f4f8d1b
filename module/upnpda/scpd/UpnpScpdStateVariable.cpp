// SCPD state variables.
#include "UpnpScpdStateVariable.h"

#include <new>

#include "PplString.h"
#include "upnpScpdTextInternal.h"

// Collects what an SCPD says about one state variable: owned copies of its texts, a list of
// allowed values filled from the front, and a range object taken over from the caller. The value
// array is allocated here without throwing; if that fails, AddAllowedValue reports it while the
// other setters still work. The destructor frees everything, including the range.
UpnpScpdStateVariable::UpnpScpdStateVariable()
    : m_name(nullptr), m_dataType(nullptr), m_sendEvents(nullptr), m_defaultValue(nullptr),
      m_allowedValueCapacity(ALLOWED_VALUE_CAPACITY), m_allowedValueCount(0),
      m_allowedValues(new (std::nothrow) char* [ALLOWED_VALUE_CAPACITY] {}), m_range(nullptr)
{
}

UpnpScpdStateVariable::~UpnpScpdStateVariable()
{
    delete[] m_name;
    delete[] m_dataType;
    delete[] m_sendEvents;
    delete[] m_defaultValue;
    if (m_allowedValues) {
        for (uint32_t i = 0; i < m_allowedValueCount; ++i) {
            delete[] m_allowedValues[i];
        }
        delete[] m_allowedValues;
    }
    delete m_range;
}

const char* UpnpScpdStateVariable::GetAllowedValue(unsigned int index) const
{
    return m_allowedValues && index < m_allowedValueCount ? m_allowedValues[index] : nullptr;
}

bool UpnpScpdStateVariable::IsEvented() const
{
    return !m_sendEvents || PplStrCaseCmp(m_sendEvents, "no") != 0;
}

int UpnpScpdStateVariable::SetName(const char* name)
{
    return upnpScpdReplace(&m_name, name);
}

int UpnpScpdStateVariable::SetDataType(const char* dataType)
{
    return upnpScpdReplace(&m_dataType, dataType);
}

int UpnpScpdStateVariable::SetEvented(const char* sendEvents)
{
    return upnpScpdReplace(&m_sendEvents, sendEvents);
}

int UpnpScpdStateVariable::SetDefaultValue(const char* value)
{
    return upnpScpdReplace(&m_defaultValue, value);
}

int UpnpScpdStateVariable::AddAllowedValue(const char* value)
{
    if (!m_allowedValues) {
        return UPNP_ERR_NOT_INITIALISED;
    }
    if (!value || m_allowedValueCount >= m_allowedValueCapacity) {
        return UPNP_ERR_INVALID;
    }
    // The copy is made before the count moves, so running out of memory leaves the list unchanged
    // and every slot below the count filled.
    char* copy = upnpScpdCopy(value);
    if (!copy) {
        return VASK_ERR_NO_MEMORY;
    }
    m_allowedValues[m_allowedValueCount++] = copy;
    return 0;
}

int UpnpScpdStateVariable::SetAllowedValueRange(UpnpScpdAllowedValueRange* range)
{
    if (!range) {
        return UPNP_ERR_INVALID;
    }
    // Passing the range already held must not delete it, as the member would then point at freed
    // memory.
    if (range != m_range) {
        delete m_range;
        m_range = range;
    }
    return 0;
}
