// The action handlers of the RenderingControl service: each reads its in-arguments, calls
// the service's Do operation with the InstanceID first and builds the out-arguments.
#ifndef UPNP_RCS_ACTIONS_H
#define UPNP_RCS_ACTIONS_H

#include "UpnpAvStatus.h"
#include "upnpRendererDevAction.h"

// Ties each RenderingControl handler to the fault 702 for an InstanceID that is no unsigned 32-bit
// number, then declares one class per action. A class inherits the constructor taking the service,
// hands its own m_ACTION_NAME to the base through the template, and supplies only DoAction, which
// expects that service to be a UpnpRenderingControl.
template <class Handler> using upnpRcsAction = upnpRendererActionOf<Handler, UPNP_RCS_ERR_INVALID_INSTANCE>;

class upnpRcsListPresets : public upnpRcsAction<upnpRcsListPresets>
{
  public:
    static const char* const m_ACTION_NAME;
    using upnpRendererActionOf::upnpRendererActionOf;
    int DoAction(int argc, Arguments* in, int* outCount, Arguments*** out) override;
};

class upnpRcsSelectPreset : public upnpRcsAction<upnpRcsSelectPreset>
{
  public:
    static const char* const m_ACTION_NAME;
    using upnpRendererActionOf::upnpRendererActionOf;
    int DoAction(int argc, Arguments* in, int* outCount, Arguments*** out) override;
};

// Channel is required as well as InstanceID; a request without it gets 402.
class upnpRcsGetMute : public upnpRcsAction<upnpRcsGetMute>
{
  public:
    static const char* const m_ACTION_NAME;
    using upnpRendererActionOf::upnpRendererActionOf;
    int DoAction(int argc, Arguments* in, int* outCount, Arguments*** out) override;
};

// Accepts the mute as a word in any case or as a number that is not negative.
class upnpRcsSetMute : public upnpRcsAction<upnpRcsSetMute>
{
  public:
    static const char* const m_ACTION_NAME;
    using upnpRendererActionOf::upnpRendererActionOf;
    int DoAction(int argc, Arguments* in, int* outCount, Arguments*** out) override;
};

class upnpRcsGetVolume : public upnpRcsAction<upnpRcsGetVolume>
{
  public:
    static const char* const m_ACTION_NAME;
    using upnpRendererActionOf::upnpRendererActionOf;
    int DoAction(int argc, Arguments* in, int* outCount, Arguments*** out) override;
};

// Refuses a volume outside 0 to 100 with 402 before the service is called.
class upnpRcsSetVolume : public upnpRcsAction<upnpRcsSetVolume>
{
  public:
    static const char* const m_ACTION_NAME;
    using upnpRendererActionOf::upnpRendererActionOf;
    int DoAction(int argc, Arguments* in, int* outCount, Arguments*** out) override;
};

class upnpRcsGetVolumeDB : public upnpRcsAction<upnpRcsGetVolumeDB>
{
  public:
    static const char* const m_ACTION_NAME;
    using upnpRendererActionOf::upnpRendererActionOf;
    int DoAction(int argc, Arguments* in, int* outCount, Arguments*** out) override;
};

// Works like upnpRcsSetVolume but with signed bounds, -32767 to 32767.
class upnpRcsSetVolumeDB : public upnpRcsAction<upnpRcsSetVolumeDB>
{
  public:
    static const char* const m_ACTION_NAME;
    using upnpRendererActionOf::upnpRendererActionOf;
    int DoAction(int argc, Arguments* in, int* outCount, Arguments*** out) override;
};

#endif
