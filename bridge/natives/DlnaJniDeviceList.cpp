// Natives of com/tavo/pirl/dlna/DlnaJni through which Java pulls the device list: the pump
// that waits for a change, the refresh natives that search and report at once, and the
// clear-and-refresh natives. One notifier takes the snapshot under the device-list mutex and
// calls Java after releasing it and the lifetime lock.
#include <string.h>

#include <memory>
#include <mutex>
#include <new>
#include <shared_mutex>

#include <jni.h>

#include "CclDevice.h"
#include "CclDeviceList.h"
#include "CclNacImpl.h"
#include "DlnaJniDeviceList.h"
#include "DlnaJniLastError.h"
#include "PirlBridge.h"
#include "PirlCclControlPoint.h"
#include "PirlCpLookup.h"
#include "PirlJniLog.h"
#include "PirlJniUtil.h"
#include "UpnpCpGenericDevice.h"
#include "VaskArrayListT.h"

namespace
{
// Reports the device list to a Java callback and, on request, first searches the network or
// empties the list. The three groups of list natives end in NotifyDeviceListChanged, which may
// purge inactive devices, copies the list into a Snapshot of Java arrays and hands these over. A
// control point obtained here is usable only while the shared lifetime lock is held, so each
// locked block fetches its own and nothing native is carried across a callback. The lock order is
// lifetime, then the device-list mutex; the holder mutex is released before the list mutex is
// taken.
const char kCallbackClass[] = "com/tavo/pirl/dlna/DeviceListCallback";
const char kCallbackMethod[] = "notifyDeviceListChanged";
const char kCallbackSignature[] = "(I[Ljava/lang/String;[Ljava/lang/String;[Ljava/lang/String;[I[I)I";
const char kMediaServer1[] = "urn:schemas-upnp-org:device:MediaServer:1";
const char kMediaRenderer1[] = "urn:schemas-upnp-org:device:MediaRenderer:1";
// The two type names without a version are prefixes for deciding which devices to clear, so a
// device of type MediaServer:2 matches as well as MediaServer:1. The versioned names above serve
// as search targets.
const char kMediaServerType[] = "urn:schemas-upnp-org:device:MediaServer";
const char kMediaRendererType[] = "urn:schemas-upnp-org:device:MediaRenderer";
const int kNoDeviceErrorCode = 6;

// The lists are read after RemoveDevices has deleted the devices the UDNs came from, so an element
// must not depend on a device staying alive.
typedef VaskArrayListT<VaskString> UdnList;

// Wait condition of the pump. It reads both flags without the holder mutex, so evaluating it
// cannot block on a stop that holds that mutex.
bool Live()
{
    PirlBridgeState& bridge = PirlBridge();
    return bridge.running.load() && bridge.holder.IsStarted();
}

// The holder's control point read under the holder mutex; null when none or not started.
PirlCclControlPoint* StartedControlPoint()
{
    // The guard ends with the return, so the pointer stays good only because the callers hold the
    // lifetime lock. Callers that go on to the device list confirm it again with StillHolds.
    PirlCP& holder = PirlBridge().holder;
    VaskMutexGuard guard(holder.GetMutex());
    return holder.IsStarted() ? holder.GetControlPoint() : nullptr;
}

// Under the device-list mutex: must not wait for the holder mutex, which a stop holds while
// it takes the device-list mutex. Only a start or stop, excluded by the lifetime lock, write
// what is read here.
bool StillHolds(PirlCclControlPoint* cp)
{
    PirlCP& holder = PirlBridge().holder;
    return holder.IsStarted() && holder.GetControlPoint() == cp;
}

void RemoveNacEntries(CclNac* nac, UdnList& udns)
{
    // The notifier passes the holder's table as a pointer that may be null; there is then nothing
    // to remove.
    if (nac == nullptr) {
        return;
    }
    for (int i = 0; i < udns.size(); ++i) {
        nac->RemoveEntry(udns.get(i));
    }
}

// Collects every UDN of the table in one walk.
class UdnCollector : public CclNacVisitor
{
  public:
    bool Visit(VaskString const& udn, CclNacEntry const&, VaskNacState) override
    {
        m_udns.add(udn);
        return true;
    }
    UdnList m_udns;
};

jstring NewUdnText(JNIEnv* env, const char* text)
{
    // A missing text becomes an empty string, so a null from here means only that the Java string
    // could not be made.
    return NewStringUTF8s(env, text != nullptr ? text : "", 0);
}

// Takes devices out of the list and deletes them; the removed UDNs go to removed.
void RemoveDevices(CclDeviceList& list, UdnList& udns)
{
    // Works from collected UDNs and not from list positions, because a removal would shift the
    // positions still to be visited. The caller holds the device-list mutex. A device is deleted
    // only after the list has let go of it; otherwise the list would keep a dangling pointer.
    for (int i = 0; i < udns.size(); ++i) {
        CclDevice* device = list.GetDevice(udns.get(i).CStr());
        if (device != nullptr && list.RemoveDevice(udns.get(i).CStr())) {
            delete device;
        }
    }
}

} // namespace

