// Test helper: binds the upload natives of the Java content handler in a test process, which
// is no shared library the VM searches for them. Header only.
#ifndef PIRL_CONTENT_HANDLER_NATIVES_H
#define PIRL_CONTENT_HANDLER_NATIVES_H

#include <jni.h>

#include "PirlContentHandlerJni.h"

inline bool PirlRegisterContentHandlerNatives(JNIEnv* env)
{
    jclass cls = env->FindClass("com/tavo/pirl/dlna/dms/streaming/PirlContentHandler");
    if (cls == nullptr) {
        env->ExceptionClear();
        return false;
    }
    const JNINativeMethod natives[] = {
        {const_cast<char*>("startUpload"), const_cast<char*>("(Ljava/lang/String;)I"),
         reinterpret_cast<void*>(Java_com_tavo_pirl_dlna_dms_streaming_PirlContentHandler_startUpload)},
        {const_cast<char*>("uploadSucceeded"), const_cast<char*>("(J)I"),
         reinterpret_cast<void*>(Java_com_tavo_pirl_dlna_dms_streaming_PirlContentHandler_uploadSucceeded)},
        {const_cast<char*>("uploadFailed"), const_cast<char*>("()I"),
         reinterpret_cast<void*>(Java_com_tavo_pirl_dlna_dms_streaming_PirlContentHandler_uploadFailed)},
    };
    bool ok = env->RegisterNatives(cls, natives, 3) == 0;
    if (!ok) {
        env->ExceptionClear();
    }
    env->DeleteLocalRef(cls);
    return ok;
}

#endif
