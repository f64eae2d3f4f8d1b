// The natives of com/tavo/pirl/dlna/DlnaDmsJni that build, run and tear down the media server:
// initialisation from the plug-in, the base directory and the Java specification, start and
// stop, the friendly name, UDN format and interfaces, and finalisation.
#include <string.h>

#include <memory>
#include <new>

#include <jni.h>

#include "FactoryImpl.h"
#include "MsDBManagerImpl.h"
#include "PirlClientInfoUtil.h"
#include "PirlDmsAccessControl.h"
#include "PirlDmsDeviceEvents.h"
#include "PirlDmsDeviceSpec.h"
#include "PirlDmsPluginManager.h"
#include "PirlDmsServerState.h"
#include "PirlDmsServerTexts.h"
#include "PirlJniLog.h"
#include "PirlJniUtil.h"
#include "PirlNetworkAccessControl.h"
#include "PplNetIf.h"
#include "VaskImsInterface.h"
#include "VaskStatus.h"

using pirldms::MsDBManagerImpl;

// Joins the method name to the class's JNI prefix, so that dlnadmsStart is exported as
// Java_com_tavo_pirl_dlna_DlnaDmsJni_dlnadmsStart, the symbol under which the VM finds it.
#define DMS_NATIVE(ret, name) extern "C" JNIEXPORT ret JNICALL Java_com_tavo_pirl_dlna_DlnaDmsJni_##name