namespace
{
// The five arrays of one snapshot; local references deleted when it goes.
struct Snapshot {
    explicit Snapshot(JNIEnv* e) : env(e) {}
    ~Snapshot()
    {
        // ClearAndRefresh builds two snapshots within one native call, so the references are freed
        // here and not left until the return to Java. Members that Fill never reached are still
        // null and are skipped.
        jobject refs[] = {udns, names, types, states, errors};
        for (jobject ref : refs) {
            if (ref != nullptr) {
                env->DeleteLocalRef(ref);
            }
        }
    }
    // 0 made, 1 an array not made (the notifier's 0), -1 an element not made.
    int Fill(CclDeviceList& list, int n)
    {
        udns = PirlJniUtil::CreateStringArray(env, n);
        names = PirlJniUtil::CreateStringArray(env, n);
        types = PirlJniUtil::CreateStringArray(env, n);
        states = env->NewIntArray(n);
        errors = env->NewIntArray(n);
        if (udns == nullptr || names == nullptr || types == nullptr || states == nullptr ||
            errors == nullptr) {
            PirlJniUtil::ClearException(env);
            return 1;
        }
        // An empty list still gets a buffer of one element, so the null test below means only lack
        // of memory. With n = 0 the loop is skipped and the callback receives empty arrays.
        std::unique_ptr<jint[]> stateValues(new (std::nothrow) jint[n > 0 ? n : 1]);
        std::unique_ptr<jint[]> errorValues(new (std::nothrow) jint[n > 0 ? n : 1]);
        if (!stateValues || !errorValues) {
            return 1;
        }
        for (int i = 0; i < n; ++i) {
            // Checked again for each device, so a snapshot in progress is dropped as soon as the
            // bridge stops running. The caller then returns -1 without calling Java.
            if (!PirlBridge().running.load()) {
                return -1;
            }
            CclDevice* device = list.GetDeviceAt(i);
            const char* udn = device != nullptr ? device->GetUDN() : nullptr;
            const char* name = device != nullptr ? device->GetFriendlyName() : nullptr;
            UpnpCpGenericDevice* tree = device != nullptr ? device->GetRemoteDevice() : nullptr;
            const char* type = tree != nullptr ? tree->m_deviceType : nullptr;
            // An empty slot keeps its index and is reported as an error with a fixed code, so the
            // five arrays stay parallel. For a real device the code is passed on only in the error
            // state: code 7 in that state gives 7, in another state 0.
            if (device == nullptr) {
                stateValues[i] = CCL_DEVICE_STATE_ERROR;
                errorValues[i] = kNoDeviceErrorCode;
            } else {
                stateValues[i] = device->GetDeviceState();
                errorValues[i] =
                    device->GetDeviceState() == CCL_DEVICE_STATE_ERROR ? device->GetDeviceErrorCode() : 0;
            }
            if (!setElement(udns, i, udn) || !setElement(names, i, name) || !setElement(types, i, type)) {
                return -1;
            }
        }
        env->SetIntArrayRegion(states, 0, n, stateValues.get());
        env->SetIntArrayRegion(errors, 0, n, errorValues.get());
        return 0;
    }

    JNIEnv* env;
    jobjectArray udns = nullptr;
    jobjectArray names = nullptr;
    jobjectArray types = nullptr;
    jintArray states = nullptr;
    jintArray errors = nullptr;

  private:
    // Network text: through the UTF-8 decoder, each element's reference freed once stored.
    bool setElement(jobjectArray array, int i, const char* text)
    {
        // With 128 devices and three texts each, 384 local references would pile up if they were
        // not freed one by one.
        jstring value = NewUdnText(env, text);
        if (value == nullptr) {
            PirlJniUtil::ClearException(env);
            return false;
        }
        env->SetObjectArrayElement(array, i, value);
        env->DeleteLocalRef(value);
        // Storing an element can raise a Java exception. It is cleared here and turned into false,
        // so Fill makes no further JNI calls with an exception pending.
        return !PirlJniUtil::ClearException(env);
    }
};
} // namespace

