// The device-event queues and pumps. Lock order: the status-queue (or sync-queue) mutex, then
// a queue's own mutex; the status-value mutex alone. The status pump holds the status-queue
// mutex across its Java calls; the access-check pump never holds the sync-queue mutex while
// Java decides, so a hung callback delays no worker past its own time-out.
#include "PirlDmsDeviceEvents.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>

#include "PirlJniLog.h"
#include "PirlJniUtil.h"
#include "PirlNacUtil.h"
#include "PirlPumpSignal.h"
#include "VaskMutex.h"

using namespace _PirlNetworkAccessControlInterface;

namespace
{

const char kStatusCallbackClass[] = "com/tavo/pirl/dlna/DmsStatusCallback";
const char kAccessCheckCallbackClass[] = "com/tavo/pirl/dlna/DmsAccessCheckCallback";
const char kCheckInfoSig[] = "(Landroid/content/Context;Lcom/tavo/pirl/dlna/PirlNacAccessCheckInfo;)I";
const char kNotifyInfoSig[] = "(Landroid/content/Context;Lcom/tavo/pirl/dlna/PirlNacAccessNotifyInfo;)I";

// Made on first use and never destroyed: a pump or worker may still be inside when the
// process ends its statics.
struct DeviceEvents {
    VaskMutex statusValueMutex;
    // The same value that OnMediaServerStopped queues, so a status read before any event reports a
    // stopped server.
    int statusValue = 1;

    VaskMutex statusQueueMutex;
    PirlDeviceEventQueue* statusQueue = nullptr;
    // Atomic because StatusLive reads it without the queue mutex.
    std::atomic<bool> statusOpen{false};
    PirlPumpSignal statusSignal;

    // Guards the sync queue pointer and every request; completion is signalled on syncDone.
    std::mutex syncQueueMutex;
    std::condition_variable syncDone;
    PirlDeviceEventQueue* syncQueue = nullptr;
    std::atomic<bool> syncOpen{false};
    uint64_t syncGeneration = 0; // bumped when every waiting check is released
    PirlPumpSignal requestSignal;

