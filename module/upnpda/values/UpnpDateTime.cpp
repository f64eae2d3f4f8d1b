// UpnpDateTime: the syntax-only parse steps shared by the date family, the range checks
// and the bounded serialisation.
#include "UpnpDateTime.h"

#include <cstdarg>
#include <cstring>
#include <memory>
#include <new>

#include "PplConsole.h"
#include "PplString.h"
#include "UpnpDate.h"
#include "UpnpStatus.h"
#include "UpnpTime.h"

namespace
{
// Parses, checks and prints date-time values, with the steps kept separate so that the date and
// time classes can combine them. Each parse step writes directly into the fields and reports
// through used how far it got, which lets parseDateTime chain date, time and zone over one text.
// Parsing judges syntax, while the validate functions judge ranges and are used when an object is
// built from numbers or from other objects. Two reserved words set a flag instead of fields, and
// Serialize prints them back.
const char kNotImplemented[] = "NOT_IMPLEMENTED";
const char kNoInformation[] = "NO_INFORMATION";

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A group of 1 to 8 digits at text + *pos (at most max digits); advances *pos past it.
bool readGroup(const char* text, int* pos, int* value, int max = 8)
{
    // Eight digits and the terminator fill this array, and 99999999 fits 32 bits. A ninth digit is
    // left unread, so a caller that expects a separator there fails.
    char digits[9];
    int n = 0;
    while (n < max && isDigit(text[*pos + n])) {
        digits[n] = text[*pos + n];
        ++n;
    }
    if (n == 0) {
        return false;
    }
    digits[n] = '\0';
    int32_t v = 0;
    if (PplStrToInt32(digits, &v) != PPL_STATUS_OK) {
        return false;
    }
    *value = v;
    *pos += n;
    return true;
}

// Stores the stop position when the caller wants it and passes the status through, so each exit of
// a parse step can be a single return.
int finish(int* used, int pos, int rc)
{
    if (used != nullptr) {
        *used = pos;
    }
    return rc;
}
} // namespace

UpnpDateTime::UpnpDateTime()
{
    UpnpDateTime::init();
}

UpnpDateTime::UpnpDateTime(int year, int month, int day, int hour, int minute, int second, int millisecond,
                           int tzHour, int tzMinute)
    : UpnpDateTime()
{
    m_year = year;
    m_month = month;
    m_day = day;
    m_hour = hour;
    m_minute = minute;
    m_second = second;
    m_millisecond = millisecond;
    m_tzHour = tzHour;
    m_tzMinute = tzMinute;
    m_valid = validate();
}

UpnpDateTime::UpnpDateTime(const char* text) : UpnpDateTime()
{
    if (text == nullptr) {
        m_valid = false;
        return;
    }
    // Within this constructor the call reaches this class's Parse, not an override, which is why
    // UpnpDate calls its own.
    Parse(text);
}

UpnpDateTime::UpnpDateTime(const UpnpDateTime& other) : UpnpDateTime()
{
    m_year = other.GetYear();
    m_month = other.GetMonth();
    m_day = other.GetDay();
    m_hour = other.GetHour();
    m_minute = other.GetMinute();
    m_second = other.GetSecond();
    m_millisecond = other.GetMillisecond();
    m_tzHour = other.GetTZHour();
    m_tzMinute = other.GetTZMinute();
    m_notImplemented = other.IsNotImplemented();
    m_noInformation = other.HasNoInformation();
    // Validity is worked out again rather than just copied: a source whose fields parsed but lie
    // out of range gives an invalid copy.
    m_valid = other.IsValid() && validate();
}

UpnpDateTime::UpnpDateTime(const UpnpDate& date, const UpnpTime& time) : UpnpDateTime()
{
    m_year = date.GetYear();
    m_month = date.GetMonth();
    m_day = date.GetDay();
    m_hour = time.GetHour();
    m_minute = time.GetMinute();
    m_second = time.GetSecond();
    m_millisecond = time.GetMillisecond();
    m_tzHour = time.GetTZHour();
    m_tzMinute = time.GetTZMinute();
    // Both parts must be valid by themselves, and the combined fields must also pass the range
    // checks.
    m_valid = date.IsValid() && time.IsValid() && validate();
}

