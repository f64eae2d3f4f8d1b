// The media-server plug-in: a shared library named by an absolute path, loaded with the
// dynamic loader and driven through six C entry points. The manager guards the order in which
// they may be called (loaded, initialised, started). Used on the initialising Java thread only.
#ifndef PIRL_DMS_PLUGIN_MANAGER_H
#define PIRL_DMS_PLUGIN_MANAGER_H

#include <stdint.h>

// The plug-in's specification object; opaque to the library.
class IPirlDmsDeviceSpec;

enum {
    BASE_PLUGIN = 0,
    DMS_PLUGIN = 1,
    DMR_PLUGIN = 2,
    KOPLIP_CP_PLUGIN = 3,
    KOPLIP_DEVICE_PLUGIN = 4,
};

// Filled by the plug-in's GetPluginInfo; the library only logs it.
struct _PIRL_PLUGIN_INFO {
    uint32_t type; // one of the *_PLUGIN values
    uint32_t major;
    uint32_t minor;
    char vendor[128];
    char title[64];
};

// Results of the manager.
enum {
    PIRL_DMS_PLUGIN_OK = 0,
    PIRL_DMS_PLUGIN_LOAD_FAILED = 3, // not loaded: bad path, unsafe file, missing entry point
    PIRL_DMS_PLUGIN_WRONG_STATE = 10,
};

class PirlDmsPluginManager
{
  public:
    static PirlDmsPluginManager* GetInstance();

    // path must be absolute; a file or folder that others may change is refused.
    int LoadPlugin(const char* path);
    int UnloadPlugin(); // also forgets the entry points and the initialised state
    int Initialize(const char* baseDir);
    int Finalize();
    int Start();
    int Stop();
    IPirlDmsDeviceSpec* GetSpec();              // null while not initialised
    int GetPluginInfo(_PIRL_PLUGIN_INFO* info); // 10 while nothing is loaded

  private:
    PirlDmsPluginManager() = default;
};

#endif
