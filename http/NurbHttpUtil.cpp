// Byte Range and npt time-seek request values, and the server side's X-AV entry points.
#include "NurbHttpUtil.h"

#include <new>
#include <string.h>

#include "PplString.h"
#include "VaskHttpUtil.h"
#include "VaskRangeParser.h"
#include "VaskStatus.h"
#include "VaskUtil.h"

namespace
{

// Turns the range values of streaming requests into byte positions or npt texts, and passes the
// X-AV calls on to VaskHttpUtil. Both range parsers reset their outputs, let findRangeDash check
// the prefix and find the first dash, and then take the text on either side of it. Byte positions
// become numbers here, while npt parts stay texts: checkNptFormat tests them with isNptSyntax and
// a trial conversion, and the caller gets copies it must free. No state is kept between calls.
bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Counts the digits at p and moves p past them.
size_t digitRun(const char*& p)
{
    const char* begin = p;
    // The terminating NUL is not a digit, so the run stops at the end of the text at the latest.
    while (isDigit(*p)) {
        ++p;
    }
    return static_cast<size_t>(p - begin);
}

// Minutes or seconds of a clock time: one or two digits, at most 59.
bool readSexagesimal(const char*& p)
{
    const char* begin = p;
    size_t n = digitRun(p);
    // The length is checked before the value is built: "07" gives 0 * 10 + 7 = 7, "60" is read but
    // refused below, and "007" fails here on its three digits.
    if (n < 1 || n > 2) {
        return false;
    }
    int value = n == 1 ? begin[0] - '0' : (begin[0] - '0') * 10 + (begin[1] - '0');
    return value <= 59;
}

// Accepts "now" in any case, seconds such as "12.5", and clock times such as "1:05:09.25"; a colon
// anywhere selects the clock form. The hours may have any number of digits, and the fraction may
// be empty, so "12." passes.
bool isNptSyntax(const char* text)
{
    if (PplStrCaseCmp(text, "now") == 0) {
        return true;
    }
    // Without this check ".5" would pass as seconds, because the digits after the point are
    // counted too.
    if (*text == '.' || *text == ':') {
        return false;
    }
    const char* p = text;
    if (strchr(text, ':') == nullptr) {
        size_t digits = digitRun(p);
        if (*p == '.') {
            ++p;
            digits += digitRun(p);
        }
        return digits > 0 && *p == '\0';
    }
    // The order of the terms is the grammar. The chain stops at the first mismatch, so p is not
    // read again once *p++ has stepped over a NUL.
    if (digitRun(p) == 0 || *p++ != ':' || !readSexagesimal(p) || *p++ != ':' || !readSexagesimal(p)) {
        return false;
    }
    if (*p == '.') {
        ++p;
        digitRun(p);
    }
    return *p == '\0';
}

// The dash of "<prefix>first-last" with *first after the prefix, which matches in any case;
// null when the prefix or the dash is missing.
const char* findRangeDash(const char* value, const char* prefix, const char** first)
{
    size_t prefixLength = strlen(prefix);
    if (PplStrNCaseCmp(value, prefix, prefixLength) != 0) {
        return nullptr;
    }
    *first = value + prefixLength;
    // In "bytes=-500" the dash lies right at *first, which is how callers see that the first part
    // is empty.
    return strchr(*first, '-');
}

} // namespace

// "bytes=0-499,600-" gives 0 and 499, "bytes=500-" gives 500 and -1, "bytes=-500" gives -1 and
// 500. A malformed text leaves both outputs at 0, which is also a valid position, so the result
// must be checked before they are used.
int NurbHttpUtil::ParseRangeHeader(const char* value, int64_t* first, int64_t* last)
{
    if (first != nullptr) {
        *first = 0;
    }
    if (last != nullptr) {
        *last = 0;
    }
    if (value == nullptr || first == nullptr || last == nullptr) {
        return VASK_ERR_INVALID;
    }
    const char* p = nullptr;
    const char* dash = findRangeDash(value, "bytes=", &p);
    if (dash == nullptr) {
        return VASK_ERR_MALFORMED;
    }
    int64_t firstValue = -1;
    if (dash > p) {
        int rc = VaskHttpUtil::ParseDecimal(p, static_cast<size_t>(dash - p), &firstValue);
        if (rc == VASK_ERR_RANGE) {
            *first = -2;
            return VASK_ERR_RANGE;
        }
        if (rc != VASK_OK) {
            return VASK_ERR_MALFORMED;
        }
    }
    // Further ranges after a ',' are ignored.
    const char* lastBegin = dash + 1;
    const char* lastEnd = strchr(lastBegin, ',');
    if (lastEnd == nullptr) {
        lastEnd = lastBegin + strlen(lastBegin);
    }
    lastEnd = VaskHttpUtil::TrimEndSpaces(lastBegin, lastEnd);
    int64_t lastValue = -1;
    if (lastEnd > lastBegin) {
        int rc = VaskHttpUtil::ParseDecimal(lastBegin, static_cast<size_t>(lastEnd - lastBegin), &lastValue);
        if (rc == VASK_ERR_RANGE) {
            *first = firstValue;
            *last = -2;
            return VASK_ERR_RANGE;
        }
        if (rc != VASK_OK) {
            return VASK_ERR_MALFORMED;
        }
    } else if (firstValue == -1) {
        return VASK_ERR_MALFORMED;
    }
    *first = firstValue;
    *last = lastValue;
    // Both positions are stored by now, so "bytes=9-5" returns VASK_ERR_RANGE with 9 and 5 in the
    // outputs. A side marked -1 is open and cannot be compared.
    if (lastValue != -1 && firstValue != -1 && firstValue > lastValue) {
        return VASK_ERR_RANGE;
    }
    return VASK_OK;
}

