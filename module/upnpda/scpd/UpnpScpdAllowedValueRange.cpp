// Allowed-value ranges.
#include "UpnpScpdAllowedValueRange.h"

#include <cstdint>

#include "PplString.h"
#include "upnpScpdTextInternal.h"

// Stores each bound as an owned text in a slot indexed by its type and converts it anew on every
// read. A reading of 0 can therefore mean a real zero, a missing text or a failed conversion; the
// Is...Available methods single out the missing text.
UpnpScpdAllowedValueRange::UpnpScpdAllowedValueRange() : m_values{nullptr, nullptr, nullptr} {}

UpnpScpdAllowedValueRange::~UpnpScpdAllowedValueRange()
{
    for (char* value : m_values) {
        delete[] value;
    }
}

int UpnpScpdAllowedValueRange::set(ValueType type, const char* text)
{
    return upnpScpdReplace(&m_values[type], text);
}

int UpnpScpdAllowedValueRange::asInt(ValueType type) const
{
    int32_t value = 0;
    if (!m_values[type] || PplStrToInt32(m_values[type], &value) != PPL_STATUS_OK) {
        return 0;
    }
    return value;
}

unsigned int UpnpScpdAllowedValueRange::asUInt(ValueType type) const
{
    uint32_t value = 0;
    if (!m_values[type] || PplStrToUInt32(m_values[type], &value) != PPL_STATUS_OK) {
        return 0;
    }
    return value;
}
