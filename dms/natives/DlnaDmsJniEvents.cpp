// The natives of com/tavo/pirl/dlna/DlnaDmsJni that carry device events to Java: the two
// pumps, the registration of the media handler that lets them deliver, and the status.
#include <jni.h>

#include "PirlDmsCallback.h"
#include "PirlDmsDeviceEvents.h"
#include "PirlDmsServerState.h"
#include "PirlJniLog.h"

extern "C" JNIEXPORT jint JNICALL Java_com_tavo_pirl_dlna_DlnaDmsJni_dlnadmsUpdateDmsStatus(JNIEnv* env,
                                                                                            jclass,
                                                                                            jobject context,
                                                                                            jobject callback)
{
    // Waits outside the lifetime lock (a finalisation would wait for it for ever); the
    // event queues guard themselves and are gone once the server is.
    return dmsUpdateDmsStatus(env, context, callback, PirlDmsServerLive);
}

extern "C" JNIEXPORT jint JNICALL Java_com_tavo_pirl_dlna_DlnaDmsJni_dlnadmsAccessCheckSync(JNIEnv* env,
                                                                                            jclass,
                                                                                            jobject context,
                                                                                            jobject callback)
{
    return dmsAccessCheckSync(env, context, callback, PirlDmsServerLive);
}

extern "C" JNIEXPORT jint JNICALL Java_com_tavo_pirl_dlna_DlnaDmsJni_dlnadmsGetStatus(JNIEnv*, jclass)
{
    return dmsGetStatusValue();
}

extern "C" JNIEXPORT jint JNICALL Java_com_tavo_pirl_dlna_DlnaDmsJni_dlnadmsAddDmsCallback(JNIEnv* env,
                                                                                           jclass,
                                                                                           jobject handler)
{
    PIRL_JNI_LOG(ANDROID_LOG_DEBUG, "dlnadmsAddDmsCallback");
    dmsEventsSetCallbackRegistered(true);
    (void)pirl_add_dms_cb_handler(env, handler);
    return 0;
}

extern "C" JNIEXPORT jint JNICALL Java_com_tavo_pirl_dlna_DlnaDmsJni_dlnadmsRemoveDmsCallback(JNIEnv* env,
                                                                                              jclass)
{
    PIRL_JNI_LOG(ANDROID_LOG_DEBUG, "dlnadmsRemoveDmsCallback");
    // Releases the blocked pumps and every waiting access check before the handler goes.
    dmsEventsSetCallbackRegistered(false);
    (void)pirl_remove_dms_cb_handler(env);
    return 0;
}
