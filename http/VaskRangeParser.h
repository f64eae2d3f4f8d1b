// Readers of the response values of partial transfers: Content-Range ("bytes first-last/
// length") and the TimeSeekRange.dlna.org response (an npt range with a duration, then
// optionally a byte range with a length).
#ifndef VASK_RANGE_PARSER_H
#define VASK_RANGE_PARSER_H

#include <stdint.h>

#include "VaskString.h"

class VaskRangeParser
{
  public:
    // Outputs -1 when not given, -2 for "*". 0 or VASK_ERR_FAILURE.
    static int ParseContentRange(const char* value, int64_t* first, int64_t* last, int64_t* length);
    // Times in milliseconds. 0 or VASK_ERR_FAILURE.
    static int parseTimeSeekRange(const char* value, int64_t* start, int64_t* end, int64_t* duration,
                                  int64_t* firstByte, int64_t* lastByte, int64_t* length);

    // Token readers; white space is SP, HT, CR and LF.
    // After white space, keyword (ignoring case) must follow: the position after it and the
    // white space behind it, else null.
    static const char* ReadToken(const char* text, const char* keyword);
    // A token up to the end, SP, HT or a character of stops (may be null) into out; the white
    // space after a non-empty token is skipped. An empty token leaves the position at the stop.
    static const char* GetToken(const char* text, const char* stops, VaskString& out);
    // "first-second" or "*"; null when the '-' is missing.
    static const char* getRangeRespSpec(const char* text, VaskString& first, VaskString& second);
    // The above with an optional "/length".
    static const char* getRangeRespSpecWIL(const char* text, VaskString& first, VaskString& second,
                                           VaskString& length);
    // Number form: -1 not given, -2 for "*"; null on failure.
    static const char* getRangeRespSpecWIL(const char* text, int64_t* first, int64_t* second,
                                           int64_t* length);

    // An npt time ("H+:M:S[.f]" or "S[.f]") in milliseconds; -1 when invalid or too large.
    static int64_t nptToMilliSeconds(const char* text);
    // Digits up to a ':' (which must follow) into *value: the position after the ':' or null.
    static const char* calcTimes(const char* text, int64_t* value);
    // "S[.fff...]": whole seconds and milliseconds (up to three digits, padded on the right).
    static bool calcSecAndMilliSec(const char* text, int64_t* seconds, int64_t* milliSeconds);
};

#endif
