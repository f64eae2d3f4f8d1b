// Small HTTP-level value functions shared by the message, connection, server and client
// code: the X-AV information values, RFC 1123 dates, MIME types by extension and the token
// functions of the head parsers.
#ifndef VASK_HTTP_UTIL_H
#define VASK_HTTP_UTIL_H

#include <stddef.h>
#include <stdint.h>

#include "PometDeviceInformation.h"
#include "PplTime.h"

class VaskHttpUtil
{
  public:
    // Longest X-AV-Client-Info / X-AV-Server-Info value: its header line fits 128 bytes.
    static constexpr size_t m_MAX_XAV_INFO_LENGTH = 108;
    // Longest physical-unit header line (name, ": ", value line, CR LF) and its fold.
    static constexpr size_t m_MAX_XAV_LINE_LENGTH = 128;
    // Longest value read by the information parser.
    static constexpr size_t m_MAX_INFORMATION_LENGTH = 8192;
    // Characters of an RFC 1123 date ("Sun, 06 Nov 1994 08:49:37 GMT").
    static constexpr int m_DATE_LENGTH = 29;

    // "av=%s;[ hn=\"%s\";] cn=\"%s\"; mn=\"%s\"; mv=\"%s\";" into a new array (delete[]).
    // VASK_ERR_INVALID for a null required field or output, a forbidden or control character,
    // or a value over m_MAX_XAV_INFO_LENGTH; VASK_ERR_NO_MEMORY. *out stays null on failure.
    static int CreateXAvInfo(const char* av, const char* hn, const char* cn, const char* mn, const char* mv,
                             char** out);
    // "pa=\"<escaped pa>\";[ pl=<pl>;]", the pl part folded onto a continuation line (CR LF
    // before it) when one line would exceed m_MAX_XAV_LINE_LENGTH. An empty pa without pl
    // gives 0 and a null *out. VASK_ERR_INVALID, VASK_ERR_NO_MEMORY.
    static int CreateXAvPhysicalUnitInfo(const char* pa, const char* pl, char** out);
    // Both values, or neither: *xavInfo and *physicalUnitInfo start null.
    static int BuildPometDeviceInformation(const PometDeviceInformation* info, char** xavInfo,
                                           char** physicalUnitInfo);
    // Fills info (first freed) from either value or both; 0 or VASK_ERR_MALFORMED (info is
    // then freed and emptied). Both texts null: 0 and an empty record.
    static int ParsePometDeviceInformation(const char* xavInfo, const char* physicalUnitInfo,
                                           PometDeviceInformation* info);
    static void FreePometDeviceInformation(PometDeviceInformation* info);
    // The physical unit of an X-AV-Physical-Unit-Info value as a new text (delete[]): the
    // Base64 decoding of pl when present, else pa. Null on failure with *result (when given)
    // VASK_ERR_MALFORMED, VASK_ERR_NO_MEMORY or the Base64 decoder's code.
    static char* GetPhysicalUnitInfo(const char* physicalUnitInfo, int* result);
    // The mn item of a client or server value as a new text (delete[]); null on failure.
    static char* GetModelName(const char* xavInfo, int* result);

    // RFC 1123 date in UTC, at most size - 2 characters, NUL-terminated (31 bytes hold it).
    // VASK_ERR_BUFFER_TOO_SMALL for a size below 2, VASK_ERR_CREATE when the date was cut,
    // VASK_ERR_INVALID for null arguments, the conversion's code when it fails.
    static int CreateDateString(const PplTime* time, char* buffer, int size);
    // The same for the current time; VASK_ERR_CREATE when the clock cannot be read.
    static int CreateDateString(char* buffer, int size);

    // A constant MIME type for the file name's extension (ignoring case).
    static const char* CreateMimeTypeString(const char* fileName);

    // The white space of HTTP heads: SP or HT.
    static bool IsSpace(char c) { return c == ' ' || c == '\t'; }

    // Token functions of the head parsers. GetNextColon / GetNextSpace: the first ':' / SP or
    // HT, null at the end of the text or at a CR LF pair. SkipSpaces: past SP and HT.
    static const char* GetNextColon(const char* text);
    static const char* GetNextSpace(const char* text);
    static const char* SkipSpaces(const char* text);
    // The end of text (its NUL) moved back over SP and HT, never before text.
    static const char* TrimEndSpaces(const char* text);
    // end moved back over SP and HT, never before begin.
    static const char* TrimEndSpaces(const char* begin, const char* end);
    // True when the text is empty or all decimal digits (false for null).
    static bool IsDisit(const char* text);

    // Reads length characters that must all be decimal digits (at least one) into *value.
    // 0; VASK_ERR_MALFORMED for no digits or another character; VASK_ERR_RANGE when the
    // number does not fit int64.
    static int ParseDecimal(const char* text, size_t length, int64_t* value);
};

#endif
