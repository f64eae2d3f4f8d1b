// A general lookup of text properties through a Java object the app registers (its method
// `get`). Usable from any thread: a native thread is attached for the call and detached after.
#ifndef PIRL_PROPERTY_H
#define PIRL_PROPERTY_H

#include <jni.h>

class PirlProperty
{
  public:
    // 0; 9 for a null object, 10 when one is registered already, 5 when it cannot be kept.
    static int addCallback(JNIEnv* env, jobject obj);
    static int removeCallback(JNIEnv* env); // 0; 10 when none is registered
    // The property's text (delete[]) or null.
    static char* get(const char* key);
};

#endif
