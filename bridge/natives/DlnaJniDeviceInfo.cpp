// Natives of com/tavo/pirl/dlna/DlnaJni that look inside a listed device (its description,
// services, and the actions and state variables of its AV services) and subscribe to its
// events. Every device text is network text: it reaches Java through the UTF-8 decoder.
#include <stdio.h>
#include <string.h>

#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <shared_mutex>
#include <string>

#include <jni.h>

#include "CclDevice.h"
#include "CclDeviceList.h"
#include "CclGenaSubscription.h"
#include "CclGenaSubscriptionBuilder.h"
#include "CclGenaSubscriptionManager.h"
#include "DlnaJniLastError.h"
#include "PirlBridge.h"
#include "PirlCclControlPoint.h"
#include "PirlCpLookup.h"
#include "PirlJniLog.h"
#include "PirlJniUtil.h"
#include "UpnpCpGenericDevice.h"
#include "UpnpCpService.h"
#include "UpnpScpd.h"

namespace
{

using CText = std::unique_ptr<char[]>;

// The index that Java passes to dlnaGetActions and dlnaGetStateVariables selects from this table,
// so the order is part of the interface: 0 is ContentDirectory and 3 is RenderingControl. The
// names carry no version, which FindScpd passes separately as 1.
const char* const kAvServices[] = {
    "urn:schemas-upnp-org:service:ContentDirectory",
    "urn:schemas-upnp-org:service:ConnectionManager",
    "urn:schemas-upnp-org:service:AVTransport",
    "urn:schemas-upnp-org:service:RenderingControl",
};

// Records the error itself, so callers just return. On failure out is left untouched.
bool CopyUdn(JNIEnv* env, jstring udn, CText& out)
{
    char* copy = nullptr;
    if (PirlJniUtil::NewCString(env, udn, &copy) != PIRL_ERR_NONE) {
        DlnaJni_SetError(-1, DLNA_JNI_MSG_INTERNAL_ERROR, nullptr);
        return false;
    }
    out.reset(copy);
    return true;
}

// The frame of the natives that read a listed device: the lifetime lock shared, the UDN copied
// and then the device-list mutex held, released in reverse order. Ok() is false (nothing held
// but the lifetime lock) when the bridge is not running, or not started for needStarted, or
// the UDN cannot be copied.
class DeviceFrame
{
  public:
    // The lifetime lock is taken in the initializer, before the flags are read. dlnaStop may still
    // clear running afterwards, but it cannot stop the holder until this frame is gone. The UDN is
    // copied last among the tests, so a bridge that is not running fails without CopyUdn recording
    // an error.
    DeviceFrame(JNIEnv* env, jstring udn, bool needStarted) : m_lifetime(PirlBridgeLifetime())
    {
        PirlBridgeState& bridge = PirlBridge();
        if (!bridge.running.load() || (needStarted && !bridge.holder.IsStarted()) ||
            !CopyUdn(env, udn, m_udn)) {
            return;
        }
        // Reached when every test has passed. The pointer doubles as the mark that the mutex is
        // held, which both Ok() and the destructor rely on.
        m_deviceList = GetDeviceListMutex();
        m_deviceList->Lock();
    }
    ~DeviceFrame()
    {
        // The destructor body runs before the members are destroyed, so the device-list mutex is
        // released while the lifetime lock is still held.
        if (m_deviceList != nullptr) {
            m_deviceList->Unlock();
        }
    }
    DeviceFrame(const DeviceFrame&) = delete;
    DeviceFrame& operator=(const DeviceFrame&) = delete;

    bool Ok() const { return m_deviceList != nullptr; }
    const char* Udn() const { return m_udn.get(); }

