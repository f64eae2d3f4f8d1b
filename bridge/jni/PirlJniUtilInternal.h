// Internal to the bridge (tests and fuzz targets): the two text conversions behind
// NewStringUTF8s and the copies of Java strings, as pure functions.
#ifndef PIRL_JNI_UTIL_INTERNAL_H
#define PIRL_JNI_UTIL_INTERNAL_H

#include <jni.h>
#include <stddef.h>
#include <stdint.h>

// Decodes n bytes of standard UTF-8 into UTF-16 units (room for n of them is enough: no
// byte gives more than one unit), each byte that does not begin a well-formed sequence as
// U+FFFD. Returns the units written.
size_t PirlDecodeUtf8(const char* text, size_t n, jchar* units);

// Bytes of the standard UTF-8 of n UTF-16 units, a lone surrogate counted as U+FFFD; SIZE_MAX
// when a unit is U+0000, which a C string cannot hold.
size_t PirlUtf8LengthOfUtf16(const jchar* units, size_t n);
// Writes that UTF-8 and a NUL to out, which has room for the length above + 1.
void PirlEncodeUtf8(const jchar* units, size_t n, char* out);

#endif
