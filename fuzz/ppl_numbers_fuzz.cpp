// Fuzzes the strict number conversions against a small reference model of what each
// accepts: leading white space, a sign where allowed, digits, and nothing after them.
#include <ctype.h>
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <string>

#include "PplString.h"

namespace
{

// Feeds the same text to five conversions and compares both the status and the out-parameter with
// a slower, plainer model. Model covers the signed, unsigned and hexadecimal 32-bit cases and the
// signed 64-bit one through its flags and limits; ModelUInt64 stands apart because its digit count
// matters. Refused text is compared as well, since the model also says what value is left behind.
struct Expect {
    PplStatus status;
    uint64_t magnitude; // value of the out-parameter, without its sign
    bool negative;
};

// A digit too large for the base gives -1 like any other character, so 'a' ends a decimal number
// but counts as 10 in base 16.
int DigitValue(char c, int base)
{
    int v;
    if (c >= '0' && c <= '9') {
        v = c - '0';
    } else if (c >= 'a' && c <= 'f') {
        v = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
        v = c - 'A' + 10;
    } else {
        return -1;
    }
    return v < base ? v : -1;
}

// The model: parse, then decide. limitPositive/limitNegative bound the magnitude.
Expect Model(const char* text, int base, bool allowMinus, bool refuseMinus, uint64_t limitPositive,
             uint64_t limitNegative)
{
    const char* p = text;
    while (isspace(static_cast<unsigned char>(*p))) {
        ++p;
    }
    bool negative = false;
    if (*p == '-') {
        if (refuseMinus || !allowMinus) {
            return {PPL_STATUS_INVALID, 0, false};
        }
        negative = true;
        ++p;
    } else if (*p == '+') {
        ++p;
    }
    // The prefix is skipped only when a hex digit follows. For "0xg" the number is the single 0,
    // and the 'x' left over makes the text invalid.
    if (base == 16 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && DigitValue(p[2], 16) >= 0) {
        p += 2;
    }
    if (DigitValue(*p, base) < 0) {
        return {PPL_STATUS_INVALID, 0, false};
    }
    bool overflow = false;
    uint64_t limit = negative ? limitNegative : limitPositive;
    uint64_t value = 0;
    while (DigitValue(*p, base) >= 0) {
        uint64_t d = static_cast<uint64_t>(DigitValue(*p, base));
        // Tests before multiplying, so value never passes the limit or wraps. With limit
        // 2147483647, value 214748364 and digit 8, the quotient is 214748363 and the digit
        // overflows; with the negative limit 2147483648 it is 214748364 and the digit fits. The
        // zero limit given for unsigned types is never used, because a minus sign has already been
        // refused.
        if (value > (limit - d) / static_cast<uint64_t>(base)) {
            overflow = true;
        } else {
            value = value * static_cast<uint64_t>(base) + d;
        }
        ++p;
    }
    if (overflow) {
        return {PPL_STATUS_INVALID, 0, false};
    }
    // Trailing text changes only the status: "12ab" is invalid yet leaves 12, whereas overflow
    // leaves 0. "-0" is not negative, as the result has no sign to show.
    return {*p == '\0' ? PPL_STATUS_OK : PPL_STATUS_INVALID, value, negative && value != 0};
}

// The 64-bit unsigned parser counts digits: more than 20 is an overflow, leading zeros too.
Expect ModelUInt64(const char* text)
{
    const char* p = text;
    while (isspace(static_cast<unsigned char>(*p))) {
        ++p;
    }
    if (*p == '+') {
        ++p;
    }
    const char* digits = p;
    uint64_t value = 0;
    bool overflow = false;
    while (*p >= '0' && *p <= '9') {
        uint64_t d = static_cast<uint64_t>(*p - '0');
        if (value > (UINT64_MAX - d) / 10) {
            overflow = true;
        } else {
            value = value * 10 + d;
        }
        ++p;
    }
    if (p == digits || p - digits > 20 || overflow) {
        return {PPL_STATUS_INVALID, 0, false};
    }
    return {*p == '\0' ? PPL_STATUS_OK : PPL_STATUS_INVALID, value, false};
}

void Check(bool ok)
{
    if (!ok) {
        abort();
    }
}

void CheckSigned(const Expect& e, PplStatus status, int64_t value)
{
    Check(status == e.status);
    // Negating as unsigned keeps the lowest int64_t value defined and gives 9223372036854775808.
    uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    Check(magnitude == e.magnitude);
    Check((value < 0) == e.negative);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096) {
        return 0;
    }
    std::string input(reinterpret_cast<const char*>(data), size);
    const char* text = input.c_str(); // an embedded NUL ends the text, as for every caller

    int32_t i32 = 7;
    CheckSigned(Model(text, 10, true, false, INT32_MAX, 2147483648ull), PplStrToInt32(text, &i32), i32);

    int64_t i64 = 7;
    CheckSigned(Model(text, 10, true, false, INT64_MAX, 9223372036854775808ull), PplStrToInt64(text, &i64),
                i64);

    // The starting 7 exposes a conversion that refuses text without digits but leaves its output
    // untouched, since the model expects 0 there.
    uint32_t u32 = 7;
    Expect e = Model(text, 10, false, true, UINT32_MAX, 0);
    Check(PplStrToUInt32(text, &u32) == e.status && u32 == e.magnitude);

    uint32_t hex = 7;
    e = Model(text, 16, false, true, UINT32_MAX, 0);
    Check(PplStrToUInt32Hex(text, &hex) == e.status && hex == e.magnitude);

    uint64_t u64 = 7;
    e = ModelUInt64(text);
    Check(PplStrToUInt64(text, &u64) == e.status && u64 == e.magnitude);
    return 0;
}
