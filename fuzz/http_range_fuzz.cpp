// Fuzz target: the partial-transfer values: Range, npt times, X-Seek-Range, Content-Range,
// the TimeSeekRange response and Pragma-style lists. Checks that every accepted value makes
// sense (positions in range, npt parts that pass the format check, times never negative).
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include <string>

#include "NurbHttpUtil.h"
#include "VaskPragmaParser.h"
#include "VaskRangeParser.h"
#include "VaskStatus.h"

namespace
{

// Each helper feeds one text to one parser and aborts when the return code and the outputs
// disagree, which the fuzzer reports as a crash. The entry point hands the raw text to all six
// helpers, then repeats four of them with a keyword in front. The helpers share no state, so their
// order is free. The checks also hold in builds with NDEBUG, where an assert would vanish.
void Check(bool ok)
{
    if (!ok) {
        abort();
    }
}

void Range(const char* value)
{
    int64_t first = 7;
    int64_t last = 7;
    int rc = NurbHttpUtil::ParseRangeHeader(value, &first, &last);
    if (rc == VASK_OK) {
        // Either side may be -1, but not both, and two given positions must be in order: 5 and 9
        // pass, 9 and 5 abort.
        Check(first >= -1 && last >= -1 && !(first == -1 && last == -1));
        Check(first == -1 || last == -1 || first <= last);
    } else {
        Check(rc == VASK_ERR_MALFORMED || rc == VASK_ERR_RANGE);
    }
}

void Npt(const char* value)
{
    int rc = NurbHttpUtil::checkNptFormat(value);
    Check(rc == VASK_OK || rc == VASK_ERR_MALFORMED);
    // Runs even when the format check refused the text, so the converter meets malformed input
    // too.
    int64_t ms = VaskRangeParser::nptToMilliSeconds(value);
    Check(ms >= -1);
    // Every well-formed time other than "now" converts.
    if (rc == VASK_OK && strcasecmp(value, "now") != 0) {
        Check(ms >= 0);
    }
}

void XSeek(const char* value)
{
    char* start = nullptr;
    char* end = nullptr;
    int rc = NurbHttpUtil::ParseXSeekRangeHeader(value, &start, &end);
    if (rc == VASK_OK) {
        Check(start != nullptr || end != nullptr);
        Check(start == nullptr || NurbHttpUtil::checkNptFormat(start) == VASK_OK);
        Check(end == nullptr || NurbHttpUtil::checkNptFormat(end) == VASK_OK);
    } else {
        // A refusal must leave nothing allocated, not even a start that was read before a bad end.
        Check(start == nullptr && end == nullptr);
    }
    delete[] start;
    delete[] end;
}

void ContentRange(const char* value)
{
    // Left unset on purpose of the checks: the parser has to write all three, on failure as well.
    int64_t first, last, length;
    int rc = VaskRangeParser::ParseContentRange(value, &first, &last, &length);
    if (rc == VASK_OK) {
        // -1 is reserved for failure, so an accepted value may hold -2 but not -1.
        Check(first >= -2 && first != -1 && last >= -2 && last != -1 && length >= -2 && length != -1);
    } else {
        Check(rc == VASK_ERR_FAILURE && first == -1 && last == -1 && length == -1);
    }
}

void TimeSeek(const char* value)
{
    int64_t start, end, duration, firstByte, lastByte, length;
    int rc =
        VaskRangeParser::parseTimeSeekRange(value, &start, &end, &duration, &firstByte, &lastByte, &length);
    if (rc == VASK_OK) {
        Check(start >= 0 && end >= -1 && duration >= -2);
    } else {
        Check(rc == VASK_ERR_FAILURE && start == -1 && end == -1 && duration == -1 && firstByte == -1);
    }
}

void Pragma(const char* value)
{
    VaskPragmaParser parser;
    // No text is refused, and even an empty one must give at least one entry.
    Check(parser.Parse(value) == VASK_OK);
    Check(parser.GetCount() >= 1);
    for (int i = 0; i < parser.GetCount(); ++i) {
        Check(parser.GetName(i) != nullptr && parser.GetValue(i) != nullptr);
        // With duplicate names the lookup may find another entry, so only its presence is checked.
        Check(parser.GetParameter(parser.GetName(i)) != nullptr);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    // The parsers see the text up to its first NUL.
    const char* value = text.c_str();
    Range(value);
    Npt(value);
    XSeek(value);
    ContentRange(value);
    TimeSeek(value);
    Pragma(value);
    // The same text behind each keyword, so the number parts are reached more often.
    Range(("bytes=" + std::string(value)).c_str());
    XSeek(("npt=" + std::string(value)).c_str());
    ContentRange(("bytes " + std::string(value)).c_str());
    TimeSeek(("npt=" + std::string(value)).c_str());
    return 0;
}
