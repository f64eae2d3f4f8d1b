// Content-Range and TimeSeekRange.dlna.org response values, and npt times in milliseconds.
#include "VaskRangeParser.h"

#include <string.h>

#include "PplString.h"
#include "VaskHttpUtil.h"
#include "VaskStatus.h"

namespace
{

// Reads range headers with small scanners that each take a position in the text and return the
// next one, or null on failure. ReadToken and GetToken do the scanning, getRangeRespSpec and the
// text form of getRangeRespSpecWIL build first, second and length from them, and the number form
// converts these. ParseContentRange uses the number form, while parseTimeSeekRange uses the text
// form for times, which go through nptToMilliSeconds, and the number form for bytes. No state is
// kept between calls.
bool isWhite(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

const char* skipWhite(const char* p)
{
    while (isWhite(*p)) {
        ++p;
    }
    return p;
}

// The first occurrence of needle in text, ignoring case.
const char* findIgnoringCase(const char* text, const char* needle)
{
    size_t n = strlen(needle);
    for (const char* p = text; *p != '\0'; ++p) {
        if (PplStrNCaseCmp(p, needle, n) == 0) {
            return p;
        }
    }
    return nullptr;
}

// A whole decimal number that fits int64.
bool toNumber(const VaskString& text, int64_t* value)
{
    return !text.IsNull() && VaskHttpUtil::ParseDecimal(text.CStr(), text.Length(), value) == VASK_OK;
}

// Reads the digits at p into *value (checked); false for none or an overflow.
bool readDigits(const char*& p, int64_t* value)
{
    // p moves past the digits even when the conversion then fails, so callers use the position
    // only after true.
    const char* begin = p;
    while (isDigit(*p)) {
        ++p;
    }
    return VaskHttpUtil::ParseDecimal(begin, static_cast<size_t>(p - begin), value) == VASK_OK;
}

} // namespace

const char* VaskRangeParser::ReadToken(const char* text, const char* keyword)
{
    if (text == nullptr || keyword == nullptr) {
        return nullptr;
    }
    const char* p = skipWhite(text);
    size_t n = strlen(keyword);
    if (PplStrNCaseCmp(p, keyword, n) != 0) {
        return nullptr;
    }
    // The white space behind the keyword is optional, and the result may point at the terminator.
    return skipWhite(p + n);
}

const char* VaskRangeParser::GetToken(const char* text, const char* stops, VaskString& out)
{
    out = "";
    if (text == nullptr) {
        return nullptr;
    }
    const char* p = skipWhite(text);
    const char* q = p;
    // The terminator is tested before strchr, which would otherwise find it in stops.
    while (*q != '\0' && !isWhite(*q) && (stops == nullptr || strchr(stops, *q) == nullptr)) {
        ++q;
    }
    // Leading white space is already gone, so an empty token means a stop character or the end.
    // Returning that place lets the caller test for '-' or '/' itself.
    if (q == p) {
        return q;
    }
    out.append(p, static_cast<size_t>(q - p));
    return skipWhite(q);
}

const char* VaskRangeParser::getRangeRespSpec(const char* text, VaskString& first, VaskString& second)
{
    // Cleared before anything can fail, so an early return leaves no value of an earlier call;
    // GetToken does the same for first.
    second = "";
    const char* p = GetToken(text, "-/", first);
    if (p == nullptr) {
        return nullptr;
    }
    if (first == "*") {
        return GetToken(p, "/bB", second);
    }
    if (*p != '-') {
        return nullptr;
    }
    // 'b' and 'B' are stops because white space after the '-' is skipped: in "npt=10-
    // bytes=0-99/100" the scan arrives at "bytes", and the stop keeps second empty instead of
    // taking that word as the end time.
    return GetToken(skipWhite(p + 1), "/bB", second);
}

const char* VaskRangeParser::getRangeRespSpecWIL(const char* text, VaskString& first, VaskString& second,
                                                 VaskString& length)
{
    length = "";
    const char* p = getRangeRespSpec(text, first, second);
    if (p == nullptr) {
        return nullptr;
    }
    if (*p == '/') {
        // No stop characters here: the length runs to white space or the end.
        p = GetToken(p + 1, nullptr, length);
    }
    return p;
}

const char* VaskRangeParser::getRangeRespSpecWIL(const char* text, int64_t* first, int64_t* second,
                                                 int64_t* length)
{
    if (first == nullptr || second == nullptr || length == nullptr) {
        return nullptr;
    }
    *first = *second = *length = -1;
    VaskString firstText;
    VaskString secondText;
    VaskString lengthText;
    const char* p = getRangeRespSpecWIL(text, firstText, secondText, lengthText);
    // Empty and null strings differ here: an empty second or length means not given, a null one
    // fails the call.
    if (p == nullptr || firstText.IsNull() || secondText.IsNull() || lengthText.IsNull()) {
        return nullptr;
    }
    if (firstText == "*") {
        *first = *second = -2;
    } else {
        if (!toNumber(firstText, first)) {
            *first = -1;
            return nullptr;
        }
        // An empty second is an open range such as "100-" and leaves -1. If second is malformed,
        // *first keeps the number already read, so outputs count only when the result is not null.
        if (secondText.Length() > 0 && !toNumber(secondText, second)) {
            *second = -1;
            return nullptr;
        }
    }
    if (lengthText == "*") {
        *length = -2;
    } else if (lengthText.Length() > 0 && !toNumber(lengthText, length)) {
        *length = -1;
        return nullptr;
    }
    return p;
}

int VaskRangeParser::ParseContentRange(const char* value, int64_t* first, int64_t* last, int64_t* length)
{
    int64_t* outputs[] = {first, last, length};
    for (int64_t* output : outputs) {
        if (output == nullptr) {
            return VASK_ERR_FAILURE;
        }
        *output = -1;
    }
    const char* p = ReadToken(value, "bytes");
    // Parsed into locals so that a failure leaves the caller's outputs at -1, even when part of
    // the text was readable.
    int64_t f;
    int64_t l;
    int64_t n;
    if (p == nullptr || getRangeRespSpecWIL(p, &f, &l, &n) == nullptr || f == -1 || l == -1 || n == -1) {
        return VASK_ERR_FAILURE;
    }
    *first = f;
    *last = l;
    *length = n;
    return VASK_OK;
}

int VaskRangeParser::parseTimeSeekRange(const char* value, int64_t* start, int64_t* end, int64_t* duration,
                                        int64_t* firstByte, int64_t* lastByte, int64_t* length)
{
    int64_t* outputs[] = {start, end, duration, firstByte, lastByte, length};
    for (int64_t* output : outputs) {
        if (output == nullptr) {
            return VASK_ERR_FAILURE;
        }
        *output = -1;
    }
    if (value == nullptr || *value == '\0') {
        return VASK_ERR_FAILURE;
    }
    const char* npt = findIgnoringCase(value, "npt");
    // Index 3 is at worst the terminator, since the three letters before it matched.
    if (npt == nullptr || npt[3] != '=') {
        return VASK_ERR_FAILURE;
    }
    VaskString startText;
    VaskString endText;
    VaskString durationText;
    if (getRangeRespSpecWIL(npt + 4, startText, endText, durationText) == nullptr) {
        return VASK_ERR_FAILURE;
    }
    int64_t startMs = nptToMilliSeconds(startText.CStr());
    // The start time is required, so "npt=*" fails here. An end or duration that is missing or
    // unreadable gives -1 without failing the call.
    if (startMs < 0) {
        return VASK_ERR_FAILURE;
    }
    *start = startMs;
    *end = nptToMilliSeconds(endText.CStr());
    if (durationText == "*") {
        *duration = -2;
    } else {
        *duration = nptToMilliSeconds(durationText.CStr());
    }
    // The byte range is optional: if it is absent or malformed, its three outputs stay at -1 and
    // the times are still returned.
    const char* bytes = findIgnoringCase(value, "bytes");
    if (bytes != nullptr && bytes[5] == '=') {
        int64_t f;
        int64_t l;
        int64_t n;
        if (getRangeRespSpecWIL(bytes + 6, &f, &l, &n) != nullptr) {
            *firstByte = f;
            *lastByte = l;
            *length = n;
        }
    }
    return VASK_OK;
}

const char* VaskRangeParser::calcTimes(const char* text, int64_t* value)
{
    if (text == nullptr || value == nullptr) {
        return nullptr;
    }
    const char* p = text;
    if (!readDigits(p, value) || *p != ':') {
        return nullptr;
    }
    return p + 1;
}

bool VaskRangeParser::calcSecAndMilliSec(const char* text, int64_t* seconds, int64_t* milliSeconds)
{
    if (text == nullptr || seconds == nullptr || milliSeconds == nullptr) {
        return false;
    }
    const char* p = text;
    *milliSeconds = 0;
    if (!readDigits(p, seconds)) {
        return false;
    }
    // Whole seconds without a fraction, the milliseconds being 0 already.
    if (*p == '\0') {
        return true;
    }
    if (*p != '.') {
        return false;
    }
    ++p;
    // The weight of the next digit: 100, 10, 1, then 0. ".5" gives 500 and ".2345" gives 234;
    // digits after the third are checked but not counted.
    int scale = 100;
    for (; isDigit(*p); ++p) {
        if (scale > 0) {
            *milliSeconds += (*p - '0') * scale;
            scale /= 10;
        }
    }
    return *p == '\0';
}

int64_t VaskRangeParser::nptToMilliSeconds(const char* text)
{
    // Demanding a digit first refuses signs, "*" and the empty text of a part that was not given.
    if (text == nullptr || !isDigit(*text)) {
        return -1;
    }
    int64_t hours = 0;
    int64_t minutes = 0;
    const char* rest = text;
    // One ':' makes both hours and minutes mandatory: "1:30" fails because no second ':' follows,
    // while "90" is plain seconds.
    if (strchr(text, ':') != nullptr) {
        rest = calcTimes(rest, &hours);
        if (rest == nullptr || (rest = calcTimes(rest, &minutes)) == nullptr) {
            return -1;
        }
    }
    int64_t seconds;
    int64_t milliSeconds;
    if (!calcSecAndMilliSec(rest, &seconds, &milliSeconds)) {
        return -1;
    }
    int64_t total;
    int64_t part;
    // Each builtin returns true on overflow, which ends the chain with -1 instead of a wrapped
    // time. "1:02:03.5" adds 3600000, 120000, 3000 and 500 to 3723500.
    if (__builtin_mul_overflow(hours, INT64_C(3600000), &total) ||
        __builtin_mul_overflow(minutes, INT64_C(60000), &part) ||
        __builtin_add_overflow(total, part, &total) ||
        __builtin_mul_overflow(seconds, INT64_C(1000), &part) ||
        __builtin_add_overflow(total, part, &total) || __builtin_add_overflow(total, milliSeconds, &total)) {
        return -1;
    }
    return total;
}
