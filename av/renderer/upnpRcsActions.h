// The action handlers of the RenderingControl service: each reads its in-arguments, calls
// the service's Do operation with the InstanceID first and builds the out-arguments.
#ifndef UPNP_RCS_ACTIONS_H
#define UPNP_RCS_ACTIONS_H

#include "UpnpAvStatus.h"
#include "upnpRendererDevAction.h"

class upnpRcsListPresets : public upnpRendererDevAction
{
  public:
    static const char* const m_ACTION_NAME;
    explicit upnpRcsListPresets(UpnpService* service)
        : upnpRendererDevAction(service, m_ACTION_NAME, UPNP_RCS_ERR_INVALID_INSTANCE)
    {
    }
    int DoAction(int argc, Arguments* in, int* outCount, Arguments*** out) override;
};

class upnpRcsSelectPreset : public upnpRendererDevAction
{
  public:
    static const char* const m_ACTION_NAME;
    explicit upnpRcsSelectPreset(UpnpService* service)
        : upnpRendererDevAction(service, m_ACTION_NAME, UPNP_RCS_ERR_INVALID_INSTANCE)
    {
    }
    int DoAction(int argc, Arguments* in, int* outCount, Arguments*** out) override;
};

class upnpRcsGetMute : public upnpRendererDevAction
{
  public:
    static const char* const m_ACTION_NAME;
    explicit upnpRcsGetMute(UpnpService* service)
        : upnpRendererDevAction(service, m_ACTION_NAME, UPNP_RCS_ERR_INVALID_INSTANCE)
    {
    }
    int DoAction(int argc, Arguments* in, int* outCount, Arguments*** out) override;
};

class upnpRcsSetMute : public upnpRendererDevAction
{
  public:
    static const char* const m_ACTION_NAME;
    explicit upnpRcsSetMute(UpnpService* service)
        : upnpRendererDevAction(service, m_ACTION_NAME, UPNP_RCS_ERR_INVALID_INSTANCE)
    {
    }
    int DoAction(int argc, Arguments* in, int* outCount, Arguments*** out) override;
};

class upnpRcsGetVolume : public upnpRendererDevAction
{
  public:
    static const char* const m_ACTION_NAME;
    explicit upnpRcsGetVolume(UpnpService* service)
        : upnpRendererDevAction(service, m_ACTION_NAME, UPNP_RCS_ERR_INVALID_INSTANCE)
    {
    }
    int DoAction(int argc, Arguments* in, int* outCount, Arguments*** out) override;
};

class upnpRcsSetVolume : public upnpRendererDevAction
{
  public:
    static const char* const m_ACTION_NAME;
    explicit upnpRcsSetVolume(UpnpService* service)
        : upnpRendererDevAction(service, m_ACTION_NAME, UPNP_RCS_ERR_INVALID_INSTANCE)
    {
    }
    int DoAction(int argc, Arguments* in, int* outCount, Arguments*** out) override;
};

class upnpRcsGetVolumeDB : public upnpRendererDevAction
{
  public:
    static const char* const m_ACTION_NAME;
    explicit upnpRcsGetVolumeDB(UpnpService* service)
        : upnpRendererDevAction(service, m_ACTION_NAME, UPNP_RCS_ERR_INVALID_INSTANCE)
    {
    }
    int DoAction(int argc, Arguments* in, int* outCount, Arguments*** out) override;
};

class upnpRcsSetVolumeDB : public upnpRendererDevAction
{
  public:
    static const char* const m_ACTION_NAME;
    explicit upnpRcsSetVolumeDB(UpnpService* service)
        : upnpRendererDevAction(service, m_ACTION_NAME, UPNP_RCS_ERR_INVALID_INSTANCE)
    {
    }
    int DoAction(int argc, Arguments* in, int* outCount, Arguments*** out) override;
};

#endif
