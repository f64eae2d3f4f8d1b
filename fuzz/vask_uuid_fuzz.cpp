// Fuzzes UUID text parsing against a simple model (dashes skipped, 32 hex digits, tail not
// examined) and checks that every parsed UUID survives unparse and parse unchanged.
#include <ctype.h>
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <memory>

#include "VaskUuid.h"

namespace
{

// Runs vask_uuid_parse beside ModelParse, a second parser simple enough to check by eye. Both must
// agree on accepting or rejecting a NUL-terminated copy of the input, and on the 16 bytes when
// they accept it. The parsed value is then unparsed, checked for the lower-case dashed form and
// parsed again. A mismatch ends in abort(), which the fuzzer reports as a crash.
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

int ModelParse(const char* text, unsigned char* out)
{
    // The length counts dashes too: 32 characters with one dash pass here and fail at the end with
    // 31 digits.
    if (strlen(text) < 32) {
        return -1;
    }
    int digits = 0;
    for (const char* p = text; *p != '\0' && digits < 32; ++p) {
        if (*p == '-') {
            continue;
        }
        int v = HexValue(*p);
        if (v < 0) {
            return -1;
        }
        // The high half comes first: "3f" stores 0x30, then ORs in 0x0f.
        if (digits % 2 == 0) {
            out[digits / 2] = static_cast<unsigned char>(v << 4);
        } else {
            out[digits / 2] |= static_cast<unsigned char>(v);
        }
        ++digits;
    }
    return digits == 32 ? 0 : -1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::unique_ptr<char[]> text(new char[size + 1]);
    memcpy(text.get(), data, size);
    text[size] = '\0';

    vask_uuid_t parsed;
    unsigned char model[16] = {};
    int r = vask_uuid_parse(text.get(), parsed);
    if (r != ModelParse(text.get(), model)) {
        abort();
    }
    if (r != 0) {
        return 0;
    }
    if (memcmp(parsed, model, 16) != 0) {
        abort();
    }
    char form[VASK_UUID_STRING_SIZE];
    if (vask_uuid_unparse(parsed, form) != 36 || strlen(form) != 36) {
        abort();
    }
    for (int i = 0; i < 36; ++i) {
        bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? form[i] != '-'
                 : !(isdigit(static_cast<unsigned char>(form[i])) || (form[i] >= 'a' && form[i] <= 'f'))) {
            abort();
        }
    }
    vask_uuid_t again;
    // A zero from vask_uuid_compare is taken as "different".
    if (vask_uuid_parse(form, again) != 0 || !vask_uuid_compare(again, parsed)) {
        abort();
    }
    return 0;
}
