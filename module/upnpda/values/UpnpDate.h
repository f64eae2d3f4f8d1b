// A date argument: year, month and day, written "%04d-%02d-%02d".
#ifndef UPNP_DATE_H
#define UPNP_DATE_H

#include "UpnpDateTime.h"

class UpnpDate : public UpnpDateTime
{
  public:
    explicit UpnpDate(const char* text); // null: the initial content, invalid
    // The date fields; valid when the other is and the date is in range.
    explicit UpnpDate(const UpnpDateTime& other);
    UpnpDate(const UpnpDate& other);
    UpnpDate& operator=(const UpnpDate&) = default;
    ~UpnpDate() override {}

    int Parse(const char* text) override;
    using UpnpDateTime::Serialize;
    char* Serialize() const override;
};

#endif
