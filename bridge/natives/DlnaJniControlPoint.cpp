// Natives of com/tavo/pirl/dlna/DlnaJni that configure, start and stop the control point.
// Configuration natives only store values; dlnaStart applies them. Start and stop hold the
// lifetime lock exclusive, so they wait for every native in flight.
#include <string.h>

#include <memory>
#include <mutex>
#include <new>
#include <shared_mutex>

#include <jni.h>

#include "DlnaJniLastError.h"
#include "PirlBridge.h"
#include "PirlCclControlPoint.h"
#include "PirlJniLog.h"
#include "PirlJniUtil.h"
#include "UpnpGenericCP.h"

namespace
{
// Values of the command parameter of dlnaIoctl: 1 starts or stops the control point, 2 reads its
// mode, and other commands give -1.
const int kIoctlControlPoint = 1;
const int kIoctlQueryMode = 2;
// Flags inside the argument of command 1, next to the mode bits in its low three bits. The start
// flag is tested first, so 0xC000, which has both, starts.
const int kIoctlStart = 0x4000;
const int kIoctlStop = 0x8000;

// One mode bit with the texts logged when dlnaIoctl sets or clears it.
struct ModeBit {
    unsigned int bit;
    const char* start;
    const char* stop;
};
const ModeBit kModeBits[] = {
    {PIRL_CP_MODE_MSCP, "Start MSCP", "Stop MSCP"},
    {PIRL_CP_MODE_MRCP, "Start MRCP", "Stop MRCP"},
    {PIRL_CP_MODE_GENERIC_DEVICE, "Start GenericDeviceCP", "Stop GenericDeviceCP"},
};

// Null for a null or empty string. The result points into text, so it must be used while text is
// alive.
const char* OrNull(const VaskString& text)
{
    return text.IsNull() || text.CStr()[0] == '\0' ? nullptr : text.CStr();
}

// Unlike the overload above, this one keeps an empty string: null means that no object is stored.
const char* OrNull(const std::unique_ptr<VaskString>& text)
{
    return text ? text->CStr() : nullptr;
}

bool StartsWith(const char* text, const char* prefix)
{
    return strncmp(text, prefix, strlen(prefix)) == 0;
}

// Copies of the stored X-AV strings, read under the interface mutex and applied outside it.
struct XAvValues {
    VaskString av, hn, cn, mn, mv, pa, pl;
    bool hasHn = false, hasPhysical = false, hasPa = false, hasPl = false;
};

// Takes all seven strings under one lock, so dlnaStart works with a consistent set while a setter
// may be running. The has flags come from the stored pointers, because a value that was never set
// must reach the library as null.
XAvValues ReadXAv(PirlBridgeState& bridge)
{
    XAvValues values;
    VaskMutexGuard guard(bridge.interfaceMutex);
    values.av = VaskString(OrNull(bridge.av));
    values.cn = VaskString(OrNull(bridge.cn));
    values.mn = VaskString(OrNull(bridge.mn));
    values.mv = VaskString(OrNull(bridge.mv));
    values.hasHn = bridge.hn != nullptr;
    values.hn = VaskString(OrNull(bridge.hn));
    values.hasPa = bridge.pa != nullptr;
    values.hasPl = bridge.pl != nullptr;
    values.hasPhysical = values.hasPa || values.hasPl;
    values.pa = VaskString(OrNull(bridge.pa));
    values.pl = VaskString(OrNull(bridge.pl));
    return values;
}

// Repeats for the stored list what dlnaSetNwInterface did when it was called. Without a stored
// list no Enable call is made.
void EnableStoredInterfaces(PirlBridgeState& bridge)
{
    VaskMutexGuard guard(bridge.interfaceMutex);
    if (!bridge.interfaces) {
        return;
    }
    for (int i = 0; i < bridge.interfaces->GetCount(); ++i) {
        UpnpGenericCP::Enable(bridge.interfaces->GetElement(i), nullptr);
    }
}

// A Java string copied into *out (null stays null); false when it cannot be copied.
bool CopyOptional(JNIEnv* env, jstring s, std::unique_ptr<char[]>& out, int* code)
{
    // *code is not written on this path, so callers set it to 0 first.
    if (s == nullptr) {
        return true;
    }
    char* text = nullptr;
    *code = PirlJniUtil::NewCString(env, s, &text);
    // Ownership is taken before the code is looked at, so whatever was stored in text is freed on
    // failure too.
    out.reset(text);
    return *code == PIRL_ERR_NONE;
}

// Differs from CopyOptional in handing a null string on to CreateCString instead of skipping it.
// StoreOrDefault later treats null and empty text alike.
bool CopyOrEmpty(JNIEnv* env, jstring s, std::unique_ptr<char[]>& out, int* code)
{
    char* text = nullptr;
    *code = PirlJniUtil::CreateCString(env, s, &text);
    out.reset(text);
    return *code == PIRL_ERR_NONE;
}

// Null or empty text selects the fallback, so passing "" for av brings back "5.0" instead of
// keeping the earlier value.
void StoreOrDefault(VaskString& field, const char* value, const char* fallback)
{
    field = VaskString(value != nullptr && value[0] != '\0' ? value : fallback);
}

} // namespace