  private:
    // Declared first so that it is destroyed last; moving it below the others would change the
    // release order.
    std::shared_lock<PirlLifetimeLock> m_lifetime;
    CText m_udn;
    VaskMutex* m_deviceList = nullptr; // held from the constructor to the destructor
};

// The device tree of a listed device; the caller holds the device-list mutex.
UpnpCpGenericDevice* Tree(const char* udn)
{
    // Any missing link gives null: no list, no such device, or a device without a tree. The result
    // belongs to the list and is good while the mutex is held.
    CclDeviceList* list = PirlBridge().holder.GetDeviceList();
    CclDevice* device = list != nullptr ? list->GetDevice(udn) : nullptr;
    return device != nullptr ? device->GetRemoteDevice() : nullptr;
}

// The SCPD of AV service index of the device, or null; the caller holds the device-list mutex.
UpnpScpd* FindScpd(const char* udn, int index)
{
    PirlBridgeState& bridge = PirlBridge();
    // Tested again although DeviceFrame did so already: dlnaStop clears running before it waits
    // for the lifetime lock, so the flag may have dropped in between.
    if (!bridge.running.load() || udn == nullptr || bridge.holder.GetDeviceList() == nullptr) {
        return nullptr;
    }
    UpnpCpGenericDevice* tree = Tree(udn);
    if (tree == nullptr) {
        PIRL_JNI_LOG(ANDROID_LOG_WARN, "No Device: %s", udn);
        return nullptr;
    }
    // The limit comes from the size of the table, so a new entry extends the range by itself. With
    // four entries, -1 and 4 both give null.
    if (index < 0 || index >= static_cast<int>(sizeof kAvServices / sizeof kAvServices[0])) {
        return nullptr;
    }
    // The device may lack this service, or the service may have no SCPD; both end as null, and the
    // callers report an internal error.
    UpnpCpService* service = tree->GetService(kAvServices[index], 1);
    return service != nullptr ? service->GetScpd() : nullptr;
}

// Each value followed by "; ".
std::string JoinValues(const VaskArrayListT<VaskString>* list)
{
    // A null list gives an empty text. The values "A" and "B" give "A; B; ", with the separator
    // after the last one too.
    std::string text;
    for (int i = 0; list != nullptr && i < list->size(); ++i) {
        const char* value = list->get(i).CStr();
        // A null value adds nothing but keeps its separator, so the number of separators equals
        // the size of the list.
        text += value != nullptr ? value : "";
        text += "; ";
    }
    return text;
}

// Sets a String field from device text (null: ""); false, logged, when it cannot.
bool SetText(JNIEnv* env, jclass cls, jobject obj, const char* name, const char* value)
{
    // A failed lookup leaves a Java exception pending, and most JNI calls are not allowed until it
    // is cleared.
    jfieldID fid = env->GetFieldID(cls, name, "Ljava/lang/String;");
    if (fid == nullptr) {
        PirlJniUtil::ClearException(env);
        PIRL_JNI_DLOG(ANDROID_LOG_WARN, "ERROR: GetFieldID(%s)", name);
        return false;
    }
    // The local reference goes when the function returns. FillMetadata sets 29 strings this way,
    // and they would otherwise pile up until the native ends.
    PirlLocalRef<jstring> s(env, NewStringUTF8s(env, value != nullptr ? value : "", 0));
    if (!s) {
        PirlJniUtil::ClearException(env);
        PIRL_JNI_DLOG(ANDROID_LOG_ERROR, "ERROR: no memory.");
        return false;
    }
    env->SetObjectField(obj, fid, s.get());
    return true;
}

// Same contract as SetText, for an int field.
bool SetInt(JNIEnv* env, jclass cls, jobject obj, const char* name, int value)
{
    jfieldID fid = env->GetFieldID(cls, name, "I");
    if (fid == nullptr) {
        PirlJniUtil::ClearException(env);
        PIRL_JNI_DLOG(ANDROID_LOG_WARN, "ERROR: GetFieldID(%s)", name);
        return false;
    }
    env->SetIntField(obj, fid, value);
    return true;
}

// The IconList of the icons (n above 0), or null when it cannot be made.
jobject NewIconList(JNIEnv* env, const VaskArrayListT<UpnpIcon*>& icons)
{
    // Collects the icons into five parallel arrays and then sets each array as one field. The
    // texts in mime and url are borrowed from the icons, so the caller must keep the device-list
    // mutex until this returns.
    const int n = icons.size();
    std::unique_ptr<int[]> width(new (std::nothrow) int[n]);
    std::unique_ptr<int[]> height(new (std::nothrow) int[n]);
    std::unique_ptr<int[]> depth(new (std::nothrow) int[n]);
    std::unique_ptr<const char*[]> mime(new (std::nothrow) const char*[n]);
    std::unique_ptr<const char*[]> url(new (std::nothrow) const char*[n]);
    if (!width || !height || !depth || !mime || !url) {
        return nullptr;
    }
    // A null icon still takes its slot, with zeros and empty texts, so one position means the same
    // icon in all five arrays. Widths of 48 and 120 with a null icon between them give 48, 0, 120.
    for (int i = 0; i < n; ++i) {
        const UpnpIcon* icon = icons.get(i);
        width[i] = icon != nullptr ? icon->width : 0;
        height[i] = icon != nullptr ? icon->height : 0;
        depth[i] = icon != nullptr ? icon->depth : 0;
        mime[i] = icon != nullptr && icon->mimeType != nullptr ? icon->mimeType : "";
        url[i] = icon != nullptr && icon->url != nullptr ? icon->url : "";
    }
    // Filled in while the next statement creates the object, so cls must be constructed after
    // list. Wrapping it before the null check releases the class reference on the failure path as
    // well.
    jclass rawClass = nullptr;
    PirlLocalRef<jobject> list(env,
                               PirlJniUtil::NewDefaultObject(env, "com/tavo/pirl/dlna/IconList", &rawClass));
    PirlLocalRef<jclass> cls(env, rawClass);
    if (!list) {
        return nullptr;
    }
    using U = PirlJniUtil;
    bool ok =
        SetInt(env, cls.get(), list.get(), "nIconList", n) &&
        U::SetIntArray2JObjField(env, cls.get(), list.get(), "width", width.get(), n) == PIRL_ERR_NONE &&
        U::SetIntArray2JObjField(env, cls.get(), list.get(), "height", height.get(), n) == PIRL_ERR_NONE &&
        U::SetIntArray2JObjField(env, cls.get(), list.get(), "depth", depth.get(), n) == PIRL_ERR_NONE &&
        U::SetStrArray2JObjField(env, cls.get(), list.get(), "mimetype", mime.get(), n) == PIRL_ERR_NONE &&
        U::SetStrArray2JObjField(env, cls.get(), list.get(), "url", url.get(), n) == PIRL_ERR_NONE;
    // On success the reference passes to the caller; otherwise the guard drops the partly filled
    // object.
    return ok ? list.release() : nullptr;
}

// Fills a new DeviceMetadata from the device tree, stopping at the first field that cannot be set.
// The caller then discards the object, so Java does not see a half-filled one.
bool FillMetadata(JNIEnv* env, jclass cls, jobject obj, const CclDevice& device, const UpnpCpGenericDevice& d)
{
    std::string services;
    for (int i = 0; i < d.GetNumOfServices(); ++i) {
        UpnpCpService* service = d.GetService(i);
        const char* type = service != nullptr ? service->GetServiceType() : nullptr;
        // The comma depends on the position, not on the text, so a service without a type leaves
        // an empty place: "a", null, "c" gives "a,,c".
        if (i > 0) {
            services += ",";
        }
        services += type != nullptr ? type : "";
    }
    // Kept as named strings because the tables below store their c_str() pointers, which must stay
    // valid until the last loop has run.
    const std::string dlnaDoc = JoinValues(d.m_dlnaDocList);
    const std::string standardCds = JoinValues(d.m_standardCDSList);
    const std::string standardDmr = JoinValues(d.m_standardDMRList);
    const struct {
        const char* name;
        const char* value;
    } before[] =
        {
            {"location", d.m_location},
            {"host", d.m_host},
            {"mac_address", d.m_macAddress},
            {"friendly_name", d.m_friendlyName},
            {"presentation_url", d.m_presentationURL},
            {"manufacturer", d.m_manufacturer},
            {"model_description", d.m_modelDescription},
            {"model_name", d.m_modelName},
            {"model_number", d.m_modelNumber},
            {"device_type", d.m_deviceType},
            {"service_type", services.c_str()},
            {"manufacturer_url", d.m_manufacturerURL},
            {"model_url", d.m_modelURL},
            {"serial_number", d.m_serialNumber},
            {"udn", d.m_UDN},
            {"upc", d.m_UPC},
            {"x_dlnadoc", dlnaDoc.c_str()},
            {"x_dlnacap", d.m_dlnaCap},
        },
      after[] = {
          {"x_av_physical_unit_info", d.m_xAvPhysicalUnitInfo},
          {"x_av_server_info", d.m_xAvServerInfo},
          {"standard_cds", standardCds.c_str()},
          {"video_root", d.m_videoRoot},
          {"music_root", d.m_musicRoot},
          {"photo_root", d.m_photoRoot},
          {"video_auto_sync_container", d.m_videoAutoSyncContainer},
          {"video_live_tuner_container", d.m_videoLiveTunerContainer},
          {"x_wakeup_on_lan", d.m_wakeupOnLAN},
          {"standard_dmr", standardDmr.c_str()},
          {"max_bgmcount", d.m_maxBGMCount},
      };
    for (const auto& f : before) {
        if (!SetText(env, cls, obj, f.name, f.value)) {
            return false;
        }
    }
    // Without icons the iconList field keeps what the constructor gave it, and that is no failure.
    const VaskArrayListT<UpnpIcon*>* icons = d.GetIcons();
    if (icons != nullptr && icons->size() > 0) {
        PirlLocalRef<jobject> list(env, NewIconList(env, *icons));
        if (!list) {
            return false;
        }
        jfieldID fid = env->GetFieldID(cls, "iconList", "Lcom/tavo/pirl/dlna/IconList;");
        if (fid == nullptr) {
            PirlJniUtil::ClearException(env);
            PIRL_JNI_DLOG(ANDROID_LOG_WARN, "ERROR: GetFieldID(iconList)");
            return false;
        }
        env->SetObjectField(obj, fid, list.get());
    }
    for (const auto& f : after) {
        if (!SetText(env, cls, obj, f.name, f.value)) {
            return false;
        }
    }
    // Read once, so both fields below describe the same state. The error code is -1 unless the
    // device is in the error state.
    const CclDeviceState state = device.GetDeviceState();
    return SetInt(env, cls, obj, "device_state", static_cast<int>(state)) &&
           SetInt(env, cls, obj, "device_error_code",
                  state == CCL_DEVICE_STATE_ERROR ? static_cast<int>(device.GetDeviceErrorCode()) : -1);
}

// A String[] of n device texts from text(i); null (recorded as no memory) when it fails.
template <class Text> jobjectArray TextArray(JNIEnv* env, int n, Text text)
{
    // A null text becomes "", so entry i of the result still stands for item i of the source. The
    // pointers from text(i) are borrowed from the device tree, so the caller must hold the
    // device-list mutex during this call.
    jobjectArray array = PirlNewStringArray(env, n, [&text](int i) {
        const char* value = text(i);
        return value != nullptr ? value : "";
    });
    if (array == nullptr) {
        DlnaJni_SetError(-1, DLNA_JNI_MSG_NO_MEMORY, nullptr);
    }
    return array;
}

// The four range values read by the data type: ui4, ui2, i4, i2, else signed 32-bit text.
void ReadRange(const char* type, const UpnpScpdAllowedValueRange& r, int* min, int* max, int* step)
{
    // Matches by prefix. The four prefixes exclude one another, so the order of the tests does not
    // matter, and a type such as "int" or "ui1" reaches the last branch. type must not be null.
    auto begins = [type](const char* prefix) { return strncmp(type, prefix, strlen(prefix)) == 0; };
    // Java has no unsigned int, so a large ui4 keeps its bits and changes its sign: 4294967295
    // arrives as -1. The 16-bit branches go through their exact type first, so 0xFFFF becomes
    // 65535 for ui2 and -1 for i2.
    if (begins("ui4")) {
        *min = static_cast<int>(r.GetMinimumAsUI4());
        *max = static_cast<int>(r.GetMaximumAsUI4());
        *step = static_cast<int>(r.GetStepAsUI4());
    } else if (begins("ui2")) {
        *min = static_cast<int>(static_cast<uint16_t>(r.GetMinimumAsUI2()));
        *max = static_cast<int>(static_cast<uint16_t>(r.GetMaximumAsUI2()));
        *step = static_cast<int>(static_cast<uint16_t>(r.GetStepAsUI2()));
    } else if (begins("i4")) {
        *min = r.GetMinimumAsI4();
        *max = r.GetMaximumAsI4();
        *step = r.GetStepAsI4();
    } else if (begins("i2")) {
        *min = static_cast<int16_t>(r.GetMinimumAsI2());
        *max = static_cast<int16_t>(r.GetMaximumAsI2());
        *step = static_cast<int16_t>(r.GetStepAsI2());
    } else {
        *min = r.GetMinimum();
        *max = r.GetMaximum();
        *step = r.GetStep();
    }
}

// One StateVar (a new local reference), or null.
jobject NewStateVar(JNIEnv* env, UpnpScpdStateVariable& v)
{
    // The references made here are held by guards, so an early return leaves none behind; the
    // finished object alone is released to the caller.
    jclass rawClass = nullptr;
    PirlLocalRef<jobject> var(env,
                              PirlJniUtil::NewDefaultObject(env, "com/tavo/pirl/dlna/StateVar", &rawClass));
    PirlLocalRef<jclass> cls(env, rawClass);
    if (!var) {
        return nullptr;
    }
    if (!SetText(env, cls.get(), var.get(), "mName", v.GetName()) ||
        !SetText(env, cls.get(), var.get(), "mDataType", v.GetDataType())) {
        return nullptr;
    }
    // A variable without allowed values gets an empty array, not null.
    const int n = static_cast<int>(v.GetAllowedValueCount());
    PirlLocalRef<jobjectArray> allowed(env, TextArray(env, n, [&v](int i) { return v.GetAllowedValue(i); }));
    jfieldID fid = env->GetFieldID(cls.get(), "mAllowedValues", "[Ljava/lang/String;");
    // One exit for both failures; a failed field lookup has left an exception that must be
    // cleared.
    if (!allowed || fid == nullptr) {
        PirlJniUtil::ClearException(env);
        return nullptr;
    }
    env->SetObjectField(var.get(), fid, allowed.get());
    // These zeros are what Java gets when there is no range, so mHasAllowedRange tells a missing
    // range from one whose values are all 0.
    int has = 0, min = 0, max = 0, step = 0;
    const UpnpScpdAllowedValueRange* range = v.GetAllowedValueRange();
    // The data type is tested too, because ReadRange compares its text and cannot take null.
    if (v.GetDataType() != nullptr && range != nullptr) {
        has = 1;
        ReadRange(v.GetDataType(), *range, &min, &max, &step);
    }
    if (!SetInt(env, cls.get(), var.get(), "mHasAllowedRange", has) ||
        !SetInt(env, cls.get(), var.get(), "mAllowedRangeMin", min) ||
        !SetInt(env, cls.get(), var.get(), "mAllowedRangeMax", max) ||
        !SetInt(env, cls.get(), var.get(), "mAllowedRangeStep", step)) {
        return nullptr;
    }
    return var.release();
}

} // namespace