// The starting value is 1970-01-01T00:00:00.000 in zone Z and counts as valid, so constructors and
// parsers that fail must clear m_valid themselves.
void UpnpDateTime::init()
{
    m_year = 1970;
    m_month = 1;
    m_day = 1;
    m_hour = 0;
    m_minute = 0;
    m_second = 0;
    m_millisecond = 0;
    m_tzHour = 0;
    m_tzMinute = 0;
    m_valid = true;
    m_notImplemented = false;
    m_noInformation = false;
}

bool UpnpDateTime::validateDate() const
{
    // The limits follow the printed widths of four and two digits, not the calendar: month 0 and
    // day 99 both pass.
    return m_year >= 0 && m_year <= 9999 && m_month >= 0 && m_month <= 99 && m_day >= 0 && m_day <= 99;
}

bool UpnpDateTime::validateTime(int mode) const
{
    // Minutes, seconds and milliseconds are limited in every mode; the mode affects the hour
    // alone. Mode 0 wants 0 to 99, an odd mode takes an hour of either sign, and another even mode
    // takes any hour from 0 up.
    if (m_minute < 0 || m_minute > 99 || m_second < 0 || m_second > 99 || m_millisecond < 0 ||
        m_millisecond > 999) {
        return false;
    }
    if (mode == 0) {
        return m_hour >= 0 && m_hour <= 99;
    }
    if (mode % 2 == 0) {
        return m_hour >= 0;
    }
    return true;
}

bool UpnpDateTime::validateTimeZone() const
{
    // The sign of the offset is carried by the hours, so the minutes are never negative here.
    return m_tzHour >= -99 && m_tzHour <= 99 && m_tzMinute >= 0 && m_tzMinute <= 99;
}

bool UpnpDateTime::validateDuration() const
{
    // Mode 1 is odd, so a duration may have negative hours or more than 99 of them.
    return validateTime(1);
}

bool UpnpDateTime::validate() const
{
    return validateDate() && validateTime(0) && validateTimeZone();
}

int UpnpDateTime::parseDate(const char* text, int* used)
{
    if (text == nullptr) {
        return finish(used, 0, UPNP_ERR_INVALID);
    }
    int pos = 0;
    // Groups go straight into the fields, so a failure further on leaves the earlier ones changed;
    // the caller has to mark the object invalid. A complete "2024-05-17" ends with pos at 10.
    if (!readGroup(text, &pos, &m_year)) {
        return finish(used, pos, UPNP_ERR_INVALID);
    }
    if (text[pos] != '-') {
        return finish(used, pos, UPNP_ERR_INVALID);
    }
    ++pos;
    if (!readGroup(text, &pos, &m_month)) {
        return finish(used, pos, UPNP_ERR_INVALID);
    }
    if (text[pos] != '-') {
        return finish(used, pos, UPNP_ERR_INVALID);
    }
    ++pos;
    if (!readGroup(text, &pos, &m_day)) {
        return finish(used, pos, UPNP_ERR_INVALID);
    }
    return finish(used, pos, UPNP_OK);
}

int UpnpDateTime::parseTime(const char* text, int* used, int mode)
{
    if (text == nullptr) {
        return finish(used, 0, UPNP_ERR_INVALID);
    }
    int pos = 0;
    bool negative = false;
    // Bit 1 of the mode allows a leading sign and bit 2 allows the hours to be left out, so with
    // mode 3 ":05:30" reads as 0 hours, 5 minutes and 30 seconds.
    if ((mode & 1) != 0 && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        ++pos;
    }
    if (text[pos] == '\0') {
        return finish(used, pos, UPNP_ERR_INVALID);
    }
    int hour = 0;
    if (!((mode & 2) != 0 && text[pos] == ':')) {
        if (!readGroup(text, &pos, &hour)) {
            return finish(used, pos, UPNP_ERR_INVALID);
        }
    }
    // The sign goes to the hours while minutes and seconds stay positive: "-1:30:00" is stored as
    // -1, 30 and 0.
    m_hour = negative ? -hour : hour;
    if (text[pos] != ':') {
        return finish(used, pos, UPNP_ERR_INVALID);
    }
    ++pos;
    if (!readGroup(text, &pos, &m_minute)) {
        return finish(used, pos, UPNP_ERR_INVALID);
    }
    if (text[pos] != ':') {
        return finish(used, pos, UPNP_ERR_INVALID);
    }
    ++pos;
    if (!readGroup(text, &pos, &m_second)) {
        return finish(used, pos, UPNP_ERR_INVALID);
    }
    // The fraction is optional. Without it m_millisecond keeps its earlier value, so callers run
    // init first.
    if (text[pos] == '.') {
        ++pos;
        // The digits are a whole number of milliseconds: ".5" is 5 ms.
        if (!readGroup(text, &pos, &m_millisecond)) {
            return finish(used, pos, UPNP_ERR_INVALID);
        }
    }
    return finish(used, pos, UPNP_OK);
}

