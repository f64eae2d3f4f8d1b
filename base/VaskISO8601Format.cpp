// Reading and writing of ISO 8601 dates. Every digit is checked with isdigit, so signs
// and spaces that strtol would accept are refused.
#include "VaskISO8601Format.h"

#include <cctype>
#include <cstdio>
#include <new>

#include "VaskStatus.h"

namespace
{

// Reads exactly n digits; false when one is missing.
bool Digits(const char* text, int n, int* value)
{
    // The loop stops at the first non-digit, and a terminating NUL counts as one, so text shorter
    // than n is not read past its end. On failure the output is left unwritten.
    int v = 0;
    for (int i = 0; i < n; ++i) {
        if (!isdigit(static_cast<unsigned char>(text[i]))) {
            return false;
        }
        v = v * 10 + (text[i] - '0');
    }
    *value = v;
    return true;
}

} // namespace

// Reached when no link is left: whatever text remains has been claimed by nobody, so anything but
// an empty rest fails the whole parse.
int VaskISO8601Format::Parser::Parse(const char* text, VaskDate&)
{
    return text[0] == '\0' ? VASK_OK : VASK_ERR_INVALID;
}

int VaskISO8601Format::Parser::Next(const char* text, VaskDate& date)
{
    if (m_next) {
        return m_next->Parse(text, date);
    }
    // The qualified name calls the base version directly. A plain Parse call would dispatch back
    // to the current link's own override instead of testing for the end of the text.
    return Parser::Parse(text, date);
}

int VaskISO8601Format::DateParser::Parse(const char* text, VaskDate& date)
{
    int year, month, day;
    // The order of the tests matters: a separator is read only after the digits before it were
    // found, so the short-circuit keeps short text such as "2024" from being read beyond its NUL.
    if (!Digits(text, 4, &year) || text[4] != '-' || !Digits(text + 5, 2, &month) || text[7] != '-' ||
        !Digits(text + 8, 2, &day)) {
        return VASK_ERR_INVALID;
    }
    if (date.Set(year, month, day) != VASK_OK) {
        return VASK_ERR_INVALID;
    }
    return Next(text + 10, date);
}

int VaskISO8601Format::TimeParser::Parse(const char* text, VaskDate& date)
{
    // An absent time is not an error: the untouched text goes to the next link, and "2024-05-01"
    // keeps the midnight that a new VaskDate starts with.
    if (text[0] != 'T') {
        return Next(text, date);
    }
    int hour, minute, second;
    if (!Digits(text + 1, 2, &hour) || text[3] != ':' || !Digits(text + 4, 2, &minute) || text[6] != ':' ||
        !Digits(text + 7, 2, &second)) {
        return VASK_ERR_INVALID;
    }
    if (date.Set(VaskDate::FIELD_HOUR, hour) != VASK_OK ||
        date.Set(VaskDate::FIELD_MINUTE, minute) != VASK_OK ||
        date.Set(VaskDate::FIELD_SECOND, second) != VASK_OK) {
        return VASK_ERR_INVALID;
    }
    return Next(text + 9, date);
}

int VaskISO8601Format::MSecParser::Parse(const char* text, VaskDate& date)
{
    if (text[0] != '.') {
        return Next(text, date);
    }
    int ms;
    // Exactly three digits are taken. ".5" fails here, while ".1234" sets 123 and leaves "4",
    // which no later link claims, so it is refused at the end of the chain.
    if (!Digits(text + 1, 3, &ms) || date.Set(VaskDate::FIELD_MILLISECOND, ms) != VASK_OK) {
        return VASK_ERR_INVALID;
    }
    return Next(text + 4, date);
}

int VaskISO8601Format::UTCParser::Parse(const char* text, VaskDate& date)
{
    if (text[0] != 'Z') {
        return Next(text, date);
    }
    date.SetTimeZoneMode(VaskDate::ZONE_UTC);
    return Next(text + 1, date);
}

int VaskISO8601Format::TimeZoneParser::Parse(const char* text, VaskDate& date)
{
    if (text[0] != '+' && text[0] != '-') {
        return Next(text, date);
    }
    int sign = text[0] == '-' ? -1 : 1;
    int hours, minutes;
    const char* p = text + 1;
    if (!Digits(p, 2, &hours)) {
        return VASK_ERR_INVALID;
    }
    p += 2;
    // The colon is optional, so "+05:30" and "+0530" both give 5 and 30.
    if (*p == ':') {
        ++p;
    }
    if (!Digits(p, 2, &minutes)) {
        return VASK_ERR_INVALID;
    }
    p += 2;
    // The mode has to be set first, because SetZoneOffset refuses a date that is not in
    // ZONE_OFFSET.
    date.SetTimeZoneMode(VaskDate::ZONE_OFFSET);
    // The sign is applied to both parts, since a valid offset needs hours and minutes of the same
    // sign: "-05:30" becomes -5 and -30.
    if (date.SetZoneOffset(sign * hours, sign * minutes) != VASK_OK) {
        return VASK_ERR_INVALID;
    }
    return Next(p, date);
}

VaskISO8601Format::VaskISO8601Format() {}

VaskISO8601Format::~VaskISO8601Format() {}

