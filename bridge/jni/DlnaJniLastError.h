// The last-error store of the control-point natives: the latest outcome globally, and per
// device (by a hash of its UDN) for at most 128 devices. Java reads it with dlnaGetLastError
// and dlnaGetLastErrorMsg.
#ifndef DLNA_JNI_LAST_ERROR_H
#define DLNA_JNI_LAST_ERROR_H

#include <jni.h>
#include <stdint.h>

// The natives' own failure texts.
#define DLNA_JNI_MSG_INTERNAL_ERROR "internal error" // a Java string unreadable, an object not made
#define DLNA_JNI_MSG_NO_MEMORY "no memory"

enum {
    DLNA_JNI_LAST_ERROR_CAPACITY = 128, // devices remembered; the smallest key goes first
};

// Records an outcome: always globally, and for the device when udn is not null. A null
// message is the empty text; code 0 with no message is how a success clears the device.
void DlnaJni_SetError(int code, const char* message, const char* udn);
// Forgets one device's entry in both maps (the device left the list).
void DlnaJni_RemoveError(const char* udn);
// Forgets every device's entry (the control point stops); the global outcome stays.
void DlnaJni_ClearDeviceErrors();
// The key of a UDN: key * 37 + byte over its bytes, modulo 2^64.
uint64_t DlnaJni_UdnKey(const char* udn);

extern "C" {
JNIEXPORT jint JNICALL Java_com_tavo_pirl_dlna_DlnaJni_dlnaGetLastError(JNIEnv* env, jclass cls, jstring udn);
JNIEXPORT jstring JNICALL Java_com_tavo_pirl_dlna_DlnaJni_dlnaGetLastErrorMsg(JNIEnv* env, jclass cls,
                                                                              jstring udn);
}

#endif
