// One RenderingControl instance: the preset list, mute and volume variables, and the
// default answers of its actions.
#ifndef UPNP_RCS_TASK_H
#define UPNP_RCS_TASK_H

#include "UpnpServiceTask.h"

class UpnpAvTaskInstance;
class UpnpCsvString;

class UpnpRcsTask : public UpnpServiceTask
{
  public:
    enum { PRESET_NAME_LIST = 0, MUTE, VOLUME };

    struct Row {
        const char* name;
        const char* startingValue;
        unsigned int evented;
        unsigned int maxRate;
        unsigned int inLastChange;
    };
    static const Row m_aStateVarInitValues[];
    static const int m_nStateVarInitValues;

    // Loads the table and registers in the service's task table (an UpnpRenderingControl).
    UpnpRcsTask(UpnpService* service, unsigned int instanceID);
    ~UpnpRcsTask() override; // leaves the service's task table first

    virtual int DoListPresets(UpnpCsvString** presets); // new list (caller deletes), or 2002
    virtual int DoSelectPreset(const char* name);       // 0 for exactly "FactoryDefaults", else 701
    // The rest answer 401 until a concrete renderer implements them.
    virtual int DoGetMute(const char* channel, bool* mute);
    virtual int DoSetMute(const char* channel, bool mute);
    virtual int DoGetVolume(const char* channel, unsigned int* volume);
    virtual int DoSetVolume(const char* channel, unsigned int volume);
    virtual int DoGetVolumeDB(const char* channel, int* volume);
    virtual int DoSetVolumeDB(const char* channel, int volume);

    bool IsMemoryAllocated() const;

  protected:
    UpnpAvTaskInstance* m_pTaskInstance; // the service's, not owned
};

#endif
