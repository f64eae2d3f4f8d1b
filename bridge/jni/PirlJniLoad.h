// The library's load hook and the two process-wide values it sets: the VM and the log
// switch. Both are written only inside JNI_OnLoad, before any native can run.
#ifndef PIRL_JNI_LOAD_H
#define PIRL_JNI_LOAD_H

#include <jni.h>

extern JavaVM* gVM;     // the VM that loaded the library; null before
extern int gLogEnabled; // 1 when com/tavo/pirl/dlna/Log.DEBUG was true at load

extern "C" JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void* reserved);

// Binds the three natives of com/tavo/pirl/dlna/DlnaUploadJni: 0, or -1 when the class or
// one of its methods is missing.
int register_com_tavo_dlna_pirl_DlnaUploadJni(JNIEnv* env);

#endif