extern "C" {

// Brings the bridge up in a fixed order: signals and queue, daemon, X-AV values, control point,
// interfaces, and the running flag last. Returns 0, or -1 when the daemon or the control point
// does not start.
JNIEXPORT jint JNICALL Java_com_tavo_pirl_dlna_DlnaJni_dlnaStart(JNIEnv*, jclass, jobject, jint mode)
{
    PirlBridgeState& bridge = PirlBridge();
    std::unique_lock<PirlLifetimeLock> lifetime(PirlBridgeLifetime());
    // Posts left from an earlier run would hand the pumps a snapshot nobody asked for.
    PirlUpdateDeviceSignal().Reset();
    PirlNotifyGenaSignal().Reset();
    PirlBridgeReplaceGenaQueue(PIRL_BRIDGE_GENA_QUEUE_SLOTS, true);
    int result = bridge.daemon.Start("daemon");
    if (result != 0) {
        PIRL_JNI_LOG(ANDROID_LOG_ERROR, "daemon.start() Failed: %d", result);
        return -1;
    }
    // The copies live until the end of the function, which keeps the CStr() pointers below valid
    // after the interface mutex is released.
    XAvValues xav = ReadXAv(bridge);
    UpnpGenericCP::SetXAvClientInfo(xav.av.CStr(), xav.hasHn ? xav.hn.CStr() : nullptr, xav.cn.CStr(),
                                    xav.mn.CStr(), xav.mv.CStr(), nullptr);
    // With pa set and pl not, the call gets pa, null, null; with neither set it is skipped.
    if (xav.hasPhysical) {
        UpnpGenericCP::SetXAvPhysicalUnitInfo(xav.hasPa ? xav.pa.CStr() : nullptr,
                                              xav.hasPl ? xav.pl.CStr() : nullptr, nullptr);
    }
    // A mode without any of the low three bits, such as 0 or 8, leaves the control point alone and
    // still succeeds. A running bridge therefore does not imply a started holder, which is why
    // some natives test IsStarted() as well.
    if ((mode & 7) != 0 && bridge.holder.Start(mode) != 0) {
        PIRL_JNI_LOG(ANDROID_LOG_ERROR, "CP.Start Failed!");
        return -1;
    }
    EnableStoredInterfaces(bridge);
    // Set after the last step that can fail, so a failed start never raises the flag.
    bridge.running.store(true);
    return 0;
}

JNIEXPORT jint JNICALL Java_com_tavo_pirl_dlna_DlnaJni_dlnaStop(JNIEnv*, jclass)
{
    PirlBridgeState& bridge = PirlBridge();
    // Cleared before the lock: natives arriving meanwhile see the bridge as not running, and
    // a pump that saw it running is released by the wake-ups below.
    bridge.running.store(false);
    PirlUpdateDeviceSignal().WakeAll();
    PirlNotifyGenaSignal().WakeAll();
    // Has to follow the wake-ups: the exclusive lock is granted once the shared holders have left,
    // and a native still waiting on a signal would hold it up.
    std::unique_lock<PirlLifetimeLock> lifetime(PirlBridgeLifetime());
    // Reverse of the start order: the control point goes before the daemon.
    bridge.holder.Stop();
    bridge.daemon.Stop();
    {
        VaskMutexGuard guard(bridge.interfaceMutex);
        // These three are forgotten, so the next start passes null for them unless they are set
        // again. av, cn, mn, mv and the interface list survive a stop.
        bridge.hn.reset();
        bridge.pa.reset();
        bridge.pl.reset();
    }
    DlnaJni_ClearDeviceErrors();
    PirlBridgeReplaceGenaQueue(0, false);
    return 0;
}

// Command 2 returns the mode, or 0 when nothing is started. Command 1 returns what the holder's
// Start or Stop returned, or -1 when the argument has neither flag.
JNIEXPORT jint JNICALL Java_com_tavo_pirl_dlna_DlnaJni_dlnaIoctl(JNIEnv*, jclass, jint command, jint argument)
{
    PirlCP& holder = PirlBridge().holder;
    if (command == kIoctlQueryMode) {
        // Shared is enough for a query: it keeps the control point from being deleted without
        // blocking other natives.
        std::shared_lock<PirlLifetimeLock> lifetime(PirlBridgeLifetime());
        PirlCclControlPoint* cp = holder.GetControlPoint();
        if (!holder.IsStarted() || cp == nullptr) {
            return 0;
        }
        unsigned int mode = cp->GetMode();
        // The generic device bit is reported as 7 whatever the other bits are. Without it the low
        // two bits are returned, so a mode of 3 gives 3.
        return (mode & PIRL_CP_MODE_GENERIC_DEVICE) != 0 ? 7 : static_cast<jint>(mode & 3);
    }
    if (command != kIoctlControlPoint) {
        PIRL_JNI_LOG(ANDROID_LOG_WARN, "Unkwon Ioctl: %d,%d", command, argument);
        return -1;
    }
    // The read, the start or stop and the write of the mode in one exclusive section: a stop
    // elsewhere cannot delete the control point in between.
    std::unique_lock<PirlLifetimeLock> lifetime(PirlBridgeLifetime());
    PirlCclControlPoint* cp = holder.GetControlPoint();
    // Read before Start or Stop, which may replace the control point; without one the mode begins
    // at 0.
    unsigned int mode = cp != nullptr ? cp->GetMode() : 0;
    int result = -1;
    if ((argument & kIoctlStart) != 0) {
        // The mask strips the command flag: 0x4003 starts with 3.
        result = holder.Start(argument & 7);
        for (const ModeBit& m : kModeBits) {
            if ((argument & m.bit) != 0) {
                mode |= m.bit;
                PIRL_JNI_DLOG(ANDROID_LOG_DEBUG, "%s", m.start);
            }
        }
    } else if ((argument & kIoctlStop) != 0) {
        // Stop takes no mode bits; those in the argument decide what is cleared from the
        // remembered mode.
        result = holder.Stop();
        for (const ModeBit& m : kModeBits) {
            if ((argument & m.bit) != 0) {
                mode &= ~m.bit;
                PIRL_JNI_DLOG(ANDROID_LOG_DEBUG, "%s", m.stop);
            }
        }
    } else {
        return -1;
    }
    // Fetched again because the earlier pointer may no longer be valid after Start or Stop. With
    // no control point left, the mode is not kept.
    cp = holder.GetControlPoint();
    if (cp != nullptr) {
        cp->SetMode(mode);
    }
    return result;
}

// Replaces the whole selection: everything is disabled first, then the named interfaces are
// enabled. Null or empty names end there with 0, and a failure also leaves all interfaces disabled
// and no list stored.
JNIEXPORT jint JNICALL Java_com_tavo_pirl_dlna_DlnaJni_dlnaSetNwInterface(JNIEnv* env, jclass, jstring names)
{
    PirlBridgeState& bridge = PirlBridge();
    std::shared_lock<PirlLifetimeLock> lifetime(PirlBridgeLifetime());
    VaskMutexGuard guard(bridge.interfaceMutex);
    UpnpGenericCP::DisableAll(nullptr);
    bridge.interfaces.reset();
    if (names == nullptr || env->GetStringLength(names) == 0) {
        return 0;
    }
    char* text = nullptr;
    if (PirlJniUtil::NewCString(env, names, &text) != PIRL_ERR_NONE) {
        DlnaJni_SetError(-1, DLNA_JNI_MSG_NO_MEMORY, nullptr);
        return -1;
    }
    std::unique_ptr<char[]> owned(text);
    bridge.interfaces.reset(new (std::nothrow) VaskCsvString(owned.get()));
    // A list that was allocated but reports a bad status is dropped too, so that a later dlnaStart
    // does not enable a partial one.
    if (!bridge.interfaces || bridge.interfaces->GetStatus() != 0) {
        bridge.interfaces.reset();
        DlnaJni_SetError(-1, DLNA_JNI_MSG_NO_MEMORY, nullptr);
        return -1;
    }
    // Written out here because EnableStoredInterfaces would lock interfaceMutex a second time.
    for (int i = 0; i < bridge.interfaces->GetCount(); ++i) {
        UpnpGenericCP::Enable(bridge.interfaces->GetElement(i), nullptr);
    }
    return 0;
}

// Stores the port as given, without a lock, since the field is atomic. The last parameter is
// ignored.
JNIEXPORT jint JNICALL Java_com_tavo_pirl_dlna_DlnaJni_dlnaSetEventPort(JNIEnv*, jclass, jint port, jint)
{
    PirlBridge().eventPort.store(port);
    return 0;
}

JNIEXPORT jint JNICALL Java_com_tavo_pirl_dlna_DlnaJni_dlnaSetSoapNum(JNIEnv*, jclass, jint count)
{
    PirlBridge().soapNum.store(count);
    return 0;
}

// Returns -1 for a null or empty key or value. Keys and values it does not know are ignored with
// 0.
JNIEXPORT jint JNICALL Java_com_tavo_pirl_dlna_DlnaJni_dlnaSetProperty(JNIEnv* env, jclass, jstring key,
                                                                       jstring value)
{
    if (key == nullptr || value == nullptr || env->GetStringLength(key) == 0 ||
        env->GetStringLength(value) == 0) {
        return -1;
    }
    std::unique_ptr<char[]> keyText;
    std::unique_ptr<char[]> valueText;
    int code = 0;
    if (!CopyOptional(env, key, keyText, &code) || !CopyOptional(env, value, valueText, &code)) {
        return 0;
    }
    // Prefix comparison, so longer keys that begin this way match as well. The two values below
    // cannot be confused: "UNMASK_OFFLINE_DEVICE" does not begin with "MASK".
    if (StartsWith(keyText.get(), "DEVICE_LISTUP_MODE")) {
        if (StartsWith(valueText.get(), "MASK_OFFLINE_DEVICE")) {
            PirlBridge().maskOffline.store(true);
        } else if (StartsWith(valueText.get(), "UNMASK_OFFLINE_DEVICE")) {
            PirlBridge().maskOffline.store(false);
        }
    }
    return 0;
}

// All Java strings are copied before the lock is taken, so a failed copy changes nothing stored.
// The values reach the library at the next dlnaStart.
JNIEXPORT jint JNICALL Java_com_tavo_pirl_dlna_DlnaJni_dlnaSetXAvClientInfo(JNIEnv* env, jclass, jstring av,
                                                                            jstring hn, jstring cn,
                                                                            jstring mn, jstring mv)
{
    std::unique_ptr<char[]> avText, hnText, cnText, mnText, mvText;
    int code = 0;
    if (!CopyOrEmpty(env, av, avText, &code) || !CopyOptional(env, hn, hnText, &code) ||
        !CopyOrEmpty(env, cn, cnText, &code) || !CopyOrEmpty(env, mn, mnText, &code) ||
        !CopyOrEmpty(env, mv, mvText, &code)) {
        PIRL_JNI_LOG(ANDROID_LOG_WARN, "SetXAvClientInfo: Error");
        return code;
    }
    std::unique_ptr<VaskString> hnValue;
    if (hnText) {
        hnValue.reset(new (std::nothrow) VaskString(hnText.get()));
        if (!hnValue || hnValue->IsNull()) {
            PIRL_JNI_LOG(ANDROID_LOG_WARN, "SetXAvClientInfo: Error");
            return PIRL_ERR_NOMEM;
        }
    }
    PirlBridgeState& bridge = PirlBridge();
    VaskMutexGuard guard(bridge.interfaceMutex);
    // A null hn keeps the earlier one, while the four fields below are overwritten on each
    // successful call.
    if (hnValue) {
        bridge.hn = std::move(hnValue);
    }
    StoreOrDefault(bridge.av, avText.get(), "5.0");
    StoreOrDefault(bridge.cn, cnText.get(), "Tavo Corporation");
    StoreOrDefault(bridge.mn, mnText.get(), "Pirl_SampleCP");
    StoreOrDefault(bridge.mv, mvText.get(), "2.8");
    return 0;
}

// pa and pl are independent: null for one leaves its stored value as it was. dlnaStop is what
// clears them.
JNIEXPORT jint JNICALL Java_com_tavo_pirl_dlna_DlnaJni_dlnaSetXAvPhysicalUnitInfo(JNIEnv* env, jclass,
                                                                                  jstring pa, jstring pl)
{
    std::unique_ptr<char[]> paText, plText;
    int code = 0;
    if (!CopyOptional(env, pa, paText, &code) || !CopyOptional(env, pl, plText, &code)) {
        PIRL_JNI_LOG(ANDROID_LOG_WARN, "dlnaSetXAvPhysicalUnitInfo: Error");
        return code;
    }
    PIRL_JNI_DLOG(ANDROID_LOG_DEBUG, "dlnaSetXAvPhysicalUnitInfo: %s, %s", paText ? paText.get() : "(null)",
                  plText ? plText.get() : "(null)");
    std::unique_ptr<VaskString> paValue(paText ? new (std::nothrow) VaskString(paText.get()) : nullptr);
    std::unique_ptr<VaskString> plValue(plText ? new (std::nothrow) VaskString(plText.get()) : nullptr);
    // Both are checked before either is stored, so the call changes both or neither. A value that
    // was not given is no error.
    if ((paText && (!paValue || paValue->IsNull())) || (plText && (!plValue || plValue->IsNull()))) {
        PIRL_JNI_LOG(ANDROID_LOG_WARN, "dlnaSetXAvPhysicalUnitInfo: Error");
        return PIRL_ERR_NOMEM;
    }
    PirlBridgeState& bridge = PirlBridge();
    VaskMutexGuard guard(bridge.interfaceMutex);
    if (paValue) {
        bridge.pa = std::move(paValue);
    }
    if (plValue) {
        bridge.pl = std::move(plValue);
    }
    return 0;
}

} // extern "C"
