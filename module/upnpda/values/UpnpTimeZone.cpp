// UpnpTimeZone: the zone parse step over the whole text.
#include "UpnpTimeZone.h"

#include "UpnpStatus.h"

// Reads, checks and writes a zone alone, using the zone fields of UpnpDateTime and leaving its
// date and time as the base set them.
UpnpTimeZone::UpnpTimeZone(const char* text) : UpnpDateTime()
{
    if (text == nullptr) {
        m_valid = false;
        return;
    }
    UpnpTimeZone::Parse(text);
}

UpnpTimeZone::UpnpTimeZone(const UpnpDateTime& other) : UpnpDateTime()
{
    m_tzHour = other.GetTZHour();
    m_tzMinute = other.GetTZMinute();
    m_valid = other.IsValid() && validateTimeZone();
}

UpnpTimeZone::UpnpTimeZone(const UpnpTimeZone& other) : UpnpTimeZone(static_cast<const UpnpDateTime&>(other))
{
}

int UpnpTimeZone::Parse(const char* text)
{
    init();
    int used = 0;
    int rc = parseTimeZone(text, &used);
    // parseTimeZone may stop before the end, so leftover text is refused here: +01:00x stops at
    // index 6 and fails.
    if (rc == UPNP_OK && text[used] != '\0') {
        rc = UPNP_ERR_INVALID;
    }
    m_valid = rc == UPNP_OK;
    return rc;
}

char* UpnpTimeZone::Serialize() const
{
    char zone[ZONE_SIZE];
    formatZone(zone);
    return format("%s", zone);
}