namespace
{

// Used when the adapter's address cannot be read. Its 17 characters and the terminator must fit in
// kMacTextSize, as it is copied there with strcpy.
const char kNoMac[] = "00:00:00:00:00:00";
const unsigned int kMacTextSize = 21;

// At most 68 characters of the format (cut before a character that does not fit whole).
int SetUdnFormat(const char* format)
{
    // A device specification may have no default format; it is then stored as an empty text.
    if (format == nullptr) {
        return PirlDmsServerTexts::SetUdnFormat("");
    }
    char cut[PirlDmsServerTexts::UDN_SIZE];
    size_t length = strlen(format);
    if (length >= sizeof(cut)) {
        length = sizeof(cut) - 1;
        // Bytes of the form 10xxxxxx continue a UTF-8 character. If the first byte left out is
        // one, the cut lies inside a character and moves back to its start. With a limit of 68
        // bytes and a three-byte character at 67 to 69, length goes from 68 to 67, where the lead
        // byte stops the loop, and 67 bytes are kept.
        while (length > 0 && (static_cast<unsigned char>(format[length]) & 0xC0) == 0x80) {
            --length;
        }
    }
    memcpy(cut, format, length);
    cut[length] = '\0';
    return PirlDmsServerTexts::SetUdnFormat(cut);
}

// The control interface while the use lasts, or null with the warning of the natives that need
// a server.
VaskImsInterface* Initialised(const PirlDmsServerUse& use)
{
    // The pointer is loaded once and that value is used throughout. It stays usable only as long
    // as the caller keeps the use, since dlnadmsFinalize waits for it.
    VaskImsInterface* ims = use.Held() ? PirlDmsState().ims.load() : nullptr;
    if (ims == nullptr) {
        PIRL_JNI_DLOG(ANDROID_LOG_WARN, "Not Initialized.");
    }
    return ims;
}

bool InterfacesEmpty()
{
    std::unique_ptr<VaskCsvString> list(PirlDmsCopyInterfaces());
    // A list that could not be copied counts as empty, so the caller falls back to the default
    // interfaces.
    if (!list || list->GetCount() == 0) {
        return true;
    }
    // A list of one blank name is empty too. Two or more elements count as set, even if they are
    // blank.
    return list->GetCount() == 1 && (list->GetElement(0) == nullptr || list->GetElement(0)[0] == '\0');
}

// Applies one FactoryImpl member function to each name in the current list. It reads the list at
// the moment of the call, so monitors of old interfaces must be removed before the list is
// replaced.
void ForEachInterface(FactoryImpl* factory, int (FactoryImpl::*op)(const char*))
{
    std::unique_ptr<VaskCsvString> list(PirlDmsCopyInterfaces());
    if (factory == nullptr || !list) {
        return;
    }
    for (int i = 0; i < list->GetCount(); ++i) {
        const char* name = list->GetElement(i);
        // Blank elements are skipped. Results are dropped, so one failing interface does not keep
        // the others from their turn.
        if (name != nullptr && name[0] != '\0') {
            (void)(factory->*op)(name);
        }
    }
}

void LogPluginInfo(const _PIRL_PLUGIN_INFO& info)
{
    // Indexed by the plug-in type, so the order has to follow the enum and KOPLIP_DEVICE_PLUGIN
    // must stay the last value with a text.
    static const char* const kTypes[] = {"  BASE_PLUGIN", "  DMS_PLUGIN", "  DMR_PLUGIN",
                                         "  KOPLIP_CP_PLUGIN", "  KOPLIP_DEVICE_PLUGIN"};
    // One byte longer than the field and zeroed, so the text ends even when the plug-in filled the
    // field completely.
    char vendor[sizeof(info.vendor) + 1] = {};
    char title[sizeof(info.title) + 1] = {};
    // The plug-in fills them; a missing terminator must not run past the fields.
    memcpy(vendor, info.vendor, sizeof(info.vendor));
    memcpy(title, info.title, sizeof(info.title));
    PIRL_JNI_DLOG(ANDROID_LOG_DEBUG, "PirlDmsPluginInfo--->");
    PIRL_JNI_DLOG(ANDROID_LOG_DEBUG, "%s",
                  info.type <= KOPLIP_DEVICE_PLUGIN ? kTypes[info.type] : "  UNKNOWN PLUGIN_TYPE");
    PIRL_JNI_DLOG(ANDROID_LOG_DEBUG, "  Version: %d.%d", static_cast<int>(info.major),
                  static_cast<int>(info.minor));
    PIRL_JNI_DLOG(ANDROID_LOG_DEBUG, "  Vendor:[%s]", vendor);
    PIRL_JNI_DLOG(ANDROID_LOG_DEBUG, "  Title:[%s]", title);
    PIRL_JNI_DLOG(ANDROID_LOG_DEBUG, "<---PirlDmsPluginInfo");
}

// The ports the device stack accepts, and list sizes that make sense; -1 (a key that could not
// be read) would otherwise become port 65535 or an unlimited result.
bool SpecIsUsable(const PirlDmsDeviceSpec& spec)
{
    int port = spec.GetPortNumber();
    int streaming = spec.GetStreamingPortNumber();
    // Below 1024 only port 80 passes: 8080 is accepted and 443 is refused. The streaming port may
    // be anything from 1 to 65535. Each list size must be at least 1, which also rules out 0.
    return (port == 80 || (port >= 1024 && port <= 65535)) && streaming >= 1 && streaming <= 65535 &&
           spec.GetAllowedListMax() >= 1 && spec.GetDeniedListMax() >= 1 && spec.GetPendingListMax() >= 1 &&
           spec.GetCdsResultMaxNumber() >= 1;
}

// What dlnadmsInitialize has built so far, torn down in reverse unless kept.
struct Assembly {
    // Each flag is set only after its step succeeded, so the destructor undoes the completed
    // plug-in steps and no others.
    bool pluginLoaded = false;
    bool pluginInitialised = false;
    bool pluginStarted = false;
    std::unique_ptr<PirlDmsDeviceSpec> spec;
    std::unique_ptr<MsDBManagerImpl> database;
    std::unique_ptr<PirlNetworkAccessControl> accessControl;
    std::unique_ptr<FactoryImpl> factory;
    // Not owned: GetInstance() provides it, and the destructor only takes the callbacks off.
    VaskImsInterface* ims = nullptr;
    bool kept = false;

