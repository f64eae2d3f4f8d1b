// The natives of com/tavo/pirl/dlna/dms/streaming/PirlContentHandler, through which a Java
// content handler reports the start, success and failure of its upload. Bound by their
// exported JNI names; each returns 0, or 10001 with a warning line.
#ifndef PIRL_CONTENT_HANDLER_JNI_H
#define PIRL_CONTENT_HANDLER_JNI_H

#include <jni.h>

extern "C" {
JNIEXPORT jint JNICALL Java_com_tavo_pirl_dlna_dms_streaming_PirlContentHandler_startUpload(JNIEnv* env,
                                                                                            jobject self,
                                                                                            jstring url);
JNIEXPORT jint JNICALL Java_com_tavo_pirl_dlna_dms_streaming_PirlContentHandler_uploadSucceeded(JNIEnv* env,
                                                                                                jobject self,
                                                                                                jlong size);
JNIEXPORT jint JNICALL Java_com_tavo_pirl_dlna_dms_streaming_PirlContentHandler_uploadFailed(JNIEnv* env,
                                                                                             jobject self);
}

#endif
