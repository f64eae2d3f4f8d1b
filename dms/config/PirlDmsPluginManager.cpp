// Loading of the media-server plug-in and the state guard of its entry points. The state is
// process-wide and unlocked: only dlnadmsInitialize and dlnadmsFinalize use it, on one thread.
#include "PirlDmsPluginManager.h"

#include <dlfcn.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <new>
#include <string>

#include "PirlJniLog.h"

namespace
{

// Loads one plug-in library at a time, resolves its six entry points and forwards calls to them
// only in a fitting state. The handle tells whether a library is loaded, and a flag tells whether
// its initialisation succeeded. The required order is load, initialise, then start, stop or fetch
// the specification, then finalise and unload; a call out of order gets an error result or null.
// All of this state lives in file-level variables, so the manager object itself carries none.
typedef int (*GetPluginInfoFn)(_PIRL_PLUGIN_INFO*);
typedef int (*InitializeFn)(const char*);
typedef int (*VoidFn)(void);
typedef IPirlDmsDeviceSpec* (*GetSpecFn)(void);

// Non-null means loaded. Outside LoadPlugin and UnloadPlugin, a non-null handle implies that all
// six pointers below are set, which is why callers test only the handle or the flag.
void* s_handle = nullptr;
GetPluginInfoFn s_getPluginInfo = nullptr;
InitializeFn s_initialize = nullptr;
VoidFn s_finalize = nullptr;
VoidFn s_start = nullptr;
VoidFn s_stop = nullptr;
GetSpecFn s_getSpec = nullptr;
// True only while a library is loaded, so methods that test this flag need not test the handle
// too.
bool s_initialized = false;

void ForgetEntryPoints()
{
    s_getPluginInfo = nullptr;
    s_initialize = nullptr;
    s_finalize = nullptr;
    s_start = nullptr;
    s_stop = nullptr;
    s_getSpec = nullptr;
    s_initialized = false;
}

// Code that anyone but us (or root) could replace must not be loaded into the process.
bool SafeToLoad(const char* path, const char* what)
{
    struct stat st;
    // stat follows symbolic links, so the owner and mode tested are those of the target.
    if (stat(path, &st) != 0) {
        PIRL_JNI_DLOG(ANDROID_LOG_WARN, "PirlDmsPluginManager: LoadPlugin: cannot stat %s %s", what, path);
        return false;
    }
    // A mode of 0775 is refused for its group write bit; 0755 passes if the owner is root or the
    // process's effective user.
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0 || (st.st_uid != geteuid() && st.st_uid != 0)) {
        PIRL_JNI_DLOG(ANDROID_LOG_WARN,
                      "PirlDmsPluginManager: LoadPlugin: refusing %s %s: writable by others", what, path);
        return false;
    }
    return true;
}

void* Resolve(const char* name)
{
    // Discards an older error, so that the one read after dlsym belongs to this lookup.
    dlerror();
    void* address = dlsym(s_handle, name);
    const char* error = dlerror();
    if (error != nullptr || address == nullptr) {
        PIRL_JNI_LOG(ANDROID_LOG_ERROR, "PirlDmsPluginManager: Couldn't get entry point \"%s\": %s\n", name,
                     error != nullptr ? error : "null address");
        return nullptr;
    }
    return address;
}

} // namespace

PirlDmsPluginManager* PirlDmsPluginManager::GetInstance()
{
    // Created once and never deleted. If the allocation fails, the null is kept and returned on
    // later calls too.
    static PirlDmsPluginManager* instance = new (std::nothrow) PirlDmsPluginManager();
    return instance;
}

int PirlDmsPluginManager::LoadPlugin(const char* path)
{
    if (s_handle != nullptr) {
        PIRL_JNI_DLOG(ANDROID_LOG_WARN, "PirlDmsPluginManager: LoadPlugin: already loaded");
        return PIRL_DMS_PLUGIN_LOAD_FAILED;
    }
    // A bare or relative name would be searched along the library path or the working folder.
    if (path == nullptr || path[0] != '/') {
        PIRL_JNI_DLOG(ANDROID_LOG_WARN, "PirlDmsPluginManager: LoadPlugin: not an absolute path: %s",
                      path != nullptr ? path : "(null)");
        return PIRL_DMS_PLUGIN_LOAD_FAILED;
    }
    // The leading slash checked above guarantees that strrchr finds one. "/a/b.so" gives "/a",
    // while "/b.so" gives an empty text, which becomes "/".
    std::string dir(path, strrchr(path, '/') - path);
    if (dir.empty()) {
        dir = "/";
    }
    // The folder matters as well, because whoever can write to it can swap the file without having
    // write access to the file itself.
    if (!SafeToLoad(path, "file") || !SafeToLoad(dir.c_str(), "folder")) {
        return PIRL_DMS_PLUGIN_LOAD_FAILED;
    }
    // Local binding: the plug-in's generic names ("Start", "Stop" ...) never interpose.
    s_handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (s_handle == nullptr) {
        const char* error = dlerror();
        PIRL_JNI_DLOG(ANDROID_LOG_WARN, "PirlDmsPluginManager: LoadPlugin: %s",
                      error != nullptr ? error : "");
        return PIRL_DMS_PLUGIN_LOAD_FAILED;
    }
    // Each lookup runs only if the one before succeeded, so the first missing name is the only one
    // logged and a null s_getSpec stands for a failure anywhere in the chain.
    s_getPluginInfo = reinterpret_cast<GetPluginInfoFn>(Resolve("GetPluginInfo"));
    s_initialize = s_getPluginInfo ? reinterpret_cast<InitializeFn>(Resolve("Initialize")) : nullptr;
    s_finalize = s_initialize ? reinterpret_cast<VoidFn>(Resolve("Finalize")) : nullptr;
    s_start = s_finalize ? reinterpret_cast<VoidFn>(Resolve("Start")) : nullptr;
    s_stop = s_start ? reinterpret_cast<VoidFn>(Resolve("Stop")) : nullptr;
    s_getSpec = s_stop ? reinterpret_cast<GetSpecFn>(Resolve("GetSpec")) : nullptr;
    if (s_getSpec == nullptr) {
        // Undoes the load completely, so that LoadPlugin can be tried again with another path.
        dlclose(s_handle);
        s_handle = nullptr;
        ForgetEntryPoints();
        return PIRL_DMS_PLUGIN_LOAD_FAILED;
    }
    s_initialized = false;
    PIRL_JNI_DLOG(ANDROID_LOG_DEBUG, "PirlDmsPluginManager: Plugin %s loaded.", path);
    return PIRL_DMS_PLUGIN_OK;
}

