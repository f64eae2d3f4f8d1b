// UpnpDuration: the signed time parse step over the whole text.
#include "UpnpDuration.h"

#include "UpnpStatus.h"

// Turns a duration text into the inherited hour to millisecond fields and back. A parsed text is
// judged by its syntax alone, while a value taken from another object must also pass
// validateDuration(), so copying can turn an out-of-range parsed value invalid.
UpnpDuration::UpnpDuration(const char* text) : UpnpDateTime()
{
    if (text == nullptr) {
        m_valid = false;
        return;
    }
    UpnpDuration::Parse(text);
}

UpnpDuration::UpnpDuration(const UpnpDateTime& other) : UpnpDateTime()
{
    m_hour = other.GetHour();
    m_minute = other.GetMinute();
    m_second = other.GetSecond();
    m_millisecond = other.GetMillisecond();
    m_valid = other.IsValid() && validateDuration();
}

UpnpDuration::UpnpDuration(const UpnpDuration& other) : UpnpDuration(static_cast<const UpnpDateTime&>(other))
{
}

int UpnpDuration::Parse(const char* text)
{
    init();
    int used = 0;
    int rc = parseDuration(text, &used);
    // Characters left after the duration fail the whole text, although the fields keep what was
    // read.
    if (rc == UPNP_OK && text[used] != '\0') {
        rc = UPNP_ERR_INVALID;
    }
    m_valid = rc == UPNP_OK;
    return rc;
}

char* UpnpDuration::Serialize() const
{
    return format("%02d:%02d:%02d.%03d", m_hour, m_minute, m_second, m_millisecond);
}
