// Calendar arithmetic of VaskDate. Carries are done on a day number and a millisecond of
// the day in 64-bit arithmetic, so a huge amount is refused at once instead of walked.
#include "VaskDate.h"

#include "VaskStatus.h"

namespace
{

// Keeps a calendar date, a time of day and a time zone mode, and does checked arithmetic on them.
// Set and Add test the complete result before they store it, so a refused call leaves the date
// unchanged. Days and smaller units pass through AddMilliseconds, which turns the date into a day
// number, carries, and turns it back; years and months are computed on the fields directly.
// ConvertTimeZone is built on Add, and Compare brings both dates to a millisecond count.
const int64_t kMsPerDay = 86400000;
const int kMaxYear = 9999;
const int kMaxZoneMinutes = 23 * 60 + 59;

// Rounds toward minus infinity, where C++ division rounds toward zero. With b = 86400000, a = -1
// gives -1 here instead of 0, so one millisecond before midnight belongs to the previous day.
int64_t FloorDiv(int64_t a, int64_t b)
{
    int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// For a positive b the result lies in 0..b-1 even when a is negative: -1 modulo 86400000 is
// 86399999.
int64_t FloorMod(int64_t a, int64_t b)
{
    return a - FloorDiv(a, b) * b;
}

// Days since 1970-01-01 of a proleptic Gregorian date (counting in 400-year eras that
// start on 1 March, so the leap day ends each year).
int64_t DayNumber(int64_t year, int64_t month, int64_t day)
{
    // January and February count as months 10 and 11 of the previous year, which puts a leap day
    // last. For 1970-01-01 this gives year 1969, era 4, year of era 369, day of year 306 and day
    // of era 135080; 4 * 146097 + 135080 - 719468 = 0.
    year -= month <= 2 ? 1 : 0;
    int64_t era = FloorDiv(year, 400);
    int64_t yearOfEra = year - era * 400;
    int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

// The inverse of DayNumber. It has no range check, so AddMilliseconds checks the day number before
// calling it.
void CivilDate(int64_t days, int64_t* year, int64_t* month, int64_t* day)
{
    days += 719468;
    int64_t era = FloorDiv(days, 146097);
    int64_t dayOfEra = days - era * 146097;
    // Takes out the leap days before dividing by 365, so that the last day of a leap year does not
    // spill into the next. Day 1460 of an era, a 29 February, gives (1460 - 1) / 365 = 3, not 4.
    int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Month index with March as 0; values 10 and 11 are January and February, which belong to the
    // following calendar year.
    int64_t mp = (5 * dayOfYear + 2) / 153;
    *day = dayOfYear - (153 * mp + 2) / 5 + 1;
    *month = mp < 10 ? mp + 3 : mp - 9;
    *year = yearOfEra + era * 400 + (*month <= 2 ? 1 : 0);
}

// Second 60 is refused, so a leap second cannot be stored.
bool IsValidTime(int hour, int minute, int second, int millisecond)
{
    return hour >= 0 && hour < 24 && minute >= 0 && minute < 60 && second >= 0 && second < 60 &&
           millisecond >= 0 && millisecond < 1000;
}

// Milliseconds since 1970-01-01T00:00:00.000 in the date's own frame, shifted to UTC for
// an explicit offset.
int64_t UtcKey(int64_t days, int64_t msOfDay, int mode, int zoneHours, int zoneMinutes)
{
    int64_t key = days * kMsPerDay + msOfDay;
    if (mode == VaskDate::ZONE_OFFSET) {
        // 12:00 at offset +2:00 loses 120 minutes and becomes the key of 10:00 UTC. A date without
        // a zone is left alone and so ranks as if it were UTC.
        key -= (static_cast<int64_t>(zoneHours) * 60 + zoneMinutes) * 60000;
    }
    return key;
}

} // namespace

VaskDate::VaskDate()
    : m_year(1970), m_month(1), m_day(1), m_hour(0), m_minute(0), m_second(0), m_millisecond(0),
      m_zoneMode(ZONE_NONE), m_zoneHours(0), m_zoneMinutes(0)
{
}

bool VaskDate::IsLeapYear(int year)
{
    // 2000 is a leap year through the rule of 400, while 1900 is not.
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int VaskDate::DaysInMonth(int year, int month)
{
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) {
        // With 0 days, no day number can be valid for such a month.
        return 0;
    }
    return (month == 2 && IsLeapYear(year)) ? 29 : kDays[month - 1];
}

// Takes 64-bit values so that Add can pass an unchecked sum. The range test comes first, which
// makes the narrowing casts below lossless.
bool VaskDate::IsValidDate(int64_t year, int64_t month, int64_t day)
{
    if (year < 0 || year > kMaxYear || month < 1 || month > 12 || day < 1) {
        return false;
    }
    return day <= DaysInMonth(static_cast<int>(year), static_cast<int>(month));
}

bool VaskDate::IsValidZoneOffset(int hours, int minutes)
{
    if (hours < -23 || hours > 23 || minutes < -59 || minutes > 59) {
        return false;
    }
    // Hours and minutes must not have opposite signs: minus five and a half hours is -5 and -30.
    // Zero hours go with either sign of minutes, so 0 and -30 is valid.
    return !((hours > 0 && minutes < 0) || (hours < 0 && minutes > 0));
}

// Each change is checked against the other current fields, so the order of calls matters: on 31
// January, setting the month to 2 fails even if the day was to be changed next. Use the
// three-argument Set to change them together.
int VaskDate::Set(VaskDateField field, int value)
{
    switch (field) {
    case FIELD_YEAR:
        return Set(value, m_month, m_day);
    case FIELD_MONTH:
        return Set(m_year, value, m_day);
    case FIELD_DAY:
        return Set(m_year, m_month, value);
    case FIELD_HOUR:
        return Set(m_year, m_month, m_day, value, m_minute, m_second, m_millisecond);
    case FIELD_MINUTE:
        return Set(m_year, m_month, m_day, m_hour, value, m_second, m_millisecond);
    case FIELD_SECOND:
        return Set(m_year, m_month, m_day, m_hour, m_minute, value, m_millisecond);
    case FIELD_MILLISECOND:
        return Set(m_year, m_month, m_day, m_hour, m_minute, m_second, value);
    // The zone fields end here as well; they are set through SetZoneOffset.
    default:
        return VASK_ERR_INVALID;
    }
}

int VaskDate::Set(int year, int month, int day)
{
    return Set(year, month, day, m_hour, m_minute, m_second, m_millisecond);
}

int VaskDate::Set(int year, int month, int day, int hour, int minute)
{
    return Set(year, month, day, hour, minute, m_second, m_millisecond);
}

int VaskDate::Set(int year, int month, int day, int hour, int minute, int second)
{
    return Set(year, month, day, hour, minute, second, m_millisecond);
}

int VaskDate::Set(int year, int month, int day, int hour, int minute, int second, int millisecond)
{
    // Everything is checked before the first assignment, so the date is never half changed.
    if (!IsValidDate(year, month, day) || !IsValidTime(hour, minute, second, millisecond)) {
        return VASK_ERR_INVALID;
    }
    m_year = year;
    m_month = month;
    m_day = day;
    m_hour = hour;
    m_minute = minute;
    m_second = second;
    m_millisecond = millisecond;
    return VASK_OK;
}

int VaskDate::Get(VaskDateField field) const
{
    switch (field) {
    case FIELD_YEAR:
        return m_year;
    case FIELD_MONTH:
        return m_month;
    case FIELD_DAY:
        return m_day;
    case FIELD_HOUR:
        return m_hour;
    case FIELD_MINUTE:
        return m_minute;
    case FIELD_SECOND:
        return m_second;
    case FIELD_MILLISECOND:
        return m_millisecond;
    case FIELD_ZONE_HOURS:
        return m_zoneHours;
    case FIELD_ZONE_MINUTES:
        return m_zoneMinutes;
    default:
        // An unknown field cannot be told from a field whose value is 0.
        return 0;
    }
}

// Adds both amounts and carries in either direction. From 1970-01-01 00:00:00.000, adding -1 ms
// gives msOfDay -1, which becomes day number -1 and 86399999 ms: 1969-12-31 23:59:59.999.
int VaskDate::AddMilliseconds(int64_t days, int64_t milliseconds)
{
    int64_t dayNumber = DayNumber(m_year, m_month, m_day) + days;
    int64_t msOfDay = ((static_cast<int64_t>(m_hour) * 60 + m_minute) * 60 + m_second) * 1000 +
                      m_millisecond + milliseconds;
    // The carry must be taken before the next line reduces msOfDay to a single day.
    dayNumber += FloorDiv(msOfDay, kMsPerDay);
    msOfDay = FloorMod(msOfDay, kMsPerDay);
    // Checked on the day number, before any field is written, so the year stays within 0..9999.
    if (dayNumber < DayNumber(0, 1, 1) || dayNumber > DayNumber(kMaxYear, 12, 31)) {
        return VASK_ERR_INVALID;
    }
    int64_t year, month, day;
    CivilDate(dayNumber, &year, &month, &day);
    m_year = static_cast<int32_t>(year);
    m_month = static_cast<int32_t>(month);
    m_day = static_cast<int32_t>(day);
    // msOfDay is now 0..86399999, so plain division and remainder give valid time fields.
    m_millisecond = static_cast<int32_t>(msOfDay % 1000);
    m_second = static_cast<int32_t>(msOfDay / 1000 % 60);
    m_minute = static_cast<int32_t>(msOfDay / 60000 % 60);
    m_hour = static_cast<int32_t>(msOfDay / 3600000);
    return VASK_OK;
}

int VaskDate::Add(VaskDateField field, int amount)
{
    // Zero succeeds before the field is looked at, so it does so even for an unknown field or a
    // zone field without an offset.
    if (amount == 0) {
        return VASK_OK;
    }
    switch (field) {
    case FIELD_YEAR: {
        int64_t year = static_cast<int64_t>(m_year) + amount;
        // 29 February is refused when the target year is not a leap year; the day is not moved.
        if (!IsValidDate(year, m_month, m_day)) {
            return VASK_ERR_INVALID;
        }
        m_year = static_cast<int32_t>(year);
        return VASK_OK;
    }
    case FIELD_MONTH: {
        // Counts months from year 0 with January as 0. December 1999 plus 2 is 1999 * 12 + 11 + 2
        // = 24001, which gives year 2000 and month 2.
        int64_t months = static_cast<int64_t>(m_year) * 12 + (m_month - 1) + amount;
        int64_t year = FloorDiv(months, 12);
        int64_t month = FloorMod(months, 12) + 1;
        // The day is not clamped: 31 January plus one month is refused.
        if (!IsValidDate(year, month, m_day)) {
            return VASK_ERR_INVALID;
        }
        m_year = static_cast<int32_t>(year);
        m_month = static_cast<int32_t>(month);
        return VASK_OK;
    }
    case FIELD_DAY:
        return AddMilliseconds(amount, 0);
    case FIELD_HOUR:
        // Widened before multiplying, since an int amount of hours in milliseconds can exceed 32
        // bits.
        return AddMilliseconds(0, static_cast<int64_t>(amount) * 3600000);
    case FIELD_MINUTE:
        return AddMilliseconds(0, static_cast<int64_t>(amount) * 60000);
    case FIELD_SECOND:
        return AddMilliseconds(0, static_cast<int64_t>(amount) * 1000);
    case FIELD_MILLISECOND:
        return AddMilliseconds(0, amount);
    case FIELD_ZONE_HOURS:
    case FIELD_ZONE_MINUTES: {
        if (m_zoneMode != ZONE_OFFSET) {
            return VASK_ERR_INVALID;
        }
        // On the whole offset, so hours and minutes keep one sign.
        int64_t total = static_cast<int64_t>(m_zoneHours) * 60 + m_zoneMinutes +
                        static_cast<int64_t>(amount) * (field == FIELD_ZONE_HOURS ? 60 : 1);
        if (total < -kMaxZoneMinutes || total > kMaxZoneMinutes) {
            return VASK_ERR_INVALID;
        }
        // Division and remainder both take the sign of the total. Offset 1:30 minus 2 hours is 90
        // - 120 = -30 minutes, stored as 0 and -30. The clock time stays as it is, so the instant
        // the date stands for moves.
        m_zoneHours = static_cast<int32_t>(total / 60);
        m_zoneMinutes = static_cast<int32_t>(total % 60);
        return VASK_OK;
    }
    default:
        return VASK_ERR_INVALID;
    }
}

// Only relabels the date: the clock time is not shifted, unlike in ConvertTimeZone.
int VaskDate::SetTimeZoneMode(VaskTimeZoneMode mode)
{
    switch (mode) {
    case ZONE_NONE:
    case ZONE_UTC:
        m_zoneHours = 0;
        m_zoneMinutes = 0;
        m_zoneMode = mode;
        return VASK_OK;
    case ZONE_OFFSET:
        // Keeps the stored offset, which is zero when the mode was ZONE_NONE or ZONE_UTC.
        m_zoneMode = mode;
        return VASK_OK;
    default:
        return VASK_ERR_INVALID;
    }
}

int VaskDate::SetZoneOffset(int hours, int minutes)
{
    // SetTimeZoneMode(ZONE_OFFSET) has to come first, so that the other modes keep a zero offset.
    if (m_zoneMode != ZONE_OFFSET) {
        return VASK_ERR_STATE;
    }
    if (!IsValidZoneOffset(hours, minutes)) {
        return VASK_ERR_INVALID;
    }
    m_zoneHours = hours;
    m_zoneMinutes = minutes;
    return VASK_OK;
}

// Changes the mode and shifts the clock time to match. The given offset tells how the time of a
// date without a zone relates to UTC, so it is used only when the source or the target is
// ZONE_NONE.
int VaskDate::ConvertTimeZone(VaskTimeZoneMode target, int hours, int minutes)
{
    if (target < ZONE_NONE || target > ZONE_OFFSET) {
        return VASK_ERR_INVALID;
    }
    // Returns before the offset is checked, so going from one offset to another does not work
    // through this call: the present offset is kept.
    if (target == m_zoneMode) {
        return VASK_OK;
    }
    const bool usesGiven = m_zoneMode == ZONE_NONE || target == ZONE_NONE;
    if (usesGiven && !IsValidZoneOffset(hours, minutes)) {
        return VASK_ERR_INVALID;
    }
    // Only a validated offset is combined: an ignored one may be any int.
    const int given = usesGiven ? hours * 60 + minutes : 0;
    const int own = m_zoneHours * 60 + m_zoneMinutes;
    // The work is done on a copy, so *this stays unchanged if the shifted time leaves the
    // supported years.
    VaskDate copy = *this;
    int shift = 0; // minutes added to the time
    int newHours = 0;
    int newMinutes = 0;
    if (m_zoneMode == ZONE_NONE && target == ZONE_UTC) {
        // 12:00 with a given offset of +2:00 becomes 10:00 UTC.
        shift = -given;
    } else if (m_zoneMode == ZONE_NONE && target == ZONE_OFFSET) {
        newHours = hours;
        newMinutes = minutes;
    } else if (m_zoneMode == ZONE_UTC && target == ZONE_NONE) {
        shift = given;
    } else if (m_zoneMode == ZONE_UTC && target == ZONE_OFFSET) {
        // offset 0, time unchanged
    } else if (m_zoneMode == ZONE_OFFSET && target == ZONE_UTC) {
        shift = -own;
    } else if (m_zoneMode == ZONE_OFFSET && target == ZONE_NONE) {
        // Goes through UTC in one step: from own offset +1:00 to a given +3:00 the time moves by
        // 180 - 60 = 120 minutes.
        shift = given - own;
    } else {
        return VASK_ERR_INVALID;
    }
    if (copy.Add(FIELD_MINUTE, shift) != VASK_OK) {
        return VASK_ERR_INVALID;
    }
    copy.m_zoneMode = target;
    copy.m_zoneHours = newHours;
    copy.m_zoneMinutes = newMinutes;
    *this = copy;
    return VASK_OK;
}

// A result of 0 means the same instant, not the same fields: 12:00 at +2:00 equals 10:00 UTC.
int VaskDate::Compare(const VaskDate& a, const VaskDate& b)
{
    if (&a == &b) {
        return 0;
    }
    // A day number and millisecond keep a date whose UTC form would leave year 0..9999
    // comparable.
    int64_t ka = UtcKey(DayNumber(a.m_year, a.m_month, a.m_day),
                        ((static_cast<int64_t>(a.m_hour) * 60 + a.m_minute) * 60 + a.m_second) * 1000 +
                            a.m_millisecond,
                        a.m_zoneMode, a.m_zoneHours, a.m_zoneMinutes);
    int64_t kb = UtcKey(DayNumber(b.m_year, b.m_month, b.m_day),
                        ((static_cast<int64_t>(b.m_hour) * 60 + b.m_minute) * 60 + b.m_second) * 1000 +
                            b.m_millisecond,
                        b.m_zoneMode, b.m_zoneHours, b.m_zoneMinutes);
    return ka < kb ? -1 : (ka > kb ? 1 : 0);
}
