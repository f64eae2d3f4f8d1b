// UpnpTime: the time parse step, then the zone.
#include "UpnpTime.h"

#include "UpnpStatus.h"
#include "UpnpTimeZone.h"

// Reads, checks and writes a time of day with its zone, on the fields and parse steps of
// UpnpDateTime. Each constructor settles m_valid: from the result of Parse, or from a range check
// made after the fields are stored, since validateTime works on the members.
UpnpTime::UpnpTime(const char* text) : UpnpDateTime()
{
    if (text == nullptr) {
        m_valid = false;
        return;
    }
    UpnpTime::Parse(text);
}

UpnpTime::UpnpTime(const UpnpDateTime& other) : UpnpDateTime()
{
    m_hour = other.GetHour();
    m_minute = other.GetMinute();
    m_second = other.GetSecond();
    m_millisecond = other.GetMillisecond();
    m_tzHour = other.GetTZHour();
    m_tzMinute = other.GetTZMinute();
    m_valid = other.IsValid() && validateTime(0);
}

UpnpTime::UpnpTime(const UpnpTime& other) : UpnpTime(static_cast<const UpnpDateTime&>(other)) {}

UpnpTime::UpnpTime(int hour, int minute, int second, int millisecond, const UpnpTimeZone& zone)
    : UpnpDateTime()
{
    m_hour = hour;
    m_minute = minute;
    m_second = second;
    m_millisecond = millisecond;
    m_tzHour = zone.GetTZHour();
    m_tzMinute = zone.GetTZMinute();
    m_valid = zone.IsValid() && validateTime(0);
}

int UpnpTime::Parse(const char* text)
{
    init();
    int used = 0;
    int rc = parseTime(text, &used, 0);
    if (rc == UPNP_OK) {
        // used is where the time part ended, so the zone is read from there; a failed time skips
        // this step.
        rc = parseTimeZone(text + used, nullptr);
    }
    m_valid = rc == UPNP_OK;
    return rc;
}

char* UpnpTime::Serialize() const
{
    char zone[ZONE_SIZE];
    formatZone(zone);
    return format("%02d:%02d:%02d.%03d%s", m_hour, m_minute, m_second, m_millisecond, zone);
}
