// Base of the date text formats: a target time zone into which parsed dates are
// converted, and formatted dates written, when the convert flag is set.
#ifndef VASK_DATE_FORMAT_H
#define VASK_DATE_FORMAT_H

#include "VaskDate.h"

class VaskDateFormat
{
  public:
    VaskDateFormat();
    virtual ~VaskDateFormat();
    // A new date (the caller deletes it) or null with the status set; status may be null.
    virtual VaskDate* Parse(const char* text, int* status) = 0;
    virtual int Format(VaskDate& date, char* buffer, int size) = 0;
    // The buffer size Format needs for this date, terminating NUL included.
    virtual int CalculateLength(VaskDate& date) = 0;

    // ZONE_UTC ignores the offset; ZONE_NONE (the local zone's offset) and ZONE_OFFSET
    // take hours -23..23 and minutes -59..59. 2003 otherwise.
    int SetTimeZone(VaskDate::VaskTimeZoneMode mode, int hours, int minutes, bool convert);
    void GetTimeZone(VaskDate::VaskTimeZoneMode* mode, int* hours, int* minutes, bool* convert) const;

  protected:
    int m_zoneMode;
    int m_zoneHours;
    int m_zoneMinutes;
    bool m_convert;
};

#endif