    std::atomic<bool> callbackRegistered{false};
    std::atomic<unsigned int> accessCheckTimeoutMs{PIRL_DMS_ACCESS_CHECK_TIMEOUT_MS};
};

DeviceEvents& Events()
{
    // The language makes this first-use initialisation thread-safe, so pumps and workers may race
    // to it.
    static DeviceEvents* events = new DeviceEvents;
    return *events;
}

// The condition a status pump waits under: it turns false once the callback is unregistered or the
// queue is closed.
bool StatusLive()
{
    return Events().callbackRegistered.load() && Events().statusOpen.load();
}
bool SyncLive()
{
    return Events().callbackRegistered.load() && Events().syncOpen.load();
}

// With the sync-queue mutex held: every queued check completes with -1 and is dropped, and
// the workers whose check a pump holds stop waiting for it.
void ReleaseSyncLocked(DeviceEvents& events)
{
    if (events.syncQueue != nullptr) {
        while (pirlDeviceEvent* event = events.syncQueue->GetQueue()) {
            if (event->request != nullptr) {
                // Marked before the event is deleted. The worker then sees that its check has left
                // the queue and does not look for it there.
                event->request->m_state = pirlAccessCheckRequest::WITHDRAWN;
                event->request->m_verdict = -1;
            }
            pirlDeleteDeviceEvent(event);
        }
    }
    // Checks held by a pump are not in the queue, so the loop above cannot reach them. Their
    // workers notice the changed generation instead.
    ++events.syncGeneration;
    events.syncDone.notify_all();
}

// Shared path of the three queueing calls without an answer. The queue pointer is checked under
// the mutex, as it is null before dmsEventsInitialize and after dmsEventsFinalize.
template <typename Add> int EnqueueStatus(Add add)
{
    DeviceEvents& events = Events();
    {
        VaskMutexGuard guard(events.statusQueueMutex);
        if (events.statusQueue == nullptr || add(*events.statusQueue) != 0) {
            return -1;
        }
    }
    // Posted after the mutex is released, so a woken pump does not run straight into it, and only
    // when something was queued.
    events.statusSignal.Post();
    return 0;
}

// Calls an int method of the callback; -1 for a missing class or method or a Java exception.
int CallJava(JNIEnv* env, jobject callback, const char* className, const char* method, const char* sig,
             jobject context, jvalue argument, bool isInt)
{
    PirlLocalRef<jclass> cls(env, env->FindClass(className));
    if (!cls) {
        // A failed lookup leaves a Java exception pending, and most JNI calls are not allowed
        // until it is cleared.
        PirlJniUtil::ClearException(env);
        // Skips the package for the log: the prefix has 19 characters, sizeof gives 20 with the
        // terminator, and minus 1 leaves "DmsStatusCallback". So className must begin with that
        // prefix.
        PIRL_JNI_DLOG(ANDROID_LOG_WARN, "%s class could not find.",
                      className + sizeof("com/tavo/pirl/dlna/") - 1);
        return -1;
    }
    jmethodID id = env->GetMethodID(cls.get(), method, sig);
    if (id == nullptr) {
        PirlJniUtil::ClearException(env);
        PIRL_JNI_DLOG(ANDROID_LOG_WARN, "%s method could not find.", method);
        return -1;
    }
    // isInt must agree with both the signature and the jvalue member that was set. An int and an
    // object reference differ in size as variable arguments, so a mismatch would pass garbage to
    // Java.
    jint result = isInt ? env->CallIntMethod(callback, id, context, argument.i)
                        : env->CallIntMethod(callback, id, context, argument.l);
    // After an exception the returned number has no meaning, so it is replaced by -1.
    if (PirlJniUtil::ClearException(env)) {
        PIRL_JNI_DLOG(ANDROID_LOG_WARN, "%s threw", method);
        return -1;
    }
    return result;
}

jobject NewCheckInfo(JNIEnv* env, const _ACCESS_CHECK_INFO& c)
{
    return PirlNacUtil::CreateAccessCheckInfoInstance(
        env, c.clientMacAddress, c.clientIpAddress, c.clientPort, c.method, c.uri, c.localIpAddress,
        c.localPort, c.accessFromLocal, c.avClientInfo, c.physicalUnitInfo, c.soapAction);
}

// One event of the status pump; the event stays the caller's.
int Deliver(JNIEnv* env, jobject context, jobject callback, const pirlDeviceEvent& event, int result)
{
    jvalue argument;
    switch (event.type) {
    case PIRL_DEVICE_EVENT_STATUS:
        // Set first: dlnadmsGetStatus tells the truth even when Java fails.
        dmsSetStatusValue(event.status);
        argument.i = event.status;
        return CallJava(env, callback, kStatusCallbackClass, "updateStatus", "(Landroid/content/Context;I)I",
                        context, argument, true);
    case PIRL_DEVICE_EVENT_ACCESS_CHECK: {
        // An event without its copy takes the same way out as a failed object creation: info is
        // null and the result is -1.
        PirlLocalRef<jobject> info(env, event.check ? NewCheckInfo(env, event.check->info) : nullptr);
        if (!info) {
            return -1;
        }
        argument.l = info.get();
        return CallJava(env, callback, kStatusCallbackClass, "updateAccessCheckInfo", kCheckInfoSig, context,
                        argument, false);
    }
    case PIRL_DEVICE_EVENT_ACCESS_NOTIFY: {
        if (!event.notify) {
            return -1;
        }
        const _ACCESS_NOTIFY_INFO& n = event.notify->info;
        PirlLocalRef<jobject> info(env, PirlNacUtil::CreateAccessNotifyInfoInstance(
                                            env, n.layer, n.status, n.avClientInfo, n.physicalUnitInfo,
                                            n.clientMacAddress, n.clientIpAddress));
        if (!info) {
            return -1;
        }
        argument.l = info.get();
        return CallJava(env, callback, kStatusCallbackClass, "updateAccessNotifyInfo", kNotifyInfoSig,
                        context, argument, false);
    }
    default:
        PIRL_JNI_DLOG(ANDROID_LOG_WARN, "Unknown event: %d", event.type);
        // Hands back the result so far. After a delivery that gave 0 the pump goes on past an
        // unknown event; as the first event it leaves the initial -1 and ends the pump's loop.
        return result;
    }
}

} // namespace

