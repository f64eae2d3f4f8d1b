// UpnpDate: the date parse step over the whole text.
#include "UpnpDate.h"

#include "UpnpStatus.h"

// Narrows the date-time class to year, month and day, reusing its date parser and formatter while
// the time fields keep their initial values. Parse judges syntax alone; construction from another
// object also checks the ranges.
UpnpDate::UpnpDate(const char* text) : UpnpDateTime()
{
    if (text == nullptr) {
        m_valid = false;
        return;
    }
    UpnpDate::Parse(text);
}

UpnpDate::UpnpDate(const UpnpDateTime& other) : UpnpDateTime()
{
    m_year = other.GetYear();
    m_month = other.GetMonth();
    m_day = other.GetDay();
    m_valid = other.IsValid() && validateDate();
}

UpnpDate::UpnpDate(const UpnpDate& other) : UpnpDate(static_cast<const UpnpDateTime&>(other)) {}

int UpnpDate::Parse(const char* text)
{
    init();
    int used = 0;
    int rc = parseDate(text, &used);
    // The status is tested first because null text fails in parseDate and must not be indexed.
    // Anything after the day, as in "2024-05-17T", makes the date invalid.
    if (rc == UPNP_OK && text[used] != '\0') {
        rc = UPNP_ERR_INVALID;
    }
    m_valid = rc == UPNP_OK;
    return rc;
}

char* UpnpDate::Serialize() const
{
    return format("%04d-%02d-%02d", m_year, m_month, m_day);
}
