// The RenderingControl service of a hosted renderer: its evented LastChange variable, its
// action handlers, its per-instance task table and the initial LastChange event of a
// subscriber. Its Do operations answer fixed codes; a concrete renderer derives.
#ifndef UPNP_RENDERING_CONTROL_H
#define UPNP_RENDERING_CONTROL_H

#include <memory>

#include "VaskLockID.h"
#include "upnpAvHostedService.h"

class UpnpAvTaskInstance;
class UpnpCsvString;

// Tasks must be deleted before the service.
class UpnpRenderingControl : public upnpAvHostedService
{
  public:
    static const char* const m_SERVICE_TYPE;
    static const char* const m_CONTROL_URL;
    static const char* const m_EVENT_SUB_URL;
    static const char* const m_EMPTY_EVENT;
    enum { TASK_CAPACITY = 50, LASTCHANGE_RATE_MS = 200 };

    // The URLs are not used: the service binds its class's URLs.
    UpnpRenderingControl(const char* controlUrl, const char* eventUrl);
    ~UpnpRenderingControl() override;

    void HandleSubscriptionRequest(const char* eventPath, const char* sid) override;

    virtual int DoListPresets(unsigned int id, UpnpCsvString** presets); // 702
    virtual int DoSelectPreset(unsigned int id, const char* name);       // 702
    // 401 until a concrete renderer implements them.
    virtual int DoGetMute(unsigned int id, const char* channel, bool* mute);
    virtual int DoSetMute(unsigned int id, const char* channel, bool mute);
    virtual int DoGetVolume(unsigned int id, const char* channel, unsigned int* volume);
    virtual int DoSetVolume(unsigned int id, const char* channel, unsigned int volume);
    virtual int DoGetVolumeDB(unsigned int id, const char* channel, int* volume);
    virtual int DoSetVolumeDB(unsigned int id, const char* channel, int volume);
    virtual UpnpAvTaskInstance* GetAvTaskInstance();

    VaskLockID* GetLastChangeLock() { return &m_lastChangeLock; }

  private:
    std::unique_ptr<UpnpAvTaskInstance> m_pTaskInstance;
    VaskLockID m_lastChangeLock;
};

int UpnpRcsHandleActionRequest(const char* controlUrl, const char* actionName, int argc, Arguments* args);
void UpnpRcsHandleSubscriptionRequest(const char* eventUrl, const char* sid);

#endif
