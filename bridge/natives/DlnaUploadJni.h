// The natives of com/tavo/pirl/dlna/DlnaUploadJni, bound by RegisterNatives at load (their
// names are not exported).
#ifndef DLNA_UPLOAD_JNI_H
#define DLNA_UPLOAD_JNI_H

#include <jni.h>

jobject JNICALL DlnaUploadJni_native_createObject(JNIEnv* env, jclass cls, jstring udn, jstring containerId,
                                                  jstring elements);
void JNICALL DlnaUploadJni_native_updateObject(JNIEnv* env, jclass cls, jstring udn, jstring objectId,
                                               jobject current, jobject next);
void JNICALL DlnaUploadJni_native_destroyObject(JNIEnv* env, jclass cls, jstring udn, jstring objectId);

#endif