int UpnpDateTime::parseDuration(const char* text, int* used)
{
    int pos = 0;
    int rc = parseTime(text, &pos, 3);
    // Unlike parseTime, a failed duration reports 0 characters used instead of the place where it
    // stopped.
    return finish(used, rc == UPNP_OK ? pos : 0, rc);
}

int UpnpDateTime::parseTimeZone(const char* text, int* used)
{
    if (text == nullptr) {
        return finish(used, 0, UPNP_ERR_INVALID);
    }
    // A missing zone is accepted and stored as offset zero, the same as "Z", but uses no
    // characters.
    if (text[0] == '\0') {
        m_tzHour = 0;
        m_tzMinute = 0;
        return finish(used, 0, UPNP_OK);
    }
    if (text[0] == 'Z') {
        m_tzHour = 0;
        m_tzMinute = 0;
        return finish(used, 1, UPNP_OK);
    }
    if (text[0] != '+' && text[0] != '-') {
        return finish(used, 0, UPNP_ERR_INVALID);
    }
    bool negative = text[0] == '-';
    if (text[1] == '\0') {
        return finish(used, 1, UPNP_ERR_INVALID);
    }
    // The next two characters (one when the text ends) are the hours.
    int pos = 1;
    // The character at index 1 is known to exist, so looking at index 2 stays within the text or
    // on its terminator.
    int width = text[2] == '\0' ? 1 : 2;
    // Each character of that width must be a digit, so "+5:30" is refused at the colon.
    for (int i = 0; i < width; ++i) {
        if (!isDigit(text[pos + i])) {
            return finish(used, pos, UPNP_ERR_INVALID);
        }
    }
    int hours = 0;
    // The width keeps the group from running into compact minutes: "+0530" yields 5 and leaves
    // "30". The digits were just checked, so the result is not tested.
    readGroup(text, &pos, &hours, width);
    // As with the time, the hours alone carry the sign: "-05:30" becomes -5 and 30.
    m_tzHour = negative ? -hours : hours;
    size_t remaining = strlen(text + pos);
    if (remaining == 2) { // the compact form +HHMM
        if (!readGroup(text, &pos, &m_tzMinute, 2)) {
            return finish(used, pos, UPNP_ERR_INVALID);
        }
        return finish(used, pos, UPNP_OK);
    }
    if (remaining >= 3) { // +HH:MM
        if (text[pos] != ':') {
            return finish(used, pos, UPNP_ERR_INVALID);
        }
        ++pos;
        if (!readGroup(text, &pos, &m_tzMinute)) {
            return finish(used, pos, UPNP_ERR_INVALID);
        }
        return finish(used, pos, UPNP_OK);
    }
    // Hours without minutes, as in "+05", end up here and are refused.
    return finish(used, pos, UPNP_ERR_INVALID);
}