int NotifyDeviceListChanged(JNIEnv* env, jobject callback)
{
    PirlBridgeState& bridge = PirlBridge();
    // Filled under the locks but needed again after the callback, when the access-table entries of
    // the purged devices are removed.
    UdnList purged;
    Snapshot snapshot(env);
    jint count = 0;
    jmethodID method = nullptr;
    {
        std::shared_lock<PirlLifetimeLock> lifetime(PirlBridgeLifetime());
        if (!bridge.running.load()) {
            return -1;
        }
        PirlCclControlPoint* cp = StartedControlPoint();
        if (cp == nullptr) {
            return -1;
        }
        VaskMutexGuard listGuard(cp->GetDeviceListMutex());
        if (!StillHolds(cp)) {
            return -1;
        }
        CclDeviceList& list = cp->GetDeviceList();
        // The purge comes before the size is read, so the count and the arrays leave out the
        // inactive devices. UDNs are collected first and removed afterwards, which keeps the index
        // loop valid.
        if (bridge.maskOffline.load()) {
            for (int i = 0; i < list.Size(); ++i) {
                CclDevice* device = list.GetDeviceAt(i);
                if (device != nullptr && device->GetDeviceState() == CCL_DEVICE_STATE_INACTIVE) {
                    purged.add(VaskString(device->GetUDN()));
                }
            }
            RemoveDevices(list, purged);
            for (int i = 0; i < purged.size(); ++i) {
                DlnaJni_RemoveError(purged.get(i).CStr());
            }
        }
        int n = list.Size();
        PIRL_JNI_DLOG(ANDROID_LOG_DEBUG, "notifyDeviceListChanged: %d", n);
        // Only the first 128 devices are reported: with 150 in the list, the count and all five
        // arrays stop at 128. The list itself is not shortened.
        if (n > PIRL_DEVICE_SNAPSHOT_LIMIT) {
            PIRL_JNI_LOG(ANDROID_LOG_WARN, "WARNING: too many devices: %d (limit:%d)", n,
                         PIRL_DEVICE_SNAPSHOT_LIMIT);
            n = PIRL_DEVICE_SNAPSHOT_LIMIT;
        }
        count = n;
        // The class reference goes at the end of this block, but the method ID found through it
        // stays valid as long as the class is loaded, so it can be used after unlocking.
        PirlLocalRef<jclass> cls(env, env->FindClass(kCallbackClass));
        if (!cls) {
            PirlJniUtil::ClearException(env);
            PIRL_JNI_LOG(ANDROID_LOG_ERROR, "DeviceListCallback class could not find.");
            return -1;
        }
        method = env->GetMethodID(cls.get(), kCallbackMethod, kCallbackSignature);
        if (method == nullptr) {
            PirlJniUtil::ClearException(env);
            PIRL_JNI_LOG(ANDROID_LOG_ERROR, "NotifyChanged method could not find.");
            return -1;
        }
        int filled = snapshot.Fill(list, n);
        if (filled != 0) {
            // Translates Fill's codes into the notifier's: 1 (an array missing) becomes 0, and -1
            // stays -1. In both cases Java is not called.
            return filled > 0 ? 0 : -1;
        }
    }
    // The arrays are copies, so the device list may change while Java runs, and the callback may
    // call other natives without meeting a lock held here.
    int result = env->CallIntMethod(callback, method, count, snapshot.udns, snapshot.names, snapshot.types,
                                    snapshot.states, snapshot.errors);
    // The exception is cleared before any further JNI use. The method does not return yet, because
    // the purged devices' table entries still have to go.
    if (PirlJniUtil::ClearException(env)) {
        PIRL_JNI_LOG(ANDROID_LOG_ERROR, "notifyDeviceListChanged threw");
        result = -1;
    }
    // A stop may have run during the callback, so the lock is taken again, the start state is
    // tested anew and the table is read from the holder, not through the earlier control point.
    std::shared_lock<PirlLifetimeLock> lifetime(PirlBridgeLifetime());
    PirlCP& holder = bridge.holder;
    if (!holder.IsStarted()) {
        return -1;
    }
    RemoveNacEntries(holder.GetNac(), purged);
    return result;
}