// Both queues are allocated before anything is replaced, so a failure leaves the current state
// untouched. May be called again while running: events left in the old queues are dropped.
int dmsEventsInitialize()
{
    DeviceEvents& events = Events();
    std::unique_ptr<PirlDeviceEventQueue> status(new (std::nothrow)
                                                     PirlDeviceEventQueue(PIRL_DMS_STATUS_QUEUE_SLOTS));
    std::unique_ptr<PirlDeviceEventQueue> sync(new (std::nothrow)
                                                   PirlDeviceEventQueue(PIRL_DMS_SYNC_QUEUE_SLOTS));
    if (!status || !sync) {
        return -1;
    }
    {
        VaskMutexGuard guard(events.statusQueueMutex);
        delete events.statusQueue;
        events.statusQueue = status.release();
        events.statusOpen.store(true);
    }
    {
        std::lock_guard<std::mutex> guard(events.syncQueueMutex);
        // Must come before the old queue is deleted: waiting workers are let go with -1, and the
        // request references are dropped under the mutex they need.
        ReleaseSyncLocked(events);
        delete events.syncQueue;
        events.syncQueue = sync.release();
        events.syncOpen.store(true);
    }
    // Signals are renewed only when both queues are open, so a pump that gets through finds a
    // queue to read.
    events.statusSignal.Reset();
    events.statusSignal.Post();
    events.requestSignal.Reset();
    events.requestSignal.Post();
    return 0;
}

// Stops synchronous checks only; the queue object and the status side stay. Setting the flag and
// releasing under one lock means a worker is either released here or refused when it tries to
// queue.
void dmsEventsCloseSync()
{
    DeviceEvents& events = Events();
    std::lock_guard<std::mutex> guard(events.syncQueueMutex);
    events.syncOpen.store(false);
    ReleaseSyncLocked(events);
}

void dmsEventsFinalize()
{
    DeviceEvents& events = Events();
    {
        // A status pump holds this mutex during its Java calls, so finalizing waits for such a
        // delivery to end. Status events not yet delivered are dropped.
        VaskMutexGuard guard(events.statusQueueMutex);
        events.statusOpen.store(false);
        delete events.statusQueue;
        events.statusQueue = nullptr;
    }
    {
        std::lock_guard<std::mutex> guard(events.syncQueueMutex);
        events.syncOpen.store(false);
        ReleaseSyncLocked(events);
        delete events.syncQueue;
        events.syncQueue = nullptr;
    }
    // Woken after both flags are cleared, so that the pumps find their wait conditions false.
    events.statusSignal.WakeAll();
    events.requestSignal.WakeAll();
}

// Registering just sets the flag. Unregistering clears it first, then releases every waiting
// worker with -1 and wakes the pumps; queued status events are kept.
void dmsEventsSetCallbackRegistered(bool registered)
{
    DeviceEvents& events = Events();
    events.callbackRegistered.store(registered);
    if (registered) {
        return;
    }
    {
        std::lock_guard<std::mutex> guard(events.syncQueueMutex);
        ReleaseSyncLocked(events);
    }
    events.statusSignal.WakeAll();
    events.requestSignal.WakeAll();
}

bool dmsEventsIsCallbackRegistered()
{
    return Events().callbackRegistered.load();
}

int dmsGetStatusValue()
{
    DeviceEvents& events = Events();
    VaskMutexGuard guard(events.statusValueMutex);
    return events.statusValue;
}

// Changes the value without telling Java. Deliver calls this for each status event before it calls
// Java.
void dmsSetStatusValue(int status)
{
    DeviceEvents& events = Events();
    VaskMutexGuard guard(events.statusValueMutex);
    events.statusValue = status;
}

// Applies to checks that start later; one already waiting keeps the deadline it computed.
void dmsSetAccessCheckTimeoutMs(unsigned int milliseconds)
{
    Events().accessCheckTimeoutMs.store(milliseconds);
}
unsigned int dmsGetAccessCheckTimeoutMs()
{
    return Events().accessCheckTimeoutMs.load();
}

// Returning 0 means queued, not delivered: dmsGetStatusValue keeps the earlier value until a pump
// handles the event.
int dmsEnqueueJUpdateStatus(int status)
{
    return EnqueueStatus(
        [status](PirlDeviceEventQueue& queue) { return queue.EnqueueJUpdateStatus(status); });
}

// The record is copied before this returns, so the caller may reuse or free its texts at once.
int dmsEnqueueJDeviceNotify(_ACCESS_NOTIFY_INFO* info)
{
    if (info == nullptr) {
        PIRL_JNI_DLOG(ANDROID_LOG_WARN, "pAccessNotifyInfo is NULL");
        return -1;
    }
    return EnqueueStatus([info](PirlDeviceEventQueue& queue) { return queue.EnqueueJDeviceNotify(info); });
}

// Does not wait for Java. The answer becomes the return value of the pump that delivers the event
// and does not come back here.
int dmsEnqueueJCheckAccess(_ACCESS_CHECK_INFO* info)
{
    if (info == nullptr) {
        PIRL_JNI_DLOG(ANDROID_LOG_WARN, "pAccessCheckInfo is NULL");
        return -1;
    }
    return EnqueueStatus([info](PirlDeviceEventQueue& queue) { return queue.EnqueueJCheckAccess(info); });
}

