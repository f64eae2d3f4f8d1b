// The media server's device events on their way to Java: the process-wide status and sync
// queues, the signals the two pumps wait on, the enqueue functions that HTTP workers and the
// dispatch thread call, and the pumps themselves, which run on Java threads.
#ifndef PIRL_DMS_DEVICE_EVENTS_H
#define PIRL_DMS_DEVICE_EVENTS_H

#include <jni.h>

#include "PirlDeviceEvent.h"

// Room of the status queue and of the sync queue at creation (both grow).
const int PIRL_DMS_STATUS_QUEUE_SLOTS = 64;
const int PIRL_DMS_SYNC_QUEUE_SLOTS = 1;
// How long an HTTP worker waits for the app's verdict by default.
const unsigned int PIRL_DMS_ACCESS_CHECK_TIMEOUT_MS = 3000;

// Creates both queues (an old one is deleted first) and brings the status and request signals
// to one post each, so that the first call of each pump returns -1 at once. 0, or -1 when out
// of memory (nothing is left open).
int dmsEventsInitialize();
// Closes the sync queue: every access check still waiting completes with -1 and new ones get
// -1 at once, until the next dmsEventsInitialize.
void dmsEventsCloseSync();
// Deletes both queues under their mutexes (a status drain in progress ends first) and
// releases the pumps, which then return -1 at once.
void dmsEventsFinalize();

// Set by dlnadmsAddDmsCallback. Clearing it releases the blocked pumps and completes every
// waiting access check with -1; the pumps then return -1 until it is set again.
void dmsEventsSetCallbackRegistered(bool registered);
bool dmsEventsIsCallbackRegistered();

// The last status delivered to Java (-1 error, 1 stopped, 2 started), under its own mutex.
int dmsGetStatusValue();
void dmsSetStatusValue(int status);

// The wait of dmsEnqueueJAccessCheckSync, measured on the monotonic clock.
void dmsSetAccessCheckTimeoutMs(unsigned int milliseconds);
unsigned int dmsGetAccessCheckTimeoutMs();

// Append a copy to the status queue and post the status signal: 0, or -1 (nothing posted)
// for a null record, without a queue, or when out of memory.
int dmsEnqueueJUpdateStatus(int status);
int dmsEnqueueJDeviceNotify(_PirlNetworkAccessControlInterface::_ACCESS_NOTIFY_INFO* info);
int dmsEnqueueJCheckAccess(_PirlNetworkAccessControlInterface::_ACCESS_CHECK_INFO* info);
// Puts the check on the sync queue and waits for the verdict given for it: 0 allow, 1 deny,
// anything else none. -1 at once without a registered callback or an open sync queue, and
// -1 when the time-out passes or the callback is removed meanwhile.
int dmsEnqueueJAccessCheckSync(_PirlNetworkAccessControlInterface::_ACCESS_CHECK_INFO* info);

// The media-server interface's callbacks (dispatch thread): queue status 2, 1 and -1.
void OnMediaServerStarted(void* userData);
void OnMediaServerStopped(void* userData);
void OnMediaServerError(void* userData, int code);

// The two pumps (Java threads; context is passed to every Java call unchanged). They wait
// holding no lock of the caller's; a given live check runs after every wake-up, and -1 follows
// when it fails (the server went or is being built or torn down meanwhile).
// The status pump delivers every queued event under the status-queue mutex until a callback
// returns non-zero: 0 after a full drain, that value, or -1.
int dmsUpdateDmsStatus(JNIEnv* env, jobject context, jobject callback, bool (*live)() = nullptr);
// One access check answered by accessCheckByJavaSyncMethod: its verdict, or -1.
int dmsAccessCheckSync(JNIEnv* env, jobject context, jobject callback, bool (*live)() = nullptr);

#endif
