// Parsers of the request values that streaming uses to ask for part of a content item: the
// byte Range and the npt time-seek range (X-Seek-Range, TimeSeekRange.dlna.org), and the
// X-AV information entry points of the server side.
#ifndef NURB_HTTP_UTIL_H
#define NURB_HTTP_UTIL_H

#include <stdint.h>

#include "PometDeviceInformation.h"

class NurbHttpUtil
{
  public:
    // "bytes=<first>-<last>[,...]" (only the first range counts). -1 marks a position not
    // given, -2 a number too large. 0; VASK_ERR_INVALID (null value); VASK_ERR_MALFORMED;
    // VASK_ERR_RANGE (first above last, or a number too large).
    static int ParseRangeHeader(const char* value, int64_t* first, int64_t* last);
    // 0 when the text is an npt-time of RFC 2326 whose milliseconds fit int64,
    // VASK_ERR_MALFORMED otherwise, VASK_ERR_INVALID for null.
    static int checkNptFormat(const char* text);
    // "npt=<start>-<end>": the non-empty parts as new texts (delete[]); an output stays null
    // when its part is absent or the pointer is null. 0, VASK_ERR_INVALID, VASK_ERR_MALFORMED,
    // VASK_ERR_NO_MEMORY.
    static int ParseXSeekRangeHeader(const char* value, char** start, char** end);

    // VaskHttpUtil's, with a null record refused (VASK_ERR_INVALID).
    static int ParsePometDeviceInformation(const char* xavInfo, const char* physicalUnitInfo,
                                           PometDeviceInformation* info);
    static void FreePometDeviceInformation(PometDeviceInformation* info);
};

#endif