// Queues a check for dmsAccessCheckSync and blocks until it is answered, released or timed out.
// Java's answer is returned as it is; every other ending gives -1.
int dmsEnqueueJAccessCheckSync(_ACCESS_CHECK_INFO* info)
{
    if (info == nullptr) {
        PIRL_JNI_DLOG(ANDROID_LOG_WARN, "pAccessCheckInfo is NULL");
        return -1;
    }
    DeviceEvents& events = Events();
    // Nobody would answer: the table decides now rather than after the time-out.
    if (!events.callbackRegistered.load()) {
        return -1;
    }
    std::unique_ptr<pirlDeviceEvent> event(new (std::nothrow) pirlDeviceEvent);
    if (!event) {
        return -1;
    }
    event->type = PIRL_DEVICE_EVENT_ACCESS_CHECK;
    event->check.reset(pirlCopyAccessCheckInfo(*info));
    if (!event->check) {
        return -1;
    }
    pirlAccessCheckRequest* request = new (std::nothrow) pirlAccessCheckRequest;
    if (request == nullptr) {
        return -1;
    }
    // Fixed before the lock is taken, so time spent waiting for the mutex counts too. The steady
    // clock keeps changes of the system time out of it.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(events.accessCheckTimeoutMs.load());

    std::unique_lock<std::mutex> lock(events.syncQueueMutex);
    if (events.syncQueue == nullptr || !events.syncOpen.load()) {
        request->Release();
        return -1;
    }
    // Two references from here: the worker's own and the event's. Each side drops one, so the
    // request outlives whichever finishes first.
    request->Retain();
    event->request = request;
    // Kept to identify the event later. Once the lock is open a pump may delete the event, so the
    // pointer must not be followed unless Remove succeeds.
    pirlDeviceEvent* queued = event.get();
    if (!events.syncQueue->Enqueue(queued)) {
        pirlDeleteDeviceEvent(event.release()); // drops the event's reference (the mutex is held)
        request->Release();
        return -1;
    }
    event.release();
    // Read in the same locked section as the enqueue, so a release that comes at any time
    // afterwards shows as a different number.
    const uint64_t generation = events.syncGeneration;
    lock.unlock();
    events.requestSignal.Post();

    lock.lock();
    // The condition is tested before sleeping, so an answer given while the lock was open is not
    // missed. notify_all wakes every worker, and those whose own check is unfinished go back to
    // waiting.
    events.syncDone.wait_until(lock, deadline, [&] {
        return request->m_state == pirlAccessCheckRequest::DONE || events.syncGeneration != generation;
    });
    int verdict = -1;
    // Tested first, so an answer that arrived together with a time-out or a release still counts.
    if (request->m_state == pirlAccessCheckRequest::DONE) {
        verdict = request->m_verdict;
    } else if (request->m_state == pirlAccessCheckRequest::QUEUED) {
        // Still in the queue it was put on (a release or a close would have marked it).
        if (events.syncQueue != nullptr && events.syncQueue->Remove(queued)) {
            // Taking the event out keeps Java from being asked for an answer nobody awaits, and
            // deleting it drops the event's reference.
            pirlDeleteDeviceEvent(queued);
        }
        request->m_state = pirlAccessCheckRequest::WITHDRAWN;
    } else {
        // A pump holds it and finds it withdrawn when Java returns.
        request->m_state = pirlAccessCheckRequest::WITHDRAWN;
    }
    // The worker's reference goes last and with the mutex held. If a pump still has the event, its
    // reference keeps the request alive.
    request->Release();
    return verdict;
}

// Reports through the queue, not by setting the value: status 2 becomes visible once a status pump
// delivers it.
void OnMediaServerStarted(void* userData)
{
    (void)userData;
    PIRL_JNI_DLOG(ANDROID_LOG_DEBUG, "************************");
    PIRL_JNI_DLOG(ANDROID_LOG_DEBUG, "* Started Media Server *");
    PIRL_JNI_DLOG(ANDROID_LOG_DEBUG, "************************");
    (void)dmsEnqueueJUpdateStatus(2);
}