namespace
{

// A target argument copied; false (with "no memory" recorded) when it cannot be.
bool CopyTarget(JNIEnv* env, jstring target, std::unique_ptr<char[]>& out)
{
    // A null target is not an error: out stays empty and the caller uses its fallback.
    if (target == nullptr) {
        return true;
    }
    char* text = nullptr;
    if (PirlJniUtil::NewCString(env, target, &text) != PIRL_ERR_NONE) {
        DlnaJni_SetError(-1, DLNA_JNI_MSG_NO_MEMORY, nullptr);
        return false;
    }
    out.reset(text);
    return true;
}

// Returns 0 when nothing could be started, -1 when the target could not be copied, and otherwise
// the notifier's result. The inner block gives up the lifetime lock before the notifier takes it
// itself.
int Refresh(JNIEnv* env, jobject callback, jint mx, jstring target, const char* fallback)
{
    PirlBridgeState& bridge = PirlBridge();
    {
        std::shared_lock<PirlLifetimeLock> lifetime(PirlBridgeLifetime());
        if (!bridge.running.load() || !bridge.holder.IsStarted()) {
            return 0;
        }
        PirlCclControlPoint* cp = StartedControlPoint();
        if (cp == nullptr) {
            DlnaJni_SetError(-1, DLNA_JNI_MSG_INTERNAL_ERROR, nullptr);
            return 0;
        }
        std::unique_ptr<char[]> text;
        if (!CopyTarget(env, target, text)) {
            return -1;
        }
        // Its outcome is not reported: the answers come later through the pump.
        cp->RequestMSearch(static_cast<unsigned int>(mx), text ? text.get() : fallback);
    }
    return NotifyDeviceListChanged(env, callback);
}

// typePrefix null: every device of the list goes, and the whole access table with it.
int ClearAndRefresh(JNIEnv* env, jobject callback, jint mx, jstring target, const char* typePrefix,
                    const char* fallback)
{
    // The order is clear, notify, search, notify. Java first sees the list without the cleared
    // devices, and the search is sent only after that callback has returned.
    PirlBridgeState& bridge = PirlBridge();
    UdnList removed;
    {
        std::shared_lock<PirlLifetimeLock> lifetime(PirlBridgeLifetime());
        if (!bridge.running.load()) {
            return 0;
        }
        PirlCclControlPoint* cp = StartedControlPoint();
        if (cp == nullptr) {
            DlnaJni_SetError(-1, DLNA_JNI_MSG_INTERNAL_ERROR, nullptr);
            return 0;
        }
        {
            // This inner block frees the device-list mutex before the access table is touched; the
            // lifetime lock stays held and keeps cp usable.
            VaskMutexGuard listGuard(cp->GetDeviceListMutex());
            if (!StillHolds(cp)) {
                DlnaJni_SetError(-1, DLNA_JNI_MSG_INTERNAL_ERROR, nullptr);
                return 0;
            }
            CclDeviceList& list = cp->GetDeviceList();
            for (int i = 0; i < list.Size(); ++i) {
                CclDevice* device = list.GetDeviceAt(i);
                if (device == nullptr) {
                    continue;
                }
                UpnpCpGenericDevice* tree = device->GetRemoteDevice();
                // With a prefix, a device lacking a description tree or a type is kept, since it
                // cannot be matched. Without one, every non-null device is taken.
                if (typePrefix == nullptr ||
                    (tree != nullptr && tree->m_deviceType != nullptr &&
                     strncmp(tree->m_deviceType, typePrefix, strlen(typePrefix)) == 0)) {
                    removed.add(VaskString(device->GetUDN()));
                }
            }
            RemoveDevices(list, removed);
        }
        if (typePrefix != nullptr) {
            RemoveNacEntries(&cp->GetNac(), removed);
        } else {
            // One walk collects every entry, then each is removed: an entry that cannot be
            // removed must not make the walk go round for ever.
            UdnCollector all;
            cp->GetNac().AcceptVisitor(all);
            RemoveNacEntries(&cp->GetNac(), all.m_udns);
        }
    }
    // The result is dropped: the search goes ahead even if this callback failed, and the second
    // notification supplies the return value.
    NotifyDeviceListChanged(env, callback);
    {
        // The lifetime lock was released for the callback, so the control point is fetched again.
        // A failure from here on leaves the list already cleared.
        std::shared_lock<PirlLifetimeLock> lifetime(PirlBridgeLifetime());
        PirlCclControlPoint* cp = StartedControlPoint();
        if (cp == nullptr) {
            DlnaJni_SetError(-1, DLNA_JNI_MSG_INTERNAL_ERROR, nullptr);
            return 0;
        }
        std::unique_ptr<char[]> text;
        if (!CopyTarget(env, target, text)) {
            return -1;
        }
        cp->RequestMSearch(static_cast<unsigned int>(mx), text ? text.get() : fallback);
    }
    return NotifyDeviceListChanged(env, callback);
}

} // namespace

