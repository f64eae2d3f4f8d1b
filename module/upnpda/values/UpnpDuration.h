// A duration argument: signed hours (any number), minutes, seconds and milliseconds,
// written "%02d:%02d:%02d.%03d". The hours may be left out before the first ':'.
#ifndef UPNP_DURATION_H
#define UPNP_DURATION_H

#include "UpnpDateTime.h"

class UpnpDuration : public UpnpDateTime
{
  public:
    explicit UpnpDuration(const char* text); // null: the initial content, invalid
    // Hour to millisecond; valid when the other is and the duration is in range.
    explicit UpnpDuration(const UpnpDateTime& other);
    UpnpDuration(const UpnpDuration& other);
    UpnpDuration& operator=(const UpnpDuration&) = default;
    ~UpnpDuration() override {}

    int Parse(const char* text) override;
    using UpnpDateTime::Serialize;
    char* Serialize() const override;
};

#endif
