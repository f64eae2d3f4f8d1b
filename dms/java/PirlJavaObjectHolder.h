// One Java object registered with the library (a global reference), shared between the Java
// threads that register and remove it and the native threads that call it. A user works with
// its own local reference taken under the mutex, so a removal never frees an object in use.
#ifndef PIRL_JAVA_OBJECT_HOLDER_H
#define PIRL_JAVA_OBJECT_HOLDER_H

#include <jni.h>

#include "VaskMutex.h"

class PirlJavaObjectHolder
{
  public:
    PirlJavaObjectHolder() = default;
    // 0; 10 when an object is held already (it is kept), 9 for a null object, 5 when the
    // global reference cannot be made.
    int Set(JNIEnv* env, jobject obj);
    // 0; 10 when none is held.
    int Clear(JNIEnv* env);
    bool IsSet();
    // A new local reference to the held object, or null when none is held.
    jobject NewLocalRef(JNIEnv* env);

    PirlJavaObjectHolder(const PirlJavaObjectHolder&) = delete;
    PirlJavaObjectHolder& operator=(const PirlJavaObjectHolder&) = delete;

  private:
    VaskMutex m_mutex;
    jobject m_ref = nullptr;
};

#endif
