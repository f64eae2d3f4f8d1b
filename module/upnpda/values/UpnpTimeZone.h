// A time-zone argument: "Z", "+HH:MM" or "+HHMM", written "Z" or "%+03d:%02d". The sign
// lives in the hours, so "-00:30" is written "+00:30".
#ifndef UPNP_TIME_ZONE_H
#define UPNP_TIME_ZONE_H

#include "UpnpDateTime.h"

class UpnpTimeZone : public UpnpDateTime
{
  public:
    explicit UpnpTimeZone(const char* text); // null: the initial content, invalid
    // The zone fields; valid when the other is and the zone is in range.
    explicit UpnpTimeZone(const UpnpDateTime& other);
    UpnpTimeZone(const UpnpTimeZone& other);
    UpnpTimeZone& operator=(const UpnpTimeZone&) = default;
    ~UpnpTimeZone() override {}

    int Parse(const char* text) override;
    using UpnpDateTime::Serialize;
    char* Serialize() const override;
};

#endif
