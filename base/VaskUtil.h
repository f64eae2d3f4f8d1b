// Small shared services of the base library: strict Base64, IPv4 address comparison, and
// the string helpers the text parsers use (duplication, trimming, quoted parts, escaping).
#ifndef VASK_UTIL_H
#define VASK_UTIL_H

#include <netinet/in.h>
#include <stddef.h>

#include "PplTime.h"

class VaskUtil
{
  public:
    // Standard alphabet with "=" fill, no line breaks. outLength receives the characters
    // written (no NUL is added). 0 at once for null data of length 0; VASK_ERR_BUFFER_TOO_SMALL
    // when out is null or outSize is below ceil(length / 3) * 4.
    static int Base64Enc(const char* data, size_t length, char* out, long outSize, int* outLength);
    // Encodes a C string into a new NUL-terminated buffer (delete[]); VASK_ERR_NO_MEMORY
    // with *out null when it cannot be allocated.
    static int Base64EncString(const char* text, char** out);
    // Strict decoding in groups of four; outLength receives the bytes written.
    // VASK_ERR_FAILURE for malformed input, VASK_ERR_BUFFER_TOO_SMALL when out fills up (the
    // bytes written so far are counted).
    static int Base64Dec(const char* text, size_t length, char* out, long outSize, int* outLength);
    // Decodes into a new NUL-terminated buffer (delete[]). On failure *out is null; decoded
    // data holding a NUL byte is refused with VASK_ERR_FAILURE.
    static int Base64DecString(const char* text, char** out);

    // IPv4 comparison; texts that are not dotted addresses never compare equal. Ports are ignored.
    static bool IsAddressEqual(const char* a, const char* b);
    static bool IsAddressEqual(const char* a, const sockaddr_in* b);
    static bool IsAddressEqual(const sockaddr_in* a, const sockaddr_in* b);
};

// The value of a hexadecimal digit of either case; -1 for any other character.
int vaskUtilHexValue(char c);

// Whole milliseconds from now until the deadline on the tick clock (PplGetTickTime),
// rounded down: a fraction of a millisecond left is 0, one poll that does not wait, after
// which the deadline check ends the operation. 0 once the deadline passed or when the clock
// cannot be read; at most INT_MAX. The second form takes the reading of now.
int vaskUtilMsUntil(const PplTime* deadline);
int vaskUtilMsUntil(const PplTime* deadline, const PplTime* now);

// Copies of texts are allocated with new[] without throwing; callers release them with delete[].

// The first n characters (stopping early at a NUL) plus a NUL; null for null or out of memory.
char* vaskUtilStrDup(const char* text, size_t n);
char* vaskUtilStrDup(const char* text);
// Cuts trailing spaces and tabs in place and returns the first character that is neither.
char* vaskUtilTrim(char* text);
// A copy of the text; when it is at least two characters long and begins and ends with a
// double quote, the closing quote is overwritten with NUL in place and the copy starts after
// the opening one.
char* vaskUtilParamDup(char* text);

// Quoted parts of the list parsers. *position is at an opening double quote; the part runs
// to the next unescaped double quote, a backslash inside it yields the next character, and
// both quotes stay in the result. An unterminated part (including a backslash right before
// the end of the text) fails with VASK_ERR_FAILURE; no scan steps past the terminating NUL.
//
// Returns the number of characters the part yields and moves *position past it; on failure
// *failure is set and the result is 0.
int vaskUtilGetQuotedStringLen(const char** position, int* failure);
// Copies the part to *output, moving both positions past it; 0 or VASK_ERR_FAILURE.
int vaskUtilDeescapeQuotedString(const char** position, char** output);

// Writes text into out (size bytes, NUL included) with each comma and backslash preceded by
// a backslash; *written receives the characters written. When a character or an escape pair
// does not fit with the NUL after it, writing stops there (the text stays terminated when
// size > 0) and the result is VASK_ERR_BUFFER_TOO_SMALL.
int vaskUtilEscapeCSV(const char* text, char* out, unsigned long size, unsigned long* written);

// The length of the longest prefix of text (stopping at its NUL) that holds at most max bytes
// and ends at a whole UTF-8 character, so that a cut never splits a multi-byte sequence.
size_t vaskUtilUtf8CutLength(const char* text, size_t max);

#endif
