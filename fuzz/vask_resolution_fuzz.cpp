// Fuzzes VaskResolution::Parse: an accepted value serialises to exactly its announced
// length and parses back to an equal value.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "VaskResolution.h"

namespace
{

void Check(bool condition)
{
    if (!condition) {
        abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) {
        return 0;
    }
    // Any byte value from 0 to 255 may be the separator; a value accepted with separator 0 fails
    // the check below.
    const int separator = data[0];
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    VaskResolution* value = VaskResolution::Parse(text.c_str(), separator);
    if (!value) {
        return 0;
    }
    Check(value->GetStatus() == 0 && separator != 0);
    int length = value->GetSerializedLength();
    // Terminator included, so the shortest text has three characters, such as "1x1" with 'x' as
    // separator.
    Check(length >= 4 && length <= 24);
    char buffer[32];
    // A buffer one byte short must be refused before the exact size is tried.
    Check(value->Serialize(buffer, length - 1) != 0);
    Check(value->Serialize(buffer, length) == 0);
    Check(static_cast<int>(strlen(buffer)) == length - 1);
    VaskResolution* again = VaskResolution::Parse(buffer, separator);
    // Equal resolutions must contain each other, so Contains is checked in both directions.
    Check(again && again->Equals(*value) && value->Contains(*again) && again->Contains(*value));
    delete again;
    delete value;
    return 0;
}
