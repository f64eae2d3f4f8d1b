// Fuzz target: date, time, duration and time-zone arguments. Every class parses the text,
// then writes it both ways; the new text is at most 39 characters and a write into a small
// buffer stays inside it and terminated. Values copied through the range-checking
// constructors are written too.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <memory>
#include <string>

#include "UpnpDate.h"
#include "UpnpDateTime.h"
#include "UpnpDuration.h"
#include "UpnpStatus.h"
#include "UpnpTime.h"
#include "UpnpTimeZone.h"

namespace
{
void check(const UpnpDateTime& value, size_t cut)
{
    std::unique_ptr<char[]> text(value.Serialize());
    if (text == nullptr || strlen(text.get()) > 39) {
        abort();
    }
    char buffer[65];
    memset(buffer, '#', sizeof buffer);
    int rc = value.Serialize(buffer, static_cast<int>(cut));
    if (buffer[cut] != '#') {
        abort();
    }
    if (cut > 0) {
        size_t n = strnlen(buffer, cut);
        if (n >= cut || strncmp(buffer, text.get(), n) != 0) {
            abort();
        }
        if ((rc == UPNP_OK) != (strlen(text.get()) < cut)) {
            abort();
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 512) {
        return 0;
    }
    size_t cut = data[0] % 64;
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    const char* t = text.c_str();

    UpnpDateTime dateTime(t);
    UpnpDate date(t);
    UpnpTime time(t);
    UpnpDuration duration(t);
    UpnpTimeZone zone(t);
    check(dateTime, cut);
    check(date, cut);
    check(time, cut);
    check(duration, cut);
    check(zone, cut);

    check(UpnpDateTime(dateTime), cut);
    check(UpnpDateTime(date, time), cut);
    check(UpnpDate(dateTime), cut);
    check(UpnpTime(dateTime), cut);
    check(UpnpTime(time.GetHour(), time.GetMinute(), time.GetSecond(), time.GetMillisecond(), zone), cut);
    check(UpnpDuration(duration), cut);
    check(UpnpTimeZone(time), cut);
    return 0;
}
