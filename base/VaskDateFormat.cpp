// Target time zone of the date formats.
#include "VaskDateFormat.h"

#include "VaskStatus.h"

// Holds the target zone and the convert flag that derived formats consult when they parse and
// write dates. A new object has conversion off, so dates keep their own zone until SetTimeZone is
// called with the flag set. SetTimeZone replaces the four settings together, and GetTimeZone
// copies them out.
VaskDateFormat::VaskDateFormat()
    : m_zoneMode(VaskDate::ZONE_NONE), m_zoneHours(0), m_zoneMinutes(0), m_convert(false)
{
}

VaskDateFormat::~VaskDateFormat() {}

int VaskDateFormat::SetTimeZone(VaskDate::VaskTimeZoneMode mode, int hours, int minutes, bool convert)
{
    switch (mode) {
    case VaskDate::ZONE_UTC:
        m_zoneMode = mode;
        m_zoneHours = 0;
        m_zoneMinutes = 0;
        m_convert = convert;
        return VASK_OK;
    case VaskDate::ZONE_NONE:
    case VaskDate::ZONE_OFFSET:
        // The range check comes before the first assignment, so a refused call leaves the previous
        // zone and flag in force.
        if (hours < -23 || hours > 23 || minutes < -59 || minutes > 59) {
            return VASK_ERR_INVALID;
        }
        m_zoneMode = mode;
        m_zoneHours = hours;
        m_zoneMinutes = minutes;
        m_convert = convert;
        return VASK_OK;
    default:
        return VASK_ERR_INVALID;
    }
}

void VaskDateFormat::GetTimeZone(VaskDate::VaskTimeZoneMode* mode, int* hours, int* minutes,
                                 bool* convert) const
{
    // Each output is optional: a null pointer skips that value.
    if (mode) {
        *mode = static_cast<VaskDate::VaskTimeZoneMode>(m_zoneMode);
    }
    if (hours) {
        *hours = m_zoneHours;
    }
    if (minutes) {
        *minutes = m_zoneMinutes;
    }
    if (convert) {
        *convert = m_convert;
    }
}
