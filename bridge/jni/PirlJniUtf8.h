// Copies of Java strings in standard UTF-8, for text that leaves the VM towards the network
// (DIDL-Lite, headers): a character outside the BMP is one 4-byte sequence, never a CESU-8
// pair, and a text holding U+0000 is refused rather than written as C0 80.
#ifndef PIRL_JNI_UTF8_H
#define PIRL_JNI_UTF8_H

#include <jni.h>

class PirlJniUtf8
{
  public:
    // A new text (delete[]). PIRL_ERR_INVALID_ARG for a null string or one holding U+0000,
    // PIRL_ERR_NOMEM. A lone surrogate becomes U+FFFD.
    static int NewCString(JNIEnv* env, jstring s, char** out);
    // At most size - 1 bytes and a NUL, cut before the first character that does not fit whole.
    // A null string gives "". Codes as NewCString.
    static int CopyCString(JNIEnv* env, jstring s, char* buffer, unsigned size);
    // The String field `name` of obj read with CopyCString; PIRL_ERR_FAILED when the field is
    // missing (the lookup's exception is cleared).
    static int GetStrFromJObjField(JNIEnv* env, jclass cls, jobject obj, const char* name, char* buffer,
                                   unsigned size);
};

#endif
