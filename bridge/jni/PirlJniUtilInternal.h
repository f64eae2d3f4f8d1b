// Internal to the bridge (tests and fuzz targets): the UTF-8 decoder behind NewStringUTF8s.
#ifndef PIRL_JNI_UTIL_INTERNAL_H
#define PIRL_JNI_UTIL_INTERNAL_H

#include <jni.h>
#include <stddef.h>

// Decodes n bytes of standard UTF-8 into UTF-16 units (room for n of them is enough: no
// byte gives more than one unit), each byte that does not begin a well-formed sequence as
// U+FFFD. Returns the units written.
size_t PirlDecodeUtf8(const char* text, size_t n, jchar* units);

#endif