    ~Assembly()
    {
        // Once kept is set, the parts belong to the server state and the teardown must not touch
        // them.
        if (kept) {
            return;
        }
        // The callbacks go first, so that tearing down the parts below is not reported as an event
        // of the server. All three are removed, even if building stopped before the last was
        // added.
        if (ims != nullptr) {
            ims->RemoveErrorCallback(OnMediaServerError);
            ims->RemoveStopCallback(OnMediaServerStopped);
            ims->RemoveStartCallback(OnMediaServerStarted);
        }
        // Comes before the factory is destroyed, since a worker still waiting for an access
        // verdict would otherwise hold up the join.
        dmsEventsCloseSync();
        // The factory was given plain pointers to the database, the access control and the
        // specification, so it must go before all three.
        factory.reset();
        database.reset();
        // Stop, finalise and unload reverse the order in which dlnadmsInitialize brought the
        // plug-in up.
        PirlDmsPluginManager* plugin = PirlDmsPluginManager::GetInstance();
        if (pluginStarted) {
            (void)plugin->Stop();
        }
        if (pluginInitialised) {
            (void)plugin->Finalize();
        }
        if (pluginLoaded) {
            (void)plugin->UnloadPlugin();
        }
        accessControl.reset();
        spec.reset();
        dmsEventsFinalize();
    }
};

// Texts copied from Java for the length of one native.
struct JavaText {
    // Starts as null so that the destructor may run even if the conversion wrote nothing. The
    // natives pass its address to NewCString.
    char* text = nullptr;
    ~JavaText() { delete[] text; }
};

} // namespace