int UpnpDateTime::parseDateTime(const char* text, int* used)
{
    int pos = 0;
    int rc = parseDate(text, &pos);
    if (rc != UPNP_OK) {
        return finish(used, pos, rc);
    }
    if (text[pos] != 'T') {
        return finish(used, pos, UPNP_ERR_INVALID);
    }
    ++pos;
    if (text[pos] == '\0') {
        return finish(used, pos, UPNP_ERR_INVALID);
    }
    int n = 0;
    // Mode 0 demands hours and takes no sign. The step counts from its own start, so n is added to
    // pos: in "2024-05-17T08:30:00Z" the date and "T" take 11, the time 8 and the zone 1.
    rc = parseTime(text + pos, &n, 0);
    pos += n;
    if (rc != UPNP_OK) {
        return finish(used, pos, rc);
    }
    n = 0;
    rc = parseTimeZone(text + pos, &n);
    pos += n;
    return finish(used, pos, rc);
}

int UpnpDateTime::Parse(const char* text)
{
    // Resetting first keeps fields and flags of an earlier parse from showing through where the
    // new text leaves something out, such as the milliseconds.
    init();
    if (text == nullptr) {
        m_valid = false;
        return UPNP_ERR_INVALID;
    }
    // A reserved word is a successful parse of a value that is not valid, so a return of 0 does
    // not imply IsValid; the flags tell the cases apart.
    if (strcmp(text, kNotImplemented) == 0) {
        m_notImplemented = true;
        m_valid = false;
        return UPNP_OK;
    }
    if (strcmp(text, kNoInformation) == 0) {
        m_noInformation = true;
        m_valid = false;
        return UPNP_OK;
    }
    int rc = parseDateTime(text, nullptr);
    m_valid = rc == UPNP_OK;
    return rc;
}

void UpnpDateTime::formatZone(char* zone) const
{
    // A zero offset is written as "Z"; otherwise the width of 3 includes the sign, so -5 and 30
    // give "-05:30". The caller's buffer must hold ZONE_SIZE characters.
    if (m_tzHour == 0 && m_tzMinute == 0) {
        strcpy(zone, "Z");
    } else {
        PplSnPrintf(zone, ZONE_SIZE, "%+03d:%02d", m_tzHour, m_tzMinute);
    }
}

char* UpnpDateTime::format(const char* fmt, ...)
{
    // Each result is a new array that the caller releases with delete[]; null means that memory
    // ran out.
    char* text = new (std::nothrow) char[SERIALIZED_SIZE];
    if (text == nullptr) {
        return nullptr;
    }
    va_list args;
    va_start(args, fmt);
    int n = PplVsnPrintf(text, SERIALIZED_SIZE, fmt, args);
    va_end(args);
    // After a formatting error the content cannot be relied on, so an empty string is returned.
    if (n < 0) {
        text[0] = '\0';
    }
    text[SERIALIZED_SIZE - 1] = '\0';
    return text;
}

char* UpnpDateTime::Serialize() const
{
    // The flags come before the fields, which hold just the initial values after a reserved word
    // was parsed.
    if (m_notImplemented) {
        return format("%s", kNotImplemented);
    }
    if (m_noInformation) {
        return format("%s", kNoInformation);
    }
    char zone[ZONE_SIZE];
    formatZone(zone);
    // The milliseconds are always printed with three digits, so 5 ms at 08:30 gives
    // "2024-05-17T08:30:00.005Z". The validity flag is not consulted.
    return format("%04d-%02d-%02dT%02d:%02d:%02d.%03d%s", m_year, m_month, m_day, m_hour, m_minute, m_second,
                  m_millisecond, zone);
}

int UpnpDateTime::Serialize(char* buffer, int size) const
{
    if (buffer == nullptr) {
        return UPNP_ERR_INVALID;
    }
    // The call is virtual, so a derived class gets its own text form from this buffer version, and
    // the smart pointer frees the temporary on each return.
    std::unique_ptr<char[]> text(Serialize());
    if (text == nullptr) {
        return UPNP_ERR_INVALID;
    }
    if (size <= 0) {
        return UPNP_ERR_TRUNCATED;
    }
    size_t length = strlen(text.get());
    // The size must exceed the length to leave room for the terminator. With size 5, "2024-05-17"
    // is cut to "2024" and reported as truncated.
    if (length >= static_cast<size_t>(size)) {
        memcpy(buffer, text.get(), size - 1);
        buffer[size - 1] = '\0';
        return UPNP_ERR_TRUNCATED;
    }
    memcpy(buffer, text.get(), length + 1);
    return UPNP_OK;
}