int NurbHttpUtil::checkNptFormat(const char* text)
{
    if (text == nullptr) {
        return VASK_ERR_INVALID;
    }
    if (!isNptSyntax(text)) {
        return VASK_ERR_MALFORMED;
    }
    // A time whose milliseconds do not fit int64 is no time any caller can seek to.
    if (PplStrCaseCmp(text, "now") != 0 && VaskRangeParser::nptToMilliSeconds(text) < 0) {
        return VASK_ERR_MALFORMED;
    }
    return VASK_OK;
}

int NurbHttpUtil::ParseXSeekRangeHeader(const char* value, char** start, char** end)
{
    if (start != nullptr) {
        *start = nullptr;
    }
    if (end != nullptr) {
        *end = nullptr;
    }
    if (value == nullptr) {
        return VASK_ERR_INVALID;
    }
    const char* p = nullptr;
    const char* dash = findRangeDash(value, "npt=", &p);
    if (dash == nullptr) {
        return VASK_ERR_MALFORMED;
    }
    const char* endBegin = dash + 1;
    const char* endEnd = VaskHttpUtil::TrimEndSpaces(endBegin, endBegin + strlen(endBegin));
    // "npt=-" names neither side and is refused; one empty side is enough for an open range, so
    // "npt=10.5-" gives the start "10.5" and a null end.
    if (dash == p && endEnd == endBegin) {
        return VASK_ERR_MALFORMED;
    }
    char* startText = nullptr;
    char* endText = nullptr;
    int rc = VASK_OK;
    if (dash > p) {
        startText = vaskUtilStrDup(p, static_cast<size_t>(dash - p));
        if (startText == nullptr) {
            rc = VASK_ERR_NO_MEMORY;
        } else if (checkNptFormat(startText) != VASK_OK) {
            rc = VASK_ERR_MALFORMED;
        }
    }
    // The end is looked at only when the start passed, so the first error is the one returned.
    if (rc == VASK_OK && endEnd > endBegin) {
        endText = vaskUtilStrDup(endBegin, static_cast<size_t>(endEnd - endBegin));
        if (endText == nullptr) {
            rc = VASK_ERR_NO_MEMORY;
        } else if (checkNptFormat(endText) != VASK_OK) {
            rc = VASK_ERR_MALFORMED;
        }
    }
    // A copy is freed unless it can be handed over. On an error both go, so the caller never gets
    // half of a refused range; on success a part whose output pointer is null has been checked
    // like the other and is then dropped.
    if (rc != VASK_OK || start == nullptr) {
        delete[] startText;
        startText = nullptr;
    }
    if (rc != VASK_OK || end == nullptr) {
        delete[] endText;
        endText = nullptr;
    }
    if (start != nullptr) {
        *start = startText;
    }
    if (end != nullptr) {
        *end = endText;
    }
    return rc;
}

int NurbHttpUtil::ParsePometDeviceInformation(const char* xavInfo, const char* physicalUnitInfo,
                                              PometDeviceInformation* info)
{
    if (info == nullptr) {
        return VASK_ERR_INVALID;
    }
    return VaskHttpUtil::ParsePometDeviceInformation(xavInfo, physicalUnitInfo, info);
}

void NurbHttpUtil::FreePometDeviceInformation(PometDeviceInformation* info)
{
    VaskHttpUtil::FreePometDeviceInformation(info);
}