DMS_NATIVE(jint, dlnadmsInitialize)
(JNIEnv* env, jclass, jstring pluginPath, jstring baseDir, jstring udnFormat)
{
    PIRL_JNI_LOG(ANDROID_LOG_INFO, "Initializing native resources for DMS...");
    // Exclusive for the whole build: no other native sees a half-built server.
    std::unique_lock<PirlLifetimeLock> lifetime(PirlDmsLifetime());
    PirlDmsServerState& state = PirlDmsState();
    // A second initialisation would find the plug-in loaded: refused before anything of the
    // running server is touched.
    if (state.ims.load() != nullptr) {
        PIRL_JNI_DLOG(ANDROID_LOG_WARN, "Already Initialized.");
        return PIRL_ERR_FAILED;
    }
    // Declared after the lock, so it is destroyed first: a failed build is torn down while other
    // natives are still kept out. Each early return below relies on this and does no cleaning up
    // itself.
    Assembly built;
    if (dmsEventsInitialize() != 0) {
        return PIRL_ERR_NOMEM;
    }

    JavaText base, plugin;
    int result = PirlJniUtil::NewCString(env, baseDir, &base.text);
    if (result != PIRL_ERR_NONE) {
        PirlJniUtil::ClearException(env);
        PIRL_JNI_DLOG(ANDROID_LOG_WARN, "Invalid Base Dir");
        return result;
    }
    result = PirlJniUtil::NewCString(env, pluginPath, &plugin.text);
    if (result != PIRL_ERR_NONE) {
        PirlJniUtil::ClearException(env);
        PIRL_JNI_DLOG(ANDROID_LOG_WARN, "Invalid Plugin Path");
        return result;
    }

    PirlDmsPluginManager* manager = PirlDmsPluginManager::GetInstance();
    // Load, Initialize and Start must follow in this order, and each flag is set directly after
    // its call, before anything else can fail.
    if (manager->LoadPlugin(plugin.text) != PIRL_DMS_PLUGIN_OK) {
        PIRL_JNI_DLOG(ANDROID_LOG_WARN, "LoadPlugin(%s)", plugin.text);
        return PIRL_ERR_FAILED;
    }
    built.pluginLoaded = true;
    if (manager->Initialize(base.text) != PIRL_DMS_PLUGIN_OK) {
        PIRL_JNI_DLOG(ANDROID_LOG_WARN, "Initialize(%s) Failed", base.text);
        return PIRL_ERR_FAILED;
    }
    built.pluginInitialised = true;
    if (manager->Start() != PIRL_DMS_PLUGIN_OK) {
        PIRL_JNI_DLOG(ANDROID_LOG_WARN, "Start() Failed");
        return PIRL_ERR_FAILED;
    }
    built.pluginStarted = true;
    _PIRL_PLUGIN_INFO info;
    memset(&info, 0, sizeof(info));
    if (manager->GetPluginInfo(&info) != PIRL_DMS_PLUGIN_OK) {
        PIRL_JNI_DLOG(ANDROID_LOG_WARN, "GetPluginInfo() Failed");
        return PIRL_ERR_FAILED;
    }
    LogPluginInfo(info);

    // The specification is made from the plug-in's own, and later the texts, ports and list sizes
    // are taken from it. It is checked before any server text is changed.
    built.spec.reset(new (std::nothrow) PirlDmsDeviceSpec(manager->GetSpec()));
    if (!built.spec) {
        return PIRL_ERR_NOMEM;
    }
    PirlDmsDeviceSpec& spec = *built.spec;
    if (!SpecIsUsable(spec)) {
        PIRL_JNI_DLOG(ANDROID_LOG_WARN, "Invalid port or list size in the device specification");
        return PIRL_ERR_INVALID_ARG;
    }

    PometDeviceInformation current;
    // The information is fetched only to see whether av is set. That test must come before
    // FreeInfo, which releases the text, and the status is checked last so that the memory is
    // freed in either case.
    int filled = PirlDmsServerTexts::FillServerInfo(&current);
    bool avEmpty = current.av == nullptr || current.av[0] == '\0';
    PirlDmsServerTexts::FreeInfo(&current);
    if (filled != VASK_OK) {
        return PIRL_ERR_NOMEM;
    }
    // Texts that Java set before the initialisation win over the device specification's.
    if (avEmpty) {
        // The decision rests on av alone: if it is empty, all five texts are replaced together.
        // Assembly does not undo this, so after a failed build the next attempt finds these texts
        // in place.
        const PometDeviceInformation* xav = spec.GetPometInfo();
        if (PirlDmsServerTexts::SetServerInfo(xav->av, xav->hn, xav->cn, xav->mn, xav->mv) != VASK_OK) {
            return PIRL_ERR_NOMEM;
        }
    }

    if (udnFormat != nullptr) {
        // Counts bytes of modified UTF-8, in which a character outside the basic plane takes six.
        // A given format that is empty or too long is refused here and not shortened; only a null
        // one selects the specification's default.
        jsize length = env->GetStringUTFLength(udnFormat);
        if (length < 1 || length > static_cast<jsize>(PirlDmsServerTexts::UDN_SIZE - 1)) {
            return PIRL_ERR_INVALID_ARG;
        }
        JavaText given;
        if (PirlJniUtil::NewCString(env, udnFormat, &given.text) != PIRL_ERR_NONE) {
            PirlJniUtil::ClearException(env);
            return PIRL_ERR_INVALID_ARG;
        }
        if (SetUdnFormat(given.text) != VASK_OK) {
            return PIRL_ERR_NOMEM;
        }
    } else if (SetUdnFormat(spec.GetDefaultUdnFormat()) != VASK_OK) {
        return PIRL_ERR_NOMEM;
    }

    // Interfaces chosen earlier win; the default fills the gap only when nothing usable is set.
    // This must come before the list is copied for the MAC address and the access control below.
    if (InterfacesEmpty() && spec.GetDefaultNwIf() != nullptr) {
        (void)PirlDmsSetInterfaces(spec.GetDefaultNwIf());
    }
    // A null copy means that no friendly name is set, and only then is the default stored.
    std::unique_ptr<char[]> name(PirlDmsServerTexts::CopyFriendlyName());
    if (!name && spec.GetDefaultFriendlyName() != nullptr &&
        PirlDmsServerTexts::SetFriendlyName(spec.GetDefaultFriendlyName()) != VASK_OK) {
        return PIRL_ERR_NOMEM;
    }
    if (state.registrationMode < 0) {
        state.registrationMode = spec.GetDefaultRegModeAuto() ? 1 : 0;
    }

    std::unique_ptr<VaskCsvString> interfaces(PirlDmsCopyInterfaces());
    if (!interfaces) {
        return PIRL_ERR_NOMEM;
    }
    char mac[kMacTextSize] = {};
    // The first interface alone supplies the address for the UDN, so reordering the list can
    // change the device's identity.
    const char* first = interfaces->GetCount() > 0 ? interfaces->GetElement(0) : nullptr;
    PplStatus macStatus = PplGetLocalMacAddress(first, mac, sizeof(mac));
    if (macStatus != PPL_STATUS_OK) {
        PIRL_JNI_DLOG(ANDROID_LOG_WARN, "PplGetLocalMacAddress() failed. ret = %d",
                      static_cast<int>(macStatus));
        // A missing address is not fatal: the UDN is then built from the zero one.
        strcpy(mac, kNoMac);
    }
    // The colons are removed before BuildUdn, which inserts the address into the format. The
    // result is stored for dlnadmsGetUDN.
    PirlClientInfoUtil::RemoveSeparator(mac, ':');
    std::unique_ptr<char[]> format(PirlDmsServerTexts::CopyUdnFormat());
    char udn[PirlDmsServerTexts::UDN_SIZE];
    PirlDmsServerTexts::BuildUdn(format.get(), mac, udn);
    if (PirlDmsServerTexts::SetUdn(udn) != VASK_OK) {
        return PIRL_ERR_NOMEM;
    }

    built.database.reset(new (std::nothrow) MsDBManagerImpl);
    if (!built.database) {
        PIRL_JNI_LOG(ANDROID_LOG_ERROR, "Failed to new MsDBManagerImpl.");
        return -1;
    }
    // The base directory serves both as the database's resource path and as the document root of
    // the device description.
    built.database->SetResourcePath(base.text);
    if (PirlDmsServerTexts::SetDocumentRoot(base.text) != VASK_OK) {
        return PIRL_ERR_NOMEM;
    }
    PIRL_JNI_DLOG(ANDROID_LOG_DEBUG, "BaseDir: %s", base.text);

    // Takes the interface list, both ports and the three list limits that were checked by
    // SpecIsUsable. The object can exist without its inner instance, so both are tested.
    built.accessControl.reset(new (std::nothrow) PirlNetworkAccessControl(
        *interfaces, spec.GetPortNumber(), spec.GetStreamingPortNumber(), spec.GetAllowedListMax(),
        spec.GetDeniedListMax(), spec.GetPendingListMax()));
    if (!built.accessControl || built.accessControl->getNacInstance() == nullptr) {
        PIRL_JNI_DLOG(ANDROID_LOG_WARN, "Initializing PirlNetworkAccessControl is failed.");
        return PIRL_ERR_NOMEM;
    }
    built.accessControl->registerCallback(PirlDmsAccessControl::GetInstance());
    PirlNacImpl* nac = built.accessControl->getNacInstance();
    result = nac->SetAutoMode(state.registrationMode == 0);
    if (result != VASK_OK) {
        PIRL_JNI_DLOG(ANDROID_LOG_WARN, "SetAutoMode() failed. ret = %d", result);
        return PIRL_ERR_FAILED;
    }
    // Automatic registration stays off until the app asks for it with dlnadmsSetRegMode(0).
    (void)nac->SetAutoMode(false);

    // Given plain pointers, not ownership. The parts must stay at the same addresses for the
    // factory's lifetime, which is why they are later released into the state and not copied.
    built.factory.reset(new (std::nothrow) FactoryImpl(built.database.get(), nac, built.spec.get()));
    if (!built.factory) {
        PIRL_JNI_LOG(ANDROID_LOG_ERROR, "Failed to new FactoryImpl.");
        return -1;
    }
    result = built.factory->Initialize();
    if (result != 0) {
        PIRL_JNI_LOG(ANDROID_LOG_ERROR, "FactoryImpl::Initialize() error.");
        PIRL_JNI_DLOG(ANDROID_LOG_DEBUG, "FactoryImpl::Initialize() = %d", result);
        return -1;
    }

    // Asked for only after the factory has been initialised. Setting built.ims at once makes the
    // destructor take the callbacks off again if one of the next steps fails.
    built.ims = VaskImsInterface::GetInstance();
    if (built.ims == nullptr) {
        PIRL_JNI_LOG(ANDROID_LOG_ERROR, "Failed to get iMS interface.");
        return -1;
    }
    if (built.ims->AddStopCallback(OnMediaServerStopped, nullptr) != VASK_OK) {
        PIRL_JNI_LOG(ANDROID_LOG_ERROR, "Failed to add STOP callback.");
        return -1;
    }
    if (built.ims->AddStartCallback(OnMediaServerStarted, nullptr) != VASK_OK) {
        PIRL_JNI_LOG(ANDROID_LOG_ERROR, "Failed to add START callback.");
        return -1;
    }
    if (built.ims->AddErrorCallback(OnMediaServerError, nullptr) != VASK_OK) {
        PIRL_JNI_LOG(ANDROID_LOG_ERROR, "Failed to add ERROR callback.");
        return -1;
    }

    // The launcher starts only once it has a friendly name: the one known now (the app's or the
    // device specification's default) is handed over, so dlnadmsSetNwIf and dlnadmsStart suffice.
    std::unique_ptr<char[]> friendlyName(PirlDmsServerTexts::CopyFriendlyName());
    // A missing name or a refused one does not fail the build; dlnadmsSetFN can supply it later.
    if (friendlyName) {
        (void)built.ims->SetFriendlyName(friendlyName.get());
    }

    // From here nothing can fail: ownership passes from the unique_ptrs to plain pointers, which
    // dlnadmsFinalize deletes.
    state.deviceSpec = built.spec.release();
    state.database = built.database.release();
    state.accessControl = built.accessControl.release();
    state.factory = built.factory.release();
    // Stored after the other parts because a non-null ims is the sign, here and in Initialised,
    // that a complete server exists.
    state.ims.store(built.ims);
    built.kept = true;
    return 0;
}

