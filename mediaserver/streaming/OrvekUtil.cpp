// npt time texts to milliseconds, in checked 64-bit arithmetic: the digits come from the
// client's time-seek fields and are unbounded.
#include "OrvekUtil.h"

#include <string.h>

namespace
{

// Splits an npt text at its colons, turns each field into a checked number and sums them as
// milliseconds. The helpers write their results only on success, and the total reaches the caller
// last, so a failed conversion leaves its value alone. "1:02:03.5" gives 3600000 + 120000 + 3000 +
// 500 = 3723500.
bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// value = value * 10 + digit; false (and *overflow set) when it does not fit.
bool appendDigit(long* value, char digit, bool* overflow)
{
    long result;
    // Both steps need the check: 922337203685477580 times 10 still fits 64 bits, but adding the
    // digit 8 then does not.
    if (__builtin_mul_overflow(*value, 10L, &result) ||
        __builtin_add_overflow(result, long(digit - '0'), &result)) {
        *overflow = true;
        return false;
    }
    *value = result;
    return true;
}

} // namespace

bool OrvekUtil::calcTimes(const char** position, long* value, bool* overflow)
{
    const char* p = *position;
    long v = 0;
    for (; *p != ':'; ++p) {
        // The terminating NUL is no digit, so a field without its colon fails here instead of
        // running past the text.
        if (!isDigit(*p) || !appendDigit(&v, *p, overflow)) {
            return false;
        }
    }
    *value = v;
    *position = p + 1;
    return true;
}

bool OrvekUtil::calcSecAndMilliSec(const char* p, long* seconds, long* milliSeconds, bool* overflow)
{
    long s = 0;
    for (; *p != '\0' && *p != '.'; ++p) {
        if (!isDigit(*p) || !appendDigit(&s, *p, overflow)) {
            return false;
        }
    }
    long fraction = 0;
    if (*p == '.') {
        ++p;
        // One digit counts tenths, two hundredths, three milliseconds; more are dropped.
        static const long kScale[] = {0, 100, 10, 1};
        int digits = 0;
        for (; digits < 3 && p[digits] != '\0'; ++digits) {
            if (!isDigit(p[digits])) {
                return false;
            }
            fraction = fraction * 10 + (p[digits] - '0');
        }
        // ".5" gives 5 * 100 = 500, ".05" gives 5 * 10 = 50, and a lone "." gives 0.
        fraction *= kScale[digits];
    }
    *seconds = s;
    *milliSeconds = fraction;
    return true;
}

bool OrvekUtil::NptToMilliSeconds(const char* npt, long* ms)
{
    bool overflow = false;
    return NptToMilliSeconds(npt, ms, &overflow);
}

bool OrvekUtil::NptToMilliSeconds(const char* npt, long* ms, bool* overflow)
{
    bool ignored = false;
    if (overflow == nullptr) {
        overflow = &ignored;
    }
    *overflow = false;
    if (npt == nullptr || ms == nullptr) {
        return false;
    }
    const char* p = npt;
    long hours = 0;
    long minutes = 0;
    if (strchr(p, ':') != nullptr) {
        // With any colon present there must be two: "2:30" takes 2 as the hours, finds no second
        // colon and fails. A third colon fails later as a non-digit in the seconds. Minutes may
        // exceed 59: "0:90:0" is 5400000.
        if (!calcTimes(&p, &hours, overflow) || strchr(p, ':') == nullptr ||
            !calcTimes(&p, &minutes, overflow)) {
            return false;
        }
    }
    long seconds = 0;
    long fraction = 0;
    if (!calcSecAndMilliSec(p, &seconds, &fraction, overflow)) {
        return false;
    }
    long total;
    long part;
    if (__builtin_mul_overflow(hours, 3600000L, &total) || __builtin_mul_overflow(minutes, 60000L, &part) ||
        __builtin_add_overflow(total, part, &total) || __builtin_mul_overflow(seconds, 1000L, &part) ||
        __builtin_add_overflow(total, part, &total) || __builtin_add_overflow(total, fraction, &total)) {
        *overflow = true;
        return false;
    }
    *ms = total;
    return true;
}
