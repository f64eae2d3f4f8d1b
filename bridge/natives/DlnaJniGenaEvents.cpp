// The GENA pump of com/tavo/pirl/dlna/DlnaJni: a Java thread takes one queued event per call
// and hands it to its observer. All JNI work happens here, on the Java thread, outside every
// native lock.
#include <memory>

#include <jni.h>

#include "PirlBridge.h"
#include "PirlGenaEventQueue.h"
#include "PirlJniLog.h"
#include "PirlJniUtil.h"

namespace
{
const char kEventClass[] = "com/tavo/pirl/dlna/PirlGenaEvent";
const char kObserverClass[] = "com/tavo/pirl/dlna/PirlGenaObserver";
const char kStringArraySig[] = "[Ljava/lang/String;";

bool Live()
{
    PirlBridgeState& bridge = PirlBridge();
    return bridge.running.load() && bridge.holder.IsStarted();
}

// The oldest event, read with the queue pointer under its mutex so a stop's deletion of the
// queue and this never overlap.
PirlGenaEvent* TakeEvent()
{
    PirlBridgeState& bridge = PirlBridge();
    VaskMutexGuard guard(bridge.genaQueueMutex);
    return bridge.genaQueue != nullptr ? bridge.genaQueue->GetQueue() : nullptr;
}

bool SetStrings(JNIEnv* env, jclass cls, jobject object, const char* field, const UpnpGenaEvent& event,
                bool names)
{
    // Names and values came from the network: through the UTF-8 decoder.
    auto text = [&event, names](int i) -> const char* {
        if (event.variables == nullptr) {
            return nullptr;
        }
        const char* t = names ? event.variables[i].name : event.variables[i].value;
        return t != nullptr ? t : "";
    };
    PirlLocalRef<jobjectArray> array(env, PirlNewStringArray(env, static_cast<int>(event.count), text));
    if (!array) {
        return false;
    }
    return PirlJniUtil::SetJObj2JObjField(env, cls, object, field, kStringArraySig, array.get()) ==
           PIRL_ERR_NONE;
}

// The Java event, or null when any step fails (nothing left pending).
jobject BuildEvent(JNIEnv* env, const PirlGenaEvent& queued)
{
    jclass rawClass = nullptr;
    PirlLocalRef<jobject> object(env, PirlJniUtil::NewDefaultObject(env, kEventClass, &rawClass));
    PirlLocalRef<jclass> cls(env, rawClass);
    if (!object) {
        return nullptr;
    }
    const UpnpGenaEvent& event = queued.GetEvent();
    bool ok = PirlJniUtil::SetCString2JObjFieldUTF8s(env, cls.get(), object.get(), "mUdn", queued.GetUDN()) ==
                  PIRL_ERR_NONE &&
              PirlJniUtil::SetInt2JObjField(env, cls.get(), object.get(), "mSEQ",
                                            static_cast<int>(event.seq)) == PIRL_ERR_NONE &&
              PirlJniUtil::SetInt2JObjField(env, cls.get(), object.get(), "mStateVariablesNum",
                                            static_cast<int>(event.count)) == PIRL_ERR_NONE &&
              SetStrings(env, cls.get(), object.get(), "mName", event, true) &&
              SetStrings(env, cls.get(), object.get(), "mValue", event, false);
    PirlJniUtil::ClearException(env);
    return ok ? object.release() : nullptr;
}

} // namespace

extern "C" JNIEXPORT jint JNICALL Java_com_tavo_pirl_dlna_DlnaJni_dlnaNotifyGenaEvents(JNIEnv* env, jclass,
                                                                                       jobject observer)
{
    PirlBridgeState& bridge = PirlBridge();
    if (!bridge.running.load()) {
        return 0;
    }
    if (!bridge.holder.IsStarted()) {
        return -1;
    }
    PirlNotifyGenaSignal().Wait(Live);
    if (!bridge.running.load()) {
        return -1; // a stop: what is still queued is discarded with the queue
    }
    std::unique_ptr<PirlGenaEvent> queued(TakeEvent());
    if (!queued) {
        return -1;
    }
    PirlLocalRef<jobject> event(env, BuildEvent(env, *queued));
    PirlLocalRef<jclass> observerClass(env, env->FindClass(kObserverClass));
    if (!observerClass) {
        PirlJniUtil::ClearException(env);
        PIRL_JNI_LOG(ANDROID_LOG_ERROR, "_notifyGenaEvent class could not find.");
        return -1;
    }
    jmethodID method =
        env->GetMethodID(observerClass.get(), "notifyListeners", "(Lcom/tavo/pirl/dlna/PirlGenaEvent;)V");
    if (method == nullptr) {
        PirlJniUtil::ClearException(env);
        PIRL_JNI_LOG(ANDROID_LOG_ERROR, "onEvent method could not find.");
        return -1;
    }
    env->CallVoidMethod(observer, method, event.get());
    if (PirlJniUtil::ClearException(env)) {
        PIRL_JNI_LOG(ANDROID_LOG_ERROR, "notifyListeners threw");
        return -1;
    }
    return 0;
}
