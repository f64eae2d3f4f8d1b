// String comparison and duplication, and the strict number conversions. A conversion
// accepts leading white space and the number, nothing else: callers trim trailing space.
#include "PplString.h"

#include <ctype.h>
#include <errno.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include <limits>
#include <new>

namespace
{

bool IsSpace(char c)
{
    return isspace(static_cast<unsigned char>(c)) != 0;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

const char* SkipSpace(const char* text)
{
    while (IsSpace(*text)) {
        ++text;
    }
    return text;
}

// Signed conversion through strtoll, range-checked against [low, high].
PplStatus ToSigned(const char* text, long long low, long long high, long long* out)
{
    *out = 0;
    if (text == nullptr) {
        return PPL_STATUS_INVALID;
    }
    char* end = nullptr;
    errno = 0;
    long long value = strtoll(text, &end, 10);
    if (end == text) {
        return PPL_STATUS_INVALID; // empty text, only spaces or no digits
    }
    if (errno == ERANGE || value < low || value > high) {
        return PPL_STATUS_INVALID;
    }
    *out = value;
    return *end == '\0' ? PPL_STATUS_OK : PPL_STATUS_INVALID;
}

// ToSigned over the whole range of T, storing into a caller's T.
template <typename T> PplStatus ToSignedOf(const char* text, T* out)
{
    if (out == nullptr) {
        return PPL_STATUS_INVALID;
    }
    long long value = 0;
    PplStatus status = ToSigned(text, std::numeric_limits<T>::min(), std::numeric_limits<T>::max(), &value);
    *out = static_cast<T>(value);
    return status;
}

// Unsigned 32-bit conversion. strtoul takes "-1" (and on LP64 values above 2^32) without
// complaint, so the sign and the range are checked here.
PplStatus ToUInt32(const char* text, int base, uint32_t* out)
{
    *out = 0;
    if (text == nullptr) {
        return PPL_STATUS_INVALID;
    }
    if (*SkipSpace(text) == '-') {
        return PPL_STATUS_INVALID;
    }
    char* end = nullptr;
    errno = 0;
    unsigned long long value = strtoull(text, &end, base);
    if (end == text) {
        return PPL_STATUS_INVALID;
    }
    if (errno == ERANGE || value > UINT32_MAX) {
        return PPL_STATUS_INVALID;
    }
    *out = static_cast<uint32_t>(value);
    return *end == '\0' ? PPL_STATUS_OK : PPL_STATUS_INVALID;
}

const int kUInt64Digits = 20;
const char kUInt64MaxDigits[] = "18446744073709551615";
const uint64_t kPowersOfTen[kUInt64Digits] = {
    10000000000000000000ull,
    1000000000000000000ull,
    100000000000000000ull,
    10000000000000000ull,
    1000000000000000ull,
    100000000000000ull,
    10000000000000ull,
    1000000000000ull,
    100000000000ull,
    10000000000ull,
    1000000000ull,
    100000000ull,
    10000000ull,
    1000000ull,
    100000ull,
    10000ull,
    1000ull,
    100ull,
    10ull,
    1ull,
};

} // namespace

extern "C" {

int PplStrCaseCmp(const char* a, const char* b)
{
    if (a == nullptr || b == nullptr) {
        return (a == nullptr ? 0 : 1) - (b == nullptr ? 0 : 1);
    }
    return strcasecmp(a, b);
}

int PplStrNCaseCmp(const char* a, const char* b, size_t n)
{
    if (a == nullptr || b == nullptr) {
        return (a == nullptr ? 0 : 1) - (b == nullptr ? 0 : 1);
    }
    return strncasecmp(a, b, n);
}

char* PplStrDup(const char* text)
{
    if (text == nullptr) {
        return nullptr;
    }
    size_t length = strlen(text);
    char* copy = new (std::nothrow) char[length + 1];
    if (copy != nullptr) {
        memcpy(copy, text, length + 1);
    }
    return copy;
}

PplStatus PplStrToInt32(const char* text, int32_t* out)
{
    return ToSignedOf(text, out);
}

PplStatus PplStrToInt64(const char* text, int64_t* out)
{
    return ToSignedOf(text, out);
}

PplStatus PplStrToUInt32(const char* text, uint32_t* out)
{
    if (out == nullptr) {
        return PPL_STATUS_INVALID;
    }
    return ToUInt32(text, 10, out);
}

PplStatus PplStrToUInt32Hex(const char* text, uint32_t* out)
{
    if (out == nullptr) {
        return PPL_STATUS_INVALID;
    }
    return ToUInt32(text, 16, out);
}

PplStatus PplStrToUInt64(const char* text, uint64_t* out)
{
    if (out == nullptr) {
        return PPL_STATUS_INVALID;
    }
    *out = 0;
    if (text == nullptr) {
        return PPL_STATUS_INVALID;
    }
    const char* p = SkipSpace(text);
    if (*p == '+') {
        ++p;
    }
    if (!IsDigit(*p)) {
        return PPL_STATUS_INVALID;
    }
    const char* digits = p;
    int count = 0;
    while (IsDigit(*p)) {
        ++p;
        ++count;
        if (count > kUInt64Digits) {
            return PPL_STATUS_INVALID; // overflow, leading zeros included
        }
    }
    if (count == kUInt64Digits) {
        for (int i = 0; i < kUInt64Digits; ++i) {
            if (digits[i] != kUInt64MaxDigits[i]) {
                if (digits[i] > kUInt64MaxDigits[i]) {
                    return PPL_STATUS_INVALID;
                }
                break;
            }
        }
    }
    uint64_t value = 0;
    const uint64_t* power = kPowersOfTen + (kUInt64Digits - count);
    for (int i = 0; i < count; ++i) {
        value += static_cast<uint64_t>(digits[i] - '0') * power[i];
    }
    *out = value;
    return *p == '\0' ? PPL_STATUS_OK : PPL_STATUS_INVALID;
}

} // extern "C"