extern "C" {

JNIEXPORT jint JNICALL Java_com_tavo_pirl_dlna_DlnaJni_dlnaUpdateDeviceList(JNIEnv* env, jclass,
                                                                            jobject callback)
{
    // Handles one change per call: it waits, notifies once and returns, so Java calls again for
    // the next change. This first test avoids waiting when the bridge is not running.
    PirlBridgeState& bridge = PirlBridge();
    if (!bridge.running.load()) {
        return 0;
    }
    {
        std::shared_lock<PirlLifetimeLock> lifetime(PirlBridgeLifetime());
        PirlCP& holder = bridge.holder;
        VaskMutexGuard guard(holder.GetMutex());
        if (holder.GetControlPoint() == nullptr) {
            DlnaJni_SetError(-1, DLNA_JNI_MSG_INTERNAL_ERROR, nullptr);
            return 0;
        }
    }
    // Neither lock is held while waiting: a stop clears what Live reads and then wakes us.
    PirlUpdateDeviceSignal().Wait(Live);
    // The wait also ends on a stop. That needs no test here, because the notifier checks the
    // running flag under the lifetime lock and returns -1.
    return NotifyDeviceListChanged(env, callback);
}

JNIEXPORT jint JNICALL Java_com_tavo_pirl_dlna_DlnaJni_dlnaRefreshDmsList(JNIEnv* env, jclass,
                                                                          jobject callback, jint mx,
                                                                          jstring target)
{
    // The fallback is searched for only when Java passes a null target; a given target replaces
    // it.
    return Refresh(env, callback, mx, target, kMediaServer1);
}

JNIEXPORT jint JNICALL Java_com_tavo_pirl_dlna_DlnaJni_dlnaRefreshDmrList(JNIEnv* env, jclass,
                                                                          jobject callback, jint mx,
                                                                          jstring target)
{
    return Refresh(env, callback, mx, target, kMediaRenderer1);
}

JNIEXPORT jint JNICALL Java_com_tavo_pirl_dlna_DlnaJni_dlnaRefreshDeviceList(JNIEnv* env, jclass,
                                                                             jobject callback, jint mx,
                                                                             jstring target)
{
    return Refresh(env, callback, mx, target, nullptr);
}

JNIEXPORT jint JNICALL Java_com_tavo_pirl_dlna_DlnaJni_dlnaClearAndRefreshDmsList(JNIEnv* env, jclass,
                                                                                  jobject callback, jint mx,
                                                                                  jstring target)
{
    return ClearAndRefresh(env, callback, mx, target, kMediaServerType, kMediaServer1);
}

JNIEXPORT jint JNICALL Java_com_tavo_pirl_dlna_DlnaJni_dlnaClearAndRefreshDmrList(JNIEnv* env, jclass,
                                                                                  jobject callback, jint mx,
                                                                                  jstring target)
{
    return ClearAndRefresh(env, callback, mx, target, kMediaRendererType, kMediaRenderer1);
}

JNIEXPORT jint JNICALL Java_com_tavo_pirl_dlna_DlnaJni_dlnaClearAndRefreshDeviceList(JNIEnv* env, jclass,
                                                                                     jobject callback,
                                                                                     jint mx, jstring target)
{
    // Both nulls matter: the first clears devices of every type together with the whole access
    // table, the second leaves the search without a fallback target.
    return ClearAndRefresh(env, callback, mx, target, nullptr, nullptr);
}

JNIEXPORT jint JNICALL Java_com_tavo_pirl_dlna_DlnaJni_dlnaIsExistServer(JNIEnv* env, jclass, jstring udn)
{
    char* text = nullptr;
    if (PirlJniUtil::NewCString(env, udn, &text) != PIRL_ERR_NONE || text == nullptr) {
        // Deleting null is harmless, so one branch covers both a failed copy and a copy that
        // yielded no text.
        delete[] text;
        DlnaJni_SetError(-1, DLNA_JNI_MSG_INTERNAL_ERROR, nullptr);
        return 0;
    }
    std::unique_ptr<char[]> owned(text);
    // Same order as in the notifier: the lifetime lock first, then the device-list mutex, which is
    // held during the lookup.
    std::shared_lock<PirlLifetimeLock> lifetime(PirlBridgeLifetime());
    VaskMutex* mutex = GetDeviceListMutex();
    VaskMutexGuard guard(*mutex);
    return IsExist(owned.get()) ? 1 : 0;
}

} // extern "C"
