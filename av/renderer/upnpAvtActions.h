// The action handlers of the AVTransport service: each reads its in-arguments, calls the
// service's Do operation with the InstanceID first and builds the out-arguments.
#ifndef UPNP_AVT_ACTIONS_H
#define UPNP_AVT_ACTIONS_H

#include "UpnpAvStatus.h"
#include "upnpRendererDevAction.h"

class upnpAvtSetAVTransportURI : public upnpRendererDevAction
{
  public:
    static const char* const m_ACTION_NAME;
    explicit upnpAvtSetAVTransportURI(UpnpService* service)
        : upnpRendererDevAction(service, m_ACTION_NAME, UPNP_AVT_ERR_INVALID_INSTANCE)
    {
    }
    int DoAction(int argc, Arguments* in, int* outCount, Arguments*** out) override;
};

class upnpAvtSetNextAVTransportURI : public upnpRendererDevAction
{
  public:
    static const char* const m_ACTION_NAME;
    explicit upnpAvtSetNextAVTransportURI(UpnpService* service)
        : upnpRendererDevAction(service, m_ACTION_NAME, UPNP_AVT_ERR_INVALID_INSTANCE)
    {
    }
    int DoAction(int argc, Arguments* in, int* outCount, Arguments*** out) override;
};

class upnpAvtPlay : public upnpRendererDevAction
{
  public:
    static const char* const m_ACTION_NAME;
    explicit upnpAvtPlay(UpnpService* service)
        : upnpRendererDevAction(service, m_ACTION_NAME, UPNP_AVT_ERR_INVALID_INSTANCE)
    {
    }
    int DoAction(int argc, Arguments* in, int* outCount, Arguments*** out) override;
};

class upnpAvtStop : public upnpRendererDevAction
{
  public:
    static const char* const m_ACTION_NAME;
    explicit upnpAvtStop(UpnpService* service)
        : upnpRendererDevAction(service, m_ACTION_NAME, UPNP_AVT_ERR_INVALID_INSTANCE)
    {
    }
    int DoAction(int argc, Arguments* in, int* outCount, Arguments*** out) override;
};

class upnpAvtPause : public upnpRendererDevAction
{
  public:
    static const char* const m_ACTION_NAME;
    explicit upnpAvtPause(UpnpService* service)
        : upnpRendererDevAction(service, m_ACTION_NAME, UPNP_AVT_ERR_INVALID_INSTANCE)
    {
    }
    int DoAction(int argc, Arguments* in, int* outCount, Arguments*** out) override;
};

class upnpAvtRecord : public upnpRendererDevAction
{
  public:
    static const char* const m_ACTION_NAME;
    explicit upnpAvtRecord(UpnpService* service)
        : upnpRendererDevAction(service, m_ACTION_NAME, UPNP_AVT_ERR_INVALID_INSTANCE)
    {
    }
    int DoAction(int argc, Arguments* in, int* outCount, Arguments*** out) override;
};

class upnpAvtSeek : public upnpRendererDevAction
{
  public:
    static const char* const m_ACTION_NAME;
    explicit upnpAvtSeek(UpnpService* service)
        : upnpRendererDevAction(service, m_ACTION_NAME, UPNP_AVT_ERR_INVALID_INSTANCE)
    {
    }
    int DoAction(int argc, Arguments* in, int* outCount, Arguments*** out) override;
};

class upnpAvtNext : public upnpRendererDevAction
{
  public:
    static const char* const m_ACTION_NAME;
    explicit upnpAvtNext(UpnpService* service)
        : upnpRendererDevAction(service, m_ACTION_NAME, UPNP_AVT_ERR_INVALID_INSTANCE)
    {
    }
    int DoAction(int argc, Arguments* in, int* outCount, Arguments*** out) override;
};

class upnpAvtPrevious : public upnpRendererDevAction
{
  public:
    static const char* const m_ACTION_NAME;
    explicit upnpAvtPrevious(UpnpService* service)
        : upnpRendererDevAction(service, m_ACTION_NAME, UPNP_AVT_ERR_INVALID_INSTANCE)
    {
    }
    int DoAction(int argc, Arguments* in, int* outCount, Arguments*** out) override;
};

