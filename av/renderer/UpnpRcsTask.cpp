// RenderingControl instance: its variable table and default answers.
#include "UpnpRcsTask.h"

#include <cstring>
#include <memory>
#include <new>

#include "UpnpAvLastChange.h"
#include "UpnpAvStatus.h"
#include "UpnpAvTaskInstance.h"
#include "UpnpCsvString.h"
#include "UpnpRenderingControl.h"

// Gives a rendering instance its preset list, mute and volume variables and registers it in its
// service's task table. The constructor loads the rows in order, so row 0 is what DoListPresets
// reads as PRESET_NAME_LIST, and registers only after the last row. Presets are answered here,
// while the mute and volume operations return a fixed error until a derived class overrides them.
const UpnpRcsTask::Row UpnpRcsTask::m_aStateVarInitValues[] = {
    {"PresetNameList", "FactoryDefaults", 0, 0, 1},
    {"Mute", "0", 0, 0, 1},
    {"Volume", "0", 0, 0, 1},
};
const int UpnpRcsTask::m_nStateVarInitValues =
    static_cast<int>(sizeof m_aStateVarInitValues / sizeof m_aStateVarInitValues[0]);

UpnpRcsTask::UpnpRcsTask(UpnpService* service, unsigned int instanceID)
    : UpnpServiceTask(service, instanceID), m_pTaskInstance(nullptr)
{
    m_pStateVariable.reset(new (std::nothrow)
                               UpnpAvStateVariable(service, instanceID, UpnpAvLastChange::KIND_RCS));
    if (!m_pStateVariable) {
        return;
    }
    for (int i = 0; i < m_nStateVarInitValues; i++) {
        const Row& r = m_aStateVarInitValues[i];
        if (AddStateVariable(r.name, r.startingValue, r.evented != 0, static_cast<int>(r.maxRate),
                             r.inLastChange != 0) != UPNP_AV_OK) {
            return;
        }
    }
    // A service of another type gives null here, and the task stays unregistered.
    // IsMemoryAllocated then returns false, so creators should check it after construction.
    UpnpRenderingControl* rcs = dynamic_cast<UpnpRenderingControl*>(service);
    m_pTaskInstance = rcs != nullptr ? rcs->GetAvTaskInstance() : nullptr;
    if (m_pTaskInstance != nullptr && m_pTaskInstance->AddTaskInstance(this, instanceID) != UPNP_AV_OK) {
        m_pTaskInstance = nullptr;
    }
}

UpnpRcsTask::~UpnpRcsTask()
{
    // Only a task that was registered has an entry to remove; a refused registration reset the
    // pointer to null.
    if (m_pTaskInstance != nullptr) {
        m_pTaskInstance->RemoveTaskInstance(m_instanceID);
    }
}

bool UpnpRcsTask::IsMemoryAllocated() const
{
    return UpnpServiceTask::IsMemoryAllocated() && m_pStateVariable && m_pTaskInstance != nullptr;
}

int UpnpRcsTask::DoListPresets(UpnpCsvString** presets)
{
    *presets = nullptr;
    // The text is a new array owned by this method and freed on return; the caller gets only the
    // list.
    std::unique_ptr<char[]> text(GetStateVariable(PRESET_NAME_LIST));
    if (!text) {
        return UPNP_AV_ERR_NO_MEMORY;
    }
    *presets = new (std::nothrow) UpnpCsvString(text.get());
    return *presets != nullptr ? UPNP_AV_OK : UPNP_AV_ERR_NO_MEMORY;
}

int UpnpRcsTask::DoSelectPreset(const char* name)
{
    // Null is tested first because strcmp must not receive it. The match is exact, so
    // "factorydefaults" is refused. Accepting the preset changes no variable: Mute and Volume keep
    // their values.
    if (name != nullptr && strcmp(name, "FactoryDefaults") == 0) {
        return UPNP_AV_OK;
    }
    return UPNP_RCS_ERR_INVALID_NAME;
}

// The out-value is not written, so callers must look at the return code before using it.
int UpnpRcsTask::DoGetMute(const char*, bool*)
{
    return UPNP_AV_DEV_ERR_NO_ACTION;
}

int UpnpRcsTask::DoSetMute(const char*, bool)
{
    return UPNP_AV_DEV_ERR_NO_ACTION;
}

int UpnpRcsTask::DoGetVolume(const char*, unsigned int*)
{
    return UPNP_AV_DEV_ERR_NO_ACTION;
}

int UpnpRcsTask::DoSetVolume(const char*, unsigned int)
{
    return UPNP_AV_DEV_ERR_NO_ACTION;
}

int UpnpRcsTask::DoGetVolumeDB(const char*, int*)
{
    return UPNP_AV_DEV_ERR_NO_ACTION;
}

int UpnpRcsTask::DoSetVolumeDB(const char*, int)
{
    return UPNP_AV_DEV_ERR_NO_ACTION;
}
