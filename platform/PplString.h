// Case-insensitive comparison and duplication of C strings, and the strict whole-text
// number conversions every parser of the library uses to accept only a whole number.
#ifndef PPL_STRING_H
#define PPL_STRING_H

#include <stddef.h>
#include <stdint.h>

#include "PplStatus.h"

#ifdef __cplusplus
extern "C" {
#endif

int PplStrCaseCmp(const char* a, const char* b);
int PplStrNCaseCmp(const char* a, const char* b, size_t n);
// A copy allocated with new[] (release with delete[]); null when out of memory. text must not be null.
char* PplStrDup(const char* text);

// Each conversion sets *out to 0 first, then accepts optional leading white space and the
// number with nothing after it; anything else gives PPL_STATUS_INVALID. With trailing
// characters *out holds the converted prefix, on overflow it holds 0.
PplStatus PplStrToInt32(const char* text, int32_t* out);      // optional sign
PplStatus PplStrToInt64(const char* text, int64_t* out);      // optional sign
PplStatus PplStrToUInt32(const char* text, uint32_t* out);    // a minus sign is refused
PplStatus PplStrToUInt32Hex(const char* text, uint32_t* out); // base 16, optional 0x
PplStatus PplStrToUInt64(const char* text, uint64_t* out);    // at most one '+', up to 20 digits

#ifdef __cplusplus
}
#endif

#endif