DMS_NATIVE(jint, dlnadmsFinalize)(JNIEnv*, jclass)
{
    PIRL_JNI_LOG(ANDROID_LOG_INFO, "Finalizing native resources for DMS...");
    // Exclusive: waits for the natives using the parts freed below, and keeps new ones out.
    std::unique_lock<PirlLifetimeLock> lifetime(PirlDmsLifetime());
    PirlDmsServerState& state = PirlDmsState();
    // Taken and cleared in one step, so a second call finds null and returns -1 without freeing
    // anything twice.
    VaskImsInterface* ims = state.ims.exchange(nullptr);
    if (ims == nullptr) {
        PIRL_JNI_DLOG(ANDROID_LOG_WARN, "Not Initialized.");
        return -1;
    }
    ims->RemoveErrorCallback(OnMediaServerError);
    ims->RemoveStopCallback(OnMediaServerStopped);
    ims->RemoveStartCallback(OnMediaServerStarted);
    // Every waiting access check completes now, and the workers the factory joins next
    // never wait for a verdict again.
    dmsEventsCloseSync();

    // Needs the factory and the current interface list, so it precedes the delete.
    ForEachInterface(state.factory, &FactoryImpl::RemoveMonitor);
    delete state.factory; // stops the device and streaming servers and joins the core's threads
    state.factory = nullptr;
    // Safe to delete only after the factory, which was built with a pointer to it.
    delete state.database;
    state.database = nullptr;

    // The plug-in is left running until the server's threads are gone, and is then taken down in
    // reverse order of its start.
    PirlDmsPluginManager* plugin = PirlDmsPluginManager::GetInstance();
    (void)plugin->Stop();
    (void)plugin->Finalize();
    (void)plugin->UnloadPlugin();

    // Also handed to the factory, and for that reason kept until now. The specification follows
    // last, as in Assembly.
    delete state.accessControl;
    state.accessControl = nullptr;
    delete state.deviceSpec;
    state.deviceSpec = nullptr;

    // The event queues go after everything that could still post to them. The server texts are not
    // reset here, so a name set by the app is found again by the next initialisation.
    dmsEventsFinalize();
    dmsSetStatusValue(1);
    return 0;
}

