// A time-of-day argument with zone, written "%02d:%02d:%02d.%03d" and the zone text.
#ifndef UPNP_TIME_H
#define UPNP_TIME_H

#include "UpnpDateTime.h"

class UpnpTimeZone;

class UpnpTime : public UpnpDateTime
{
  public:
    explicit UpnpTime(const char* text); // null: the initial content, invalid
    // Hour to zone minutes; valid when the other is and the time is in range.
    explicit UpnpTime(const UpnpDateTime& other);
    UpnpTime(const UpnpTime& other);
    UpnpTime(int hour, int minute, int second, int millisecond, const UpnpTimeZone& zone);
    UpnpTime& operator=(const UpnpTime&) = default;
    ~UpnpTime() override {}

    int Parse(const char* text) override;
    using UpnpDateTime::Serialize;
    char* Serialize() const override;
};

#endif
