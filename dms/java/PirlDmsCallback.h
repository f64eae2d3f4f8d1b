// The media handler of the app: every container below the fixed ones asks it for a page of
// video, music or photo objects. Runs on the HTTP worker of a Browse, which is attached to the
// VM for the call and left as it came (attached or not).
#ifndef PIRL_DMS_CALLBACK_H
#define PIRL_DMS_CALLBACK_H

#include <jni.h>

#include "PirlMediaObjects.h"

// The handler (com/tavo/pirl/dlna/PirlMediaHandler): 0; 10 when one is registered already,
// 5 when it cannot be kept (a null object gives 9).
int pirl_add_dms_cb_handler(JNIEnv* env, jobject handler);
int pirl_remove_dms_cb_handler(JNIEnv* env); // 0; 10 when none is registered

// A page for the query (element 1 of mPath selects the media: 1, 2, 3 respectively): a new
// array (delete[]) of *count objects and Java's total, or null with both 0.
PirlVideoObject* pirl_dms_video_cb(PirlQueryParam* param, unsigned long* count, unsigned long* total);
PirlMusicObject* pirl_dms_music_cb(PirlQueryParam* param, unsigned long* count, unsigned long* total);
PirlPhotoObject* pirl_dms_photo_cb(PirlQueryParam* param, unsigned long* count, unsigned long* total);

// The calling thread's environment, attaching it when needed (*attached becomes 1).
JNIEnv* pirl_dms_getEnv(int* attached);
void detach_vm();

// The Java array of the handler's page (a local reference) and Java's total (below 0 read
// as 0), or null. kind is "Video", "Music" or "Photo".
jobjectArray pirl_dms_get_objects_priv(JNIEnv* env, jclass handlerClass, jobject handler, jintArray path,
                                       jint start, jint count, unsigned long* total, const char* kind);

#endif
