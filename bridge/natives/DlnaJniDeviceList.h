// The device-list notifier shared by the device-list natives.
#ifndef DLNA_JNI_DEVICE_LIST_H
#define DLNA_JNI_DEVICE_LIST_H

#include <jni.h>

enum { PIRL_DEVICE_SNAPSHOT_LIMIT = 128 }; // devices in one snapshot

// Purges inactive devices while the offline mask is on, takes a snapshot of the list and hands
// it to callback.notifyDeviceListChanged outside every lock: the callback's int, or -1 when
// not running, stopped meanwhile, the callback class or method missing or the call threw; 0
// when an array could not be made. The caller holds no bridge lock.
int NotifyDeviceListChanged(JNIEnv* env, jobject callback);

#endif