DMS_NATIVE(jint, dlnadmsStart)(JNIEnv*, jclass)
{
    PirlDmsServerUse use;
    VaskImsInterface* ims = Initialised(use);
    if (ims == nullptr) {
        return -1;
    }
    (void)ims->Start();
    // Says only that a server exists. The outcome of Start() is left to the start and error
    // callbacks, and dlnadmsStop below treats its own result in the same way.
    return 0;
}

DMS_NATIVE(jint, dlnadmsStop)(JNIEnv*, jclass)
{
    PirlDmsServerUse use;
    VaskImsInterface* ims = Initialised(use);
    if (ims == nullptr) {
        return -1;
    }
    (void)ims->Stop();
    return 0;
}

DMS_NATIVE(jint, dlnadmsSetFN)(JNIEnv* env, jclass, jstring name)
{
    PirlDmsServerUse use;
    VaskImsInterface* ims = Initialised(use);
    if (ims == nullptr) {
        return -1;
    }
    JavaText text;
    if (PirlJniUtil::NewCString(env, name, &text.text) != PIRL_ERR_NONE) {
        PirlJniUtil::ClearException(env);
        return -1;
    }
    // Stored first and then read back, so the control interface gets the text that dlnadmsGetFN
    // will report.
    if (PirlDmsServerTexts::SetFriendlyName(text.text) != VASK_OK) {
        return -1;
    }
    std::unique_ptr<char[]> kept(PirlDmsServerTexts::CopyFriendlyName());
    PIRL_JNI_DLOG(ANDROID_LOG_DEBUG, "SetFriendlyName: %s", kept ? kept.get() : "");
    (void)ims->SetFriendlyName(kept.get());
    return 0;
}