int PirlDmsPluginManager::UnloadPlugin()
{
    if (s_handle == nullptr) {
        PIRL_JNI_DLOG(ANDROID_LOG_WARN, "UnloadPlugin: not loaded");
        return PIRL_DMS_PLUGIN_WRONG_STATE;
    }
    // The plug-in's own Finalize is not called here, and the manager refuses it afterwards, so it
    // has to be called before unloading.
    dlclose(s_handle);
    s_handle = nullptr;
    // The entry points now point into unmapped code.
    ForgetEntryPoints();
    return PIRL_DMS_PLUGIN_OK;
}

int PirlDmsPluginManager::Initialize(const char* baseDir)
{
    if (s_handle == nullptr) {
        PIRL_JNI_DLOG(ANDROID_LOG_WARN, "PirlDmsPluginManager: Initialize: not loaded");
        return PIRL_DMS_PLUGIN_WRONG_STATE;
    }
    if (s_initialized) {
        PIRL_JNI_DLOG(ANDROID_LOG_WARN, "PirlDmsPluginManager: Initialize: already initialized");
        return PIRL_DMS_PLUGIN_WRONG_STATE;
    }
    int result = s_initialize(baseDir);
    // Only 0 counts as initialised; after another result, Initialize may be called again. The
    // plug-in's result is returned as it is, so a 10 can come from the plug-in as well as from the
    // state checks above.
    if (result == 0) {
        s_initialized = true;
    }
    return result;
}

int PirlDmsPluginManager::Finalize()
{
    if (!s_initialized) {
        PIRL_JNI_DLOG(ANDROID_LOG_WARN, "PirlDmsPluginManager: Finalize: not initialized");
        return PIRL_DMS_PLUGIN_WRONG_STATE;
    }
    // Cleared before the call, so even a Finalize that reports failure leaves the plug-in
    // uninitialised, and a second one is refused.
    s_initialized = false;
    return s_finalize();
}

int PirlDmsPluginManager::Start()
{
    if (!s_initialized) {
        PIRL_JNI_DLOG(ANDROID_LOG_WARN, "PirlDmsPluginManager: Start: not initialized");
        return PIRL_DMS_PLUGIN_WRONG_STATE;
    }
    // No started state is recorded, so a repeated Start is passed on to the plug-in.
    return s_start();
}

int PirlDmsPluginManager::Stop()
{
    if (!s_initialized) {
        // Unlike the other methods, this one refuses without a log entry.
        return PIRL_DMS_PLUGIN_WRONG_STATE;
    }
    return s_stop();
}

IPirlDmsDeviceSpec* PirlDmsPluginManager::GetSpec()
{
    if (!s_initialized) {
        PIRL_JNI_DLOG(ANDROID_LOG_WARN, "PirlDmsPluginManager: GetSpec: not initialized");
        return nullptr;
    }
    // The pointer comes straight from the plug-in, and nothing here frees it.
    return s_getSpec();
}

int PirlDmsPluginManager::GetPluginInfo(_PIRL_PLUGIN_INFO* info)
{
    if (s_handle == nullptr || info == nullptr) {
        PIRL_JNI_DLOG(ANDROID_LOG_WARN, "PirlDmsPluginManager: GetPluginInfo: not loaded");
        return PIRL_DMS_PLUGIN_WRONG_STATE;
    }
    // Fields the plug-in leaves alone read as 0 or as empty texts.
    memset(info, 0, sizeof(*info));
    int result = s_getPluginInfo(info);
    // The plug-in may leave either text unterminated.
    info->vendor[sizeof(info->vendor) - 1] = '\0';
    info->title[sizeof(info->title) - 1] = '\0';
    // Logged whatever the result, so after a failure the line may show only the zeroed values.
    PIRL_JNI_DLOG(ANDROID_LOG_DEBUG, "PirlDmsPluginManager: plugin type=%u version=%u.%u vendor=%s title=%s",
                  info->type, info->major, info->minor, info->vendor, info->title);
    return result;
}
