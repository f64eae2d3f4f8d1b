// The X_StartWFD action of a remote ConnectionManager service: its only argument, Elements,
// is a Wi-Fi Display start document built from the source, sink and secondary-sink values.
#ifndef UPNP_CP_X_START_WFD_ACTION_H
#define UPNP_CP_X_START_WFD_ACTION_H

#include "UpnpCpAvAction.h"

class UpnpCpX_StartWFDAction : public UpnpCpAvAction
{
  public:
    // A null seamless switch mode sends no Elements argument. A document that cannot be
    // built or set stays as the construction error (2002 without memory).
    UpnpCpX_StartWFDAction(UpnpCpService* service, const char* objectId, const char* sourceIpAddress,
                           int sourceRtspPort, int sourceCpProtectionBit, const char* sourceDeviceName,
                           int sourceAudioOnlySupportBit, const char* sinkIpAddress, int sinkRtspPort,
                           int sinkCpProtectionBit, const char* sinkDeviceName, int sinkAudioOnlySupportBit,
                           const char* secSinkIpAddress, int secSinkRtspPort, int secSinkCpProtectionBit,
                           const char* secSinkDeviceName, const char* seamlessSwitchMode);
    ~UpnpCpX_StartWFDAction() override {}

  protected:
    int storeOutArgs() override;
};

#endif