extern "C" {

// Needs a started control point, unlike the other readers here. Null without a recorded error
// means that the bridge is not ready or has no device list; an unknown device or a failed fill
// records one.
JNIEXPORT jobject JNICALL Java_com_tavo_pirl_dlna_DlnaJni_dlnaGetDeviceMetadata(JNIEnv* env, jclass,
                                                                                jstring udn)
{
    DeviceFrame call(env, udn, true);
    if (!call.Ok()) {
        return nullptr;
    }
    CclDeviceList* list = PirlBridge().holder.GetDeviceList();
    if (list == nullptr) {
        return nullptr;
    }
    // Looked up directly instead of through Tree, because FillMetadata also needs the CclDevice
    // for its state and error code.
    CclDevice* device = list->GetDevice(call.Udn());
    if (device == nullptr || device->GetRemoteDevice() == nullptr) {
        // snprintf cuts a long UDN to fit and always terminates the text. The full UDN still goes
        // to DlnaJni_SetError as its last argument.
        char text[256];
        snprintf(text, sizeof text, "GetDeviceMetadata: %s not exists", call.Udn());
        PIRL_JNI_LOG(ANDROID_LOG_WARN, "%s", text);
        DlnaJni_SetError(-1, text, call.Udn());
        return nullptr;
    }
    jclass rawClass = nullptr;
    PirlLocalRef<jobject> metadata(
        env, PirlJniUtil::NewDefaultObject(env, "com/tavo/pirl/dlna/DeviceMetadata", &rawClass));
    PirlLocalRef<jclass> cls(env, rawClass);
    // The device and its tree are passed by reference and stay valid because call holds the
    // device-list mutex until this native returns.
    if (!metadata || !FillMetadata(env, cls.get(), metadata.get(), *device, *device->GetRemoteDevice())) {
        DlnaJni_SetError(-1, DLNA_JNI_MSG_INTERNAL_ERROR, nullptr);
        return nullptr;
    }
    return metadata.release();
}

// Lists the service types in the order of the device tree. A position in this array is not the
// index that dlnaGetActions takes, which refers to kAvServices.
JNIEXPORT jobjectArray JNICALL Java_com_tavo_pirl_dlna_DlnaJni_dlnaGetServices(JNIEnv* env, jclass,
                                                                               jstring udn)
{
    DeviceFrame call(env, udn, false);
    if (!call.Ok() || PirlBridge().holder.GetDeviceList() == nullptr) {
        return nullptr;
    }
    UpnpCpGenericDevice* tree = Tree(call.Udn());
    if (tree == nullptr) {
        // An unknown device is logged here, but no error is recorded for it.
        PIRL_JNI_LOG(ANDROID_LOG_WARN, "No Device: %s", call.Udn());
        return nullptr;
    }
    // The lambda captures the bare tree pointer, so it has to run while call still holds the
    // mutex.
    return TextArray(env, tree->GetNumOfServices(), [tree](int i) {
        UpnpCpService* service = tree->GetService(i);
        return service != nullptr ? service->GetServiceType() : nullptr;
    });
}

// index selects from kAvServices. An index out of range, an unknown device and a service without
// an SCPD all end in the same recorded error.
JNIEXPORT jobjectArray JNICALL Java_com_tavo_pirl_dlna_DlnaJni_dlnaGetActions(JNIEnv* env, jclass,
                                                                              jstring udn, jint index)
{
    DeviceFrame call(env, udn, false);
    if (!call.Ok()) {
        return nullptr;
    }
    UpnpScpd* scpd = FindScpd(call.Udn(), index);
    if (scpd == nullptr) {
        DlnaJni_SetError(-1, DLNA_JNI_MSG_INTERNAL_ERROR, nullptr);
        return nullptr;
    }
    return TextArray(env, static_cast<int>(scpd->GetActionCount()), [scpd](int i) {
        UpnpScpdAction* action = scpd->GetAction(static_cast<unsigned int>(i));
        return action != nullptr ? action->GetName() : nullptr;
    });
}

// Builds a StateVariables object that holds one StateVar per state variable of the service. Any
// failure on the way drops what was built and returns null.
JNIEXPORT jobject JNICALL Java_com_tavo_pirl_dlna_DlnaJni_dlnaGetStateVariables(JNIEnv* env, jclass,
                                                                                jstring udn, jint index)
{
    DeviceFrame call(env, udn, false);
    if (!call.Ok()) {
        return nullptr;
    }
    UpnpScpd* scpd = FindScpd(call.Udn(), index);
    jclass rawClass = nullptr;
    // Without an SCPD no object is created, and the null check below handles both cases with one
    // error.
    PirlLocalRef<jobject> variables(
        env, scpd != nullptr
                 ? PirlJniUtil::NewDefaultObject(env, "com/tavo/pirl/dlna/StateVariables", &rawClass)
                 : nullptr);
    PirlLocalRef<jclass> cls(env, rawClass);
    if (!variables) {
        DlnaJni_SetError(-1, DLNA_JNI_MSG_INTERNAL_ERROR, nullptr);
        return nullptr;
    }
    PirlLocalRef<jclass> varClass(env, env->FindClass("com/tavo/pirl/dlna/StateVar"));
    if (!varClass) {
        PirlJniUtil::ClearException(env);
        PIRL_JNI_DLOG(ANDROID_LOG_WARN, "ERROR: FindClass(%s)", "com/tavo/pirl/dlna/StateVar");
        DlnaJni_SetError(-1, DLNA_JNI_MSG_INTERNAL_ERROR, nullptr);
        return nullptr;
    }
    const int n = static_cast<int>(scpd->GetStateVariableCount());
    // Slots start as null and stay so for variables the SCPD does not return, so Java can meet
    // null elements in the array.
    PirlLocalRef<jobjectArray> array(env, env->NewObjectArray(n, varClass.get(), nullptr));
    if (!array) {
        PirlJniUtil::ClearException(env);
        PIRL_JNI_DLOG(ANDROID_LOG_WARN, "ERROR: NewObjectArray()");
        DlnaJni_SetError(-1, DLNA_JNI_MSG_INTERNAL_ERROR, nullptr);
        return nullptr;
    }
    for (int i = 0; i < n; ++i) {
        UpnpScpdStateVariable* v = scpd->GetStateVariable(static_cast<unsigned int>(i));
        if (v == nullptr) {
            continue;
        }
        // Each variable's references go with its own frame: an SCPD may hold many values.
        PirlLocalFrame frame(env, 16);
        // Declared after the frame, so the reference is released before the frame is popped. A
        // frame that could not be opened counts as a failed variable.
        PirlLocalRef<jobject> var(env, frame.ok() ? NewStateVar(env, *v) : nullptr);
        if (!var) {
            DlnaJni_SetError(-1, DLNA_JNI_MSG_INTERNAL_ERROR, nullptr);
            return nullptr;
        }
        // The array now refers to the object itself, so the local reference may go with the frame.
        env->SetObjectArrayElement(array.get(), i, var.get());
        if (PirlJniUtil::ClearException(env)) {
            DlnaJni_SetError(-1, DLNA_JNI_MSG_INTERNAL_ERROR, nullptr);
            return nullptr;
        }
    }
    // The array is attached once it is complete.
    jfieldID fid = env->GetFieldID(cls.get(), "mVariables", "[Lcom/tavo/pirl/dlna/StateVar;");
    if (fid == nullptr) {
        PirlJniUtil::ClearException(env);
        PIRL_JNI_DLOG(ANDROID_LOG_WARN, "ERROR: GetFieldID(mVariables)");
        DlnaJni_SetError(-1, DLNA_JNI_MSG_INTERNAL_ERROR, nullptr);
        return nullptr;
    }
    env->SetObjectField(variables.get(), fid, array.get());
    return variables.release();
}

// Returns the subscription's address as the handle that dlnaUnsubscribe expects. 0 means there is
// nothing to subscribe with or to: the bridge is not running, the service type cannot be copied,
// the control point or manager is missing, or the builder gives nothing. -1 means that copying the
// UDN or registering the subscription failed.
JNIEXPORT jlong JNICALL Java_com_tavo_pirl_dlna_DlnaJni_dlnaSubscribe(JNIEnv* env, jclass, jstring udn,
                                                                      jstring serviceType)
{
    // Held to the end, so a stop cannot take away the control point or the manager while the
    // subscription is being made.
    std::shared_lock<PirlLifetimeLock> lifetime(PirlBridgeLifetime());
    PirlBridgeState& bridge = PirlBridge();
    if (!bridge.running.load()) {
        return 0;
    }
    CText cUdn;
    if (!CopyUdn(env, udn, cUdn)) {
        return -1;
    }
    char* copy = nullptr;
    if (PirlJniUtil::NewCString(env, serviceType, &copy) != PIRL_ERR_NONE) {
        return 0;
    }
    CText cType(copy);
    PirlCP& holder = bridge.holder;
    PirlCclControlPoint* cp = holder.GetControlPoint();
    CclGenaSubscriptionManager* manager = holder.GetSubscriptionManager();
    if (cp == nullptr || manager == nullptr) {
        return 0;
    }
    // Without the device-list mutex: the builder and the manager take it themselves.
    CclGenaSubscriptionBuilder builder(cUdn.get(), cType.get(), 1, "/GENA/CALLBACK/PATH");
    // Owned here until the final release(), so a return in between deletes it.
    std::unique_ptr<CclGenaSubscription> sub(builder.CreateGenaSubscription(*cp));
    if (!sub) {
        return 0;
    }
    // Set before the subscription is handed to the manager, so that no event can arrive without a
    // listener.
    sub->SetGenaEventListener(&bridge.genaListener);
    if (manager->AddGenaSubscription(sub.get()) != 0) {
        PIRL_JNI_LOG(ANDROID_LOG_WARN, "AddGenaSubscription() failed.");
        return -1;
    }
    VaskMutexGuard guard(holder.GetMutex());
    // The holder's list is what dlnaUnsubscribe searches, so a subscription missing from it could
    // never be ended. If the add fails, the manager has to let go of the pointer before sub
    // deletes the object.
    if (!holder.GetSubscriptions().add(sub.get())) {
        manager->RemoveGenaSubscription(sub.get());
        return -1;
    }
    // An object's address: never 0, and never -1 (aligned).
    return static_cast<jlong>(reinterpret_cast<intptr_t>(sub.release()));
}

// Ends a subscription made by dlnaSubscribe and deletes it. It does not test the running flag;
// what counts is whether the handle is still in the holder's list.
JNIEXPORT jint JNICALL Java_com_tavo_pirl_dlna_DlnaJni_dlnaUnsubscribe(JNIEnv*, jclass, jlong handle)
{
    std::shared_lock<PirlLifetimeLock> lifetime(PirlBridgeLifetime());
    PirlCP& holder = PirlBridge().holder;
    CclGenaSubscription* found = nullptr;
    {
        // Compared by value only: an unknown handle is never dereferenced.
        VaskMutexGuard guard(holder.GetMutex());
        VaskArrayListT<CclGenaSubscription*>& subs = holder.GetSubscriptions();
        for (int i = 0; i < subs.size(); ++i) {
            // The same conversion as in dlnaSubscribe, so equal addresses give equal handles.
            if (static_cast<jlong>(reinterpret_cast<intptr_t>(subs.get(i))) == handle) {
                found = subs.get(i);
                // Taking the entry out under the mutex makes this call the sole owner. A second
                // call with the same handle, even at the same moment, finds nothing and returns
                // -1.
                subs.removeAt(i);
                break;
            }
        }
    }
    if (found == nullptr) {
        PIRL_JNI_LOG(ANDROID_LOG_WARN, "no subscription: %llx", static_cast<unsigned long long>(handle));
        return -1;
    }
    // Outside the holder mutex: the removal waits for a request in flight.
    CclGenaSubscriptionManager* manager = holder.GetSubscriptionManager();
    if (manager != nullptr) {
        manager->RemoveGenaSubscription(found);
    }
    // Deleted after the manager has dropped the pointer; the other order would leave the manager
    // with a dangling one.
    delete found;
    return 0;
}

} // extern "C"
