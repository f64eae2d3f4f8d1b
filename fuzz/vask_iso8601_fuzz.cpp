// Fuzzes the ISO 8601 reader: an accepted text is written and read again to the same
// date, and arithmetic and zone conversion on it keep a writable, readable date.
#include <fuzzer/FuzzedDataProvider.h>
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "VaskISO8601Format.h"

namespace
{

void Check(bool condition)
{
    if (!condition) {
        abort();
    }
}

// Writes the date and reads it back; the two must agree field by field.
void RoundTrip(VaskDate& date)
{
    char text[32];
    int length = VaskISO8601Format::ISO8601CalculateLength(date);
    // The length includes the terminator, so the text has 23 to 29 characters and fits the 32-byte
    // buffer.
    Check(length >= 24 && length <= 30);
    // One byte too few must be refused. The exact size is tried afterwards, so the text read back
    // below comes from the successful write.
    Check(VaskISO8601Format::ISO8601Format(date, text, length - 1) != 0);
    Check(VaskISO8601Format::ISO8601Format(date, text, length) == 0);
    Check(static_cast<int>(strlen(text)) == length - 1);
    int status = -1;
    VaskDate* again = VaskISO8601Format::ISO8601Parse(text, &status);
    Check(again && status == 0);
    Check(again->GetTimeZoneMode() == date.GetTimeZoneMode());
    // Walks the enumerators by number, so the fields from year to zone minutes must stay
    // contiguous for the casts to be valid.
    for (int f = VaskDate::FIELD_YEAR; f <= VaskDate::FIELD_ZONE_MINUTES; ++f) {
        VaskDate::VaskDateField field = static_cast<VaskDate::VaskDateField>(f);
        Check(again->Get(field) == date.Get(field));
    }
    Check(VaskDate::Compare(date, *again) == 0);
    delete again;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    const int field = input.ConsumeIntegralInRange<int>(0, 9);
    const int amount = input.ConsumeIntegral<int>();
    const int target = input.ConsumeIntegralInRange<int>(0, 3);
    // Mostly near the valid range, sometimes any int (an ignored offset may be anything).
    const bool anyOffset = input.ConsumeBool();
    const int zoneHours =
        anyOffset ? input.ConsumeIntegral<int>() : input.ConsumeIntegralInRange<int>(-25, 25);
    const int zoneMinutes =
        anyOffset ? input.ConsumeIntegral<int>() : input.ConsumeIntegralInRange<int>(-61, 61);
    // Must come last, since it takes everything left. The provider draws integers from the end of
    // the data, so the date text still begins at the first input byte.
    std::string text = input.ConsumeRemainingBytesAsString();

    int status = -1;
    VaskDate* date = VaskISO8601Format::ISO8601Parse(text.c_str(), &status);
    if (!date) {
        Check(status == 2003);
        return 0;
    }
    Check(status == 0);
    RoundTrip(*date);

    // Kept so that a refused Add can be shown to have left the date unchanged.
    VaskDate before = *date;
    int result = date->Add(static_cast<VaskDate::VaskDateField>(field), amount);
    Check(result == 0 || result == 2003);
    if (result != 0) {
        Check(VaskDate::Compare(before, *date) == 0);
    }
    RoundTrip(*date);

    result = date->ConvertTimeZone(static_cast<VaskDate::VaskTimeZoneMode>(target), zoneHours, zoneMinutes);
    Check(result == 0 || result == 2003);
    // Runs whether or not the conversion was accepted: even after a refusal the date must still be
    // writable and readable.
    RoundTrip(*date);

    VaskISO8601Format format;
    if (format.SetTimeZone(static_cast<VaskDate::VaskTimeZoneMode>(target), zoneHours, zoneMinutes, true) ==
        0) {
        char buffer[32];
        int length = format.CalculateLength(*date);
        // This length follows the format's own zone settings and may be as low as 1, unlike the
        // minimum of 24 in RoundTrip. The upper limit keeps it within the buffer.
        Check(length >= 1 && length <= 30);
        // Format may refuse the date, which is tolerated; a text it does write must parse. The
        // parser is also exercised here without a status pointer.
        if (format.Format(*date, buffer, length) == 0) {
            VaskDate* parsed = VaskISO8601Format::ISO8601Parse(buffer, nullptr);
            Check(parsed != nullptr);
            delete parsed;
        }
    }
    delete date;
    return 0;
}