void OnMediaServerStopped(void* userData)
{
    (void)userData;
    PIRL_JNI_DLOG(ANDROID_LOG_DEBUG, "++++++++++++++++++++++++");
    PIRL_JNI_DLOG(ANDROID_LOG_DEBUG, "+ Stopped Media Server +");
    PIRL_JNI_DLOG(ANDROID_LOG_DEBUG, "++++++++++++++++++++++++");
    (void)dmsEnqueueJUpdateStatus(1);
}

// The code goes to the log only; Java is told -1 whatever the error was.
void OnMediaServerError(void* userData, int code)
{
    (void)userData;
    PIRL_JNI_DLOG(ANDROID_LOG_DEBUG, "!!!!!!!!!!!!!!!!!!!!!!!!");
    PIRL_JNI_DLOG(ANDROID_LOG_DEBUG, "! Error : 0x%08x   !", static_cast<unsigned int>(code));
    PIRL_JNI_DLOG(ANDROID_LOG_DEBUG, "!!!!!!!!!!!!!!!!!!!!!!!!");
    (void)dmsEnqueueJUpdateStatus(-1);
    PIRL_JNI_DLOG(ANDROID_LOG_DEBUG, "Aborted.");
}

// Waits for the signal, then delivers until the queue is empty or a result is not 0. It returns
// the last result, or -1 if there was nothing to deliver; events behind a failed one stay queued.
int dmsUpdateDmsStatus(JNIEnv* env, jobject context, jobject callback, bool (*live)())
{
    DeviceEvents& events = Events();
    events.statusSignal.Wait(StatusLive);
    if (!events.callbackRegistered.load() || (live != nullptr && !live())) {
        return -1;
    }
    // Held across the Java calls, so another thread that queues a status event waits until this
    // call is done.
    VaskMutexGuard guard(events.statusQueueMutex);
    if (events.statusQueue == nullptr) {
        return -1;
    }
    int result = -1;
    while (true) {
        // A plain delete is enough here, because events put on the status queue carry no request.
        std::unique_ptr<pirlDeviceEvent> event(events.statusQueue->GetQueue());
        if (!event) {
            return result;
        }
        result = Deliver(env, context, callback, *event, result);
        if (result != 0) {
            return result;
        }
    }
}

// Handles one check per call, unlike the status pump, and returns Java's answer to its own caller
// as well as to the worker.
int dmsAccessCheckSync(JNIEnv* env, jobject context, jobject callback, bool (*live)())
{
    DeviceEvents& events = Events();
    events.requestSignal.Wait(SyncLive);
    if (!events.callbackRegistered.load() || (live != nullptr && !live())) {
        return -1;
    }
    pirlDeviceEvent* event = nullptr;
    {
        std::lock_guard<std::mutex> guard(events.syncQueueMutex);
        if (events.syncQueue == nullptr) {
            return -1;
        }
        event = events.syncQueue->GetQueue();
        if (event == nullptr) {
            return -1;
        }
        if (event->type != PIRL_DEVICE_EVENT_ACCESS_CHECK || event->request == nullptr || !event->check) {
            PIRL_JNI_DLOG(ANDROID_LOG_WARN, "Unknown event: %d", event->type);
            // Deleted while the mutex is held, since a request reference may go with it.
            pirlDeleteDeviceEvent(event);
            return -1;
        }
        // Tells a worker that times out from now on that its event is no longer in the queue to be
        // removed.
        event->request->m_state = pirlAccessCheckRequest::TAKEN;
    }

    // Outside every lock: the worker may give up meanwhile, and the event stays ours.
    int verdict = -1;
    // If the Java object cannot be made the verdict stays -1 and is still reported below, so the
    // worker need not sit out its time-out.
    PirlLocalRef<jobject> info(env, NewCheckInfo(env, event->check->info));
    if (info) {
        jvalue argument;
        argument.l = info.get();
        verdict = CallJava(env, callback, kAccessCheckCallbackClass, "accessCheckByJavaSyncMethod",
                           kCheckInfoSig, context, argument, false);
    }

    std::lock_guard<std::mutex> guard(events.syncQueueMutex);
    pirlAccessCheckRequest* request = event->request;
    // With a 2 s time-out and an answer after 3 s, the worker has already left -1 and WITHDRAWN
    // behind. The late verdict is then not stored, though it is still returned here.
    if (request->m_state == pirlAccessCheckRequest::TAKEN) {
        request->m_verdict = verdict;
        request->m_state = pirlAccessCheckRequest::DONE;
        events.syncDone.notify_all();
    }
    // Still under the mutex, because the reference count is a plain int. This may be the last
    // reference, so request must not be used after it.
    pirlDeleteDeviceEvent(event);
    return verdict;
}
