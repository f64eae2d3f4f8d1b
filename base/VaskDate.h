// Calendar date and time with milliseconds and an optional time zone: validated setters,
// field arithmetic with carries, time-zone conversion and comparison. Years 0 to 9999 of
// the proleptic Gregorian calendar.
#ifndef VASK_DATE_H
#define VASK_DATE_H

#include <cstdint>

class VaskDate
{
  public:
    // Fixed underlying types: values from callers are range-checked, not assumed.
    enum VaskDateField : int {
        FIELD_YEAR = 0,
        FIELD_MONTH = 1,
        FIELD_DAY = 2,
        FIELD_HOUR = 3,
        FIELD_MINUTE = 4,
        FIELD_SECOND = 5,
        FIELD_MILLISECOND = 6,
        FIELD_ZONE_HOURS = 7,
        FIELD_ZONE_MINUTES = 8,
    };
    enum VaskTimeZoneMode : int {
        ZONE_NONE = 0, // local time, no zone
        ZONE_UTC = 1,
        ZONE_OFFSET = 2, // explicit offset from UTC
    };

    // 1970-01-01T00:00:00.000 without a zone.
    VaskDate();

    // Each setter validates first; 2003 leaves the date unchanged. The zone fields are set
    // with SetZoneOffset only.
    int Set(VaskDateField field, int value);
    int Set(int year, int month, int day);
    int Set(int year, int month, int day, int hour, int minute);
    int Set(int year, int month, int day, int hour, int minute, int second);
    int Set(int year, int month, int day, int hour, int minute, int second, int millisecond);
    int Get(VaskDateField field) const; // 0 for an unknown field
    VaskTimeZoneMode GetTimeZoneMode() const { return static_cast<VaskTimeZoneMode>(m_zoneMode); }

    // Adds with carries into the larger fields (negative amounts borrow); 2003 and the
    // date unchanged when the result is not a valid date. Zone fields only in ZONE_OFFSET.
    int Add(VaskDateField field, int amount);

    // ZONE_NONE and ZONE_UTC zero the offsets; ZONE_OFFSET keeps them.
    int SetTimeZoneMode(VaskTimeZoneMode mode);
    // 2004 unless the mode is ZONE_OFFSET; 2003 for an invalid offset.
    int SetZoneOffset(int hours, int minutes);
    // Converts into the target zone. The given offset is the local zone for conversions
    // from or to ZONE_NONE and the new offset for ZONE_NONE -> ZONE_OFFSET.
    int ConvertTimeZone(VaskTimeZoneMode target, int hours, int minutes);

    // -1, 0 or 1. Dates with an offset are compared in UTC; the other two modes as they stand.
    static int Compare(const VaskDate& a, const VaskDate& b);
    int CompareTo(const VaskDate& other) const { return Compare(*this, other); }

    static bool IsLeapYear(int year);
    static int DaysInMonth(int year, int month); // 0 for an invalid month
    static bool IsValidDate(int64_t year, int64_t month, int64_t day);
    // Hours -23..23 and minutes -59..59 with the same sign (either may be 0).
    static bool IsValidZoneOffset(int hours, int minutes);

  private:
    int AddMilliseconds(int64_t days, int64_t milliseconds);

    int32_t m_year;
    int32_t m_month;
    int32_t m_day;
    int32_t m_hour;
    int32_t m_minute;
    int32_t m_second;
    int32_t m_millisecond;
    int32_t m_zoneMode;
    int32_t m_zoneHours;
    int32_t m_zoneMinutes;
};

#endif
