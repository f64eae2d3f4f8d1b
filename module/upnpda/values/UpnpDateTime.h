// Date and time values of UPnP arguments: date, time of day and zone, or one of the
// special words "NOT_IMPLEMENTED" and "NO_INFORMATION". Parsing checks the syntax only
// (digit groups of 1 to 8 digits); the range checks, which bound what the serialised forms
// hold, run in the copying and numeric constructors. UpnpDate, UpnpTime, UpnpDuration and
// UpnpTimeZone derive from it and keep its fields.
#ifndef UPNP_DATE_TIME_H
#define UPNP_DATE_TIME_H

#include <cstdint>

class UpnpDate;
class UpnpTime;

class UpnpDateTime
{
  public:
    enum { SERIALIZED_SIZE = 40 }; // Serialize() cuts its text to 39 characters

    UpnpDateTime(int year, int month, int day, int hour, int minute, int second, int millisecond, int tzHour,
                 int tzMinute);
    explicit UpnpDateTime(const char* text); // null: the initial content, invalid
    UpnpDateTime(const UpnpDateTime& other);
    UpnpDateTime(const UpnpDate& date, const UpnpTime& time);
    UpnpDateTime& operator=(const UpnpDateTime&) = default;
    virtual ~UpnpDateTime() {}

    // 0 or 7000 (the value then invalid with the fields parsed so far). The special words
    // set their flag and leave the value invalid with result 0; text after a complete zone
    // is ignored.
    virtual int Parse(const char* text);
    virtual bool IsNotImplemented() const { return m_notImplemented; }
    virtual bool HasNoInformation() const { return m_noInformation; }
    virtual bool IsValid() const { return m_valid; }
    virtual int GetYear() const { return m_year; }
    virtual int GetMonth() const { return m_month; }
    virtual int GetDay() const { return m_day; }
    virtual int GetHour() const { return m_hour; }
    virtual int GetMinute() const { return m_minute; }
    virtual int GetSecond() const { return m_second; }
    virtual int GetMillisecond() const { return m_millisecond; }
    virtual int GetTZHour() const { return m_tzHour; }     // carries the zone's sign
    virtual int GetTZMinute() const { return m_tzMinute; } // not negative
    // A new text (delete[]) of at most 39 characters; null when memory runs out.
    virtual char* Serialize() const;
    // Serialize() copied into buffer: 0; 7000 when it gives nothing; 7004 when cut (the
    // buffer then holds size - 1 characters; nothing is written for a size below 1).
    virtual int Serialize(char* buffer, int size) const;
    virtual void Print() const {}

  protected:
    UpnpDateTime(); // the initial content, valid

    virtual void init(); // 1970-01-01T00:00:00.000, zone 0:00, valid, no special flag
    virtual bool validate() const;
    virtual bool validateDate() const;
    // Minute, second 0-99, millisecond 0-999; hour 0-99 in mode 0, not negative in another
    // even mode, any in an odd mode.
    virtual bool validateTime(int mode) const;
    virtual bool validateTimeZone() const;
    virtual bool validateDuration() const;
    // Each reads from text, stores what it read, and puts the characters used in *used
    // (when given): 0 or 7000.
    virtual int parseDate(const char* text, int* used);
    // Mode bit 1 allows a sign, bit 2 the hours left out before a ':'.
    virtual int parseTime(const char* text, int* used, int mode);
    virtual int parseTimeZone(const char* text, int* used);
    virtual int parseDuration(const char* text, int* used);
    virtual int parseDateTime(const char* text, int* used);

    // "Z", or "%+03d:%02d", into zone (at least ZONE_SIZE bytes).
    enum { ZONE_SIZE = 32 };
    void formatZone(char* zone) const;
    // A new SERIALIZED_SIZE-byte text from the format, cut there; null without memory.
    static char* format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

    int32_t m_year;
    int32_t m_month;
    int32_t m_day;
    int32_t m_hour;
    int32_t m_minute;
    int32_t m_second;
    int32_t m_millisecond;
    int32_t m_tzHour;
    int32_t m_tzMinute;
    bool m_valid;
    bool m_notImplemented;
    bool m_noInformation;
};

#endif
