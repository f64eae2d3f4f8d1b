// The media server's device specification: the configuration read from Java, mapped onto
// what the core asks, and the X-AV-Server-Info record from the process-wide texts.
#ifndef DEVICE_SPEC_IMPL_H
#define DEVICE_SPEC_IMPL_H

#include "PirlDmsDeviceSpec.h"
#include "VaskImsDeviceSpec.h"

class DeviceSpecImpl : public VaskImsDeviceSpec
{
  public:
    explicit DeviceSpecImpl(PirlDmsDeviceSpec* spec) : m_pSpec(spec) {}

    const char* GetOsName() override;
    const char* GetOsVersion() override;
    const char* GetProductName() override;
    const char* GetProductVersion() override;
    // One process-wide record refilled with copies of the five server-information texts at
    // every call (pa and pl empty); null when memory runs out. Called on the dispatch thread
    // only; a caller that keeps the values beyond its call copies them.
    PometDeviceInformation* GetX_AV_Server_Info() override;
    uint16_t GetCorePortNumber() override;
    uint16_t GetStreamingPortNumber() override;
    unsigned int GetMaxNumOfCdsResult() override;
    uint16_t GetDtcp1PortNumber() override;
    bool IsDtcp1LocallySupported() override;
    const char* GetContentsRoot() override;

  private:
    PirlDmsDeviceSpec* m_pSpec; // not owned
};

#endif
