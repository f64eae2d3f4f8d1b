// The natives' log lines: tag "Pirl" through the Android log (its stand-in off Android).
// PIRL_JNI_LOG writes whatever the log switch says; PIRL_JNI_DLOG only while it is on.
#ifndef PIRL_JNI_LOG_H
#define PIRL_JNI_LOG_H

#include "PirlJniLoad.h"
#include "PplAndroidLogStandIn.h"

#define PIRL_JNI_LOG_TAG "Pirl"

#define PIRL_JNI_LOG(priority, ...) __android_log_print((priority), PIRL_JNI_LOG_TAG, __VA_ARGS__)
#define PIRL_JNI_DLOG(priority, ...)                                                                         \
    do {                                                                                                     \
        if (gLogEnabled) {                                                                                   \
            __android_log_print((priority), PIRL_JNI_LOG_TAG, __VA_ARGS__);                                  \
        }                                                                                                    \
    } while (0)

#endif