DMS_NATIVE(jint, dlnadmsSetUDN)(JNIEnv* env, jclass, jstring format)
{
    PirlDmsServerUse use;
    if (Initialised(use) == nullptr) {
        return -1;
    }
    JavaText text;
    if (PirlJniUtil::NewCString(env, format, &text.text) != PIRL_ERR_NONE) {
        PirlJniUtil::ClearException(env);
        // An unreadable format is not an error for Java; -1 is kept for a missing server.
        return 0; // the format stays
    }
    // A format that is too long is cut here, whereas dlnadmsInitialize refuses one. Only the
    // format is stored; the UDN is built from it in dlnadmsInitialize.
    PIRL_JNI_DLOG(ANDROID_LOG_DEBUG, "SetUDN: %s", text.text);
    (void)SetUdnFormat(text.text);
    return 0;
}

DMS_NATIVE(jint, dlnadmsSetNwIf)(JNIEnv* env, jclass, jstring names)
{
    PirlDmsServerUse use;
    VaskImsInterface* ims = Initialised(use);
    if (ims == nullptr) {
        return -1;
    }
    JavaText text;
    // Converted before anything is changed, so an unreadable list leaves the old interfaces and
    // their monitors in place.
    if (PirlJniUtil::NewCString(env, names, &text.text) != PIRL_ERR_NONE) {
        PirlJniUtil::ClearException(env);
        return -1;
    }
    PIRL_JNI_DLOG(ANDROID_LOG_DEBUG, "SetNwIf: %s", text.text);
    PirlDmsServerState& state = PirlDmsState();
    // Must run before PirlDmsSetInterfaces: it walks the stored list, and after the replacement
    // the old names, whose monitors have to go, would be lost.
    ForEachInterface(state.factory, &FactoryImpl::RemoveMonitor);
    (void)ims->SetNwIf(text.text);
    (void)PirlDmsSetInterfaces(text.text);
    if (state.factory != nullptr) {
        (void)state.factory->AddMonitor(text.text);
    }
    // Copied after the change, so the access control is given the new list in its parsed form.
    std::unique_ptr<VaskCsvString> list(PirlDmsCopyInterfaces());
    PirlNacImpl* nac = state.accessControl != nullptr ? state.accessControl->getNacInstance() : nullptr;
    if (!list || nac == nullptr) {
        return -1;
    }
    // Java gets the access control's status; the results of the earlier steps are not reported. A
    // -1 just above does not undo them.
    return nac->SetInterface(*list);
}
