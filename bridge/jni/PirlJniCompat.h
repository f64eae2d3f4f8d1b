// Smooths the two places where Android's jni.h and OpenJDK's differ, so the natives build
// against either: the environment argument of AttachCurrentThread and the constness of the
// text fields of JNINativeMethod.
#ifndef PIRL_JNI_COMPAT_H
#define PIRL_JNI_COMPAT_H

#include <jni.h>

// Attaches the calling thread without thread arguments; the JNI result.
inline jint PirlAttachCurrentThread(JavaVM* vm, JNIEnv** env)
{
#ifdef __ANDROID__
    return vm->AttachCurrentThread(env, nullptr);
#else
    return vm->AttachCurrentThread(reinterpret_cast<void**>(env), nullptr);
#endif
}

// A text for a JNINativeMethod field: OpenJDK declares char*, Android const char*. The VM
// never writes through it.
inline char* PirlJniText(const char* text)
{
    return const_cast<char*>(text);
}

#endif