class upnpAvtSetPlayMode : public upnpRendererDevAction
{
  public:
    static const char* const m_ACTION_NAME;
    explicit upnpAvtSetPlayMode(UpnpService* service)
        : upnpRendererDevAction(service, m_ACTION_NAME, UPNP_AVT_ERR_INVALID_INSTANCE)
    {
    }
    int DoAction(int argc, Arguments* in, int* outCount, Arguments*** out) override;
};

class upnpAvtSetRecordQualityMode : public upnpRendererDevAction
{
  public:
    static const char* const m_ACTION_NAME;
    explicit upnpAvtSetRecordQualityMode(UpnpService* service)
        : upnpRendererDevAction(service, m_ACTION_NAME, UPNP_AVT_ERR_INVALID_INSTANCE)
    {
    }
    int DoAction(int argc, Arguments* in, int* outCount, Arguments*** out) override;
};

class upnpAvtSetBGMURI : public upnpRendererDevAction
{
  public:
    static const char* const m_ACTION_NAME;
    explicit upnpAvtSetBGMURI(UpnpService* service)
        : upnpRendererDevAction(service, m_ACTION_NAME, UPNP_AVT_ERR_INVALID_INSTANCE)
    {
    }
    int DoAction(int argc, Arguments* in, int* outCount, Arguments*** out) override;
};

class upnpAvtGetMediaInfo : public upnpRendererDevAction
{
  public:
    static const char* const m_ACTION_NAME;
    explicit upnpAvtGetMediaInfo(UpnpService* service)
        : upnpRendererDevAction(service, m_ACTION_NAME, UPNP_AVT_ERR_INVALID_INSTANCE)
    {
    }
    int DoAction(int argc, Arguments* in, int* outCount, Arguments*** out) override;
};

class upnpAvtGetTransportInfo : public upnpRendererDevAction
{
  public:
    static const char* const m_ACTION_NAME;
    explicit upnpAvtGetTransportInfo(UpnpService* service)
        : upnpRendererDevAction(service, m_ACTION_NAME, UPNP_AVT_ERR_INVALID_INSTANCE)
    {
    }
    int DoAction(int argc, Arguments* in, int* outCount, Arguments*** out) override;
};

class upnpAvtGetPositionInfo : public upnpRendererDevAction
{
  public:
    static const char* const m_ACTION_NAME;
    explicit upnpAvtGetPositionInfo(UpnpService* service)
        : upnpRendererDevAction(service, m_ACTION_NAME, UPNP_AVT_ERR_INVALID_INSTANCE)
    {
    }
    int DoAction(int argc, Arguments* in, int* outCount, Arguments*** out) override;
};

class upnpAvtGetDeviceCapabilities : public upnpRendererDevAction
{
  public:
    static const char* const m_ACTION_NAME;
    explicit upnpAvtGetDeviceCapabilities(UpnpService* service)
        : upnpRendererDevAction(service, m_ACTION_NAME, UPNP_AVT_ERR_INVALID_INSTANCE)
    {
    }
    int DoAction(int argc, Arguments* in, int* outCount, Arguments*** out) override;
};

class upnpAvtGetTransportSettings : public upnpRendererDevAction
{
  public:
    static const char* const m_ACTION_NAME;
    explicit upnpAvtGetTransportSettings(UpnpService* service)
        : upnpRendererDevAction(service, m_ACTION_NAME, UPNP_AVT_ERR_INVALID_INSTANCE)
    {
    }
    int DoAction(int argc, Arguments* in, int* outCount, Arguments*** out) override;
};

class upnpAvtGetCurrentTransportActions : public upnpRendererDevAction
{
  public:
    static const char* const m_ACTION_NAME;
    explicit upnpAvtGetCurrentTransportActions(UpnpService* service)
        : upnpRendererDevAction(service, m_ACTION_NAME, UPNP_AVT_ERR_INVALID_INSTANCE)
    {
    }
    int DoAction(int argc, Arguments* in, int* outCount, Arguments*** out) override;
};

class upnpAvtDlnaGetBytePositionInfo : public upnpRendererDevAction
{
  public:
    static const char* const m_ACTION_NAME;
    explicit upnpAvtDlnaGetBytePositionInfo(UpnpService* service)
        : upnpRendererDevAction(service, m_ACTION_NAME, UPNP_AVT_ERR_INVALID_INSTANCE)
    {
    }
    int DoAction(int argc, Arguments* in, int* outCount, Arguments*** out) override;
};

#endif