VaskDate* VaskISO8601Format::ISO8601Parse(const char* text, int* status)
{
    int ignored;
    // Pointing a null status at a local lets the code below write the result without further
    // checks.
    if (!status) {
        status = &ignored;
    }
    if (!text) {
        *status = VASK_ERR_INVALID;
        return nullptr;
    }
    VaskDate* date = new (std::nothrow) VaskDate();
    if (!date) {
        *status = VASK_ERR_NO_MEMORY;
        return nullptr;
    }
    // The links are built from last to first because each needs the address of its successor.
    // Reading then runs date, time, milliseconds, "Z", offset. They live on the stack, which is
    // enough because the chain is used only within this call.
    TimeZoneParser zone(nullptr);
    UTCParser utc(&zone);
    MSecParser msec(&utc);
    TimeParser time(&msec);
    DateParser chain(&time);
    // A link may fail after earlier ones have already filled in fields, so the half-set date is
    // deleted rather than returned.
    if (chain.Parse(text, *date) != VASK_OK) {
        delete date;
        *status = VASK_ERR_INVALID;
        return nullptr;
    }
    *status = VASK_OK;
    return date;
}

int VaskISO8601Format::ISO8601CalculateLength(VaskDate& date)
{
    // The sizes count the NUL: "YYYY-MM-DDThh:mm:ss.mmm" is 23 characters, giving 24; "Z" adds
    // one, and "+hh:mm" adds six, giving 30.
    switch (date.GetTimeZoneMode()) {
    case VaskDate::ZONE_NONE:
        return 24;
    case VaskDate::ZONE_UTC:
        return 25;
    case VaskDate::ZONE_OFFSET:
        return 30;
    default:
        return 1;
    }
}

int VaskISO8601Format::ISO8601Format(VaskDate& date, char* buffer, int size)
{
    const int mode = date.GetTimeZoneMode();
    if (!buffer || mode < VaskDate::ZONE_NONE || mode > VaskDate::ZONE_OFFSET ||
        size < ISO8601CalculateLength(date)) {
        return VASK_ERR_INVALID;
    }
    const int year = date.Get(VaskDate::FIELD_YEAR);
    const int month = date.Get(VaskDate::FIELD_MONTH);
    const int day = date.Get(VaskDate::FIELD_DAY);
    const int hour = date.Get(VaskDate::FIELD_HOUR);
    const int minute = date.Get(VaskDate::FIELD_MINUTE);
    const int second = date.Get(VaskDate::FIELD_SECOND);
    const int ms = date.Get(VaskDate::FIELD_MILLISECOND);
    int n;
    if (mode == VaskDate::ZONE_NONE) {
        n = snprintf(buffer, size, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", year, month, day, hour, minute,
                     second, ms);
    } else if (mode == VaskDate::ZONE_UTC) {
        n = snprintf(buffer, size, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", year, month, day, hour, minute,
                     second, ms);
    } else {
        // The sign belongs to the offset as a whole: -00:30 keeps its minus.
        int total = date.Get(VaskDate::FIELD_ZONE_HOURS) * 60 + date.Get(VaskDate::FIELD_ZONE_MINUTES);
        // Sign and magnitude are split before dividing so that neither printed part carries its
        // own minus. Hours -5 and minutes -30 total -330, which prints as '-', 330 / 60 = 5 and
        // 330 % 60 = 30, so "-05:30".
        char sign = total < 0 ? '-' : '+';
        if (total < 0) {
            total = -total;
        }
        n = snprintf(buffer, size, "%04d-%02d-%02dT%02d:%02d:%02d.%03d%c%02d:%02d", year, month, day, hour,
                     minute, second, ms, sign, total / 60, total % 60);
    }
    // snprintf returns the length the full text would need, so n >= size means it was cut off. The
    // buffer is emptied so that no truncated date is left behind.
    if (n < 0 || n >= size) {
        buffer[0] = '\0';
        return VASK_ERR_CREATE;
    }
    return VASK_OK;
}

VaskDate* VaskISO8601Format::Parse(const char* text, int* status)
{
    int ignored;
    if (!status) {
        status = &ignored;
    }
    VaskDate* date = ISO8601Parse(text, status);
    // Without the convert flag the date keeps the zone found in the text. If the conversion fails,
    // the date is deleted here, so the caller owns a date only when the result is not null.
    if (date && m_convert &&
        date->ConvertTimeZone(static_cast<VaskDate::VaskTimeZoneMode>(m_zoneMode), m_zoneHours,
                              m_zoneMinutes) != VASK_OK) {
        delete date;
        *status = VASK_ERR_INVALID;
        return nullptr;
    }
    return date;
}

int VaskISO8601Format::Format(VaskDate& date, char* buffer, int size)
{
    // Conversion changes the date it is called on, so it works on a copy and the caller's date
    // stays as it was despite the non-const reference.
    VaskDate copy = date;
    if (m_convert && copy.ConvertTimeZone(static_cast<VaskDate::VaskTimeZoneMode>(m_zoneMode), m_zoneHours,
                                          m_zoneMinutes) != VASK_OK) {
        return VASK_ERR_INVALID;
    }
    return ISO8601Format(copy, buffer, size);
}

int VaskISO8601Format::CalculateLength(VaskDate& date)
{
    // The size depends on the zone mode after conversion: a date without a zone needs 24, but 25
    // once converted to UTC. Measuring a converted copy keeps the result in step with what Format
    // writes.
    if (m_convert) {
        VaskDate copy = date;
        copy.ConvertTimeZone(static_cast<VaskDate::VaskTimeZoneMode>(m_zoneMode), m_zoneHours, m_zoneMinutes);
        return ISO8601CalculateLength(copy);
    }
    return ISO8601CalculateLength(date);
}
