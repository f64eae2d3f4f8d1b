// The process-wide proxy of the application's device specification: the media-server core
// reads its names, ports and limits only through vaskImsSpec::GetInstance(nullptr).
#ifndef VASK_IMS_SPEC_H
#define VASK_IMS_SPEC_H

#include "VaskImsDeviceSpec.h"

// Created early in the factory's initialisation and deleted at its tear-down, when nothing
// reads the configuration any more; GetInstance itself is safe from any thread.
class vaskImsSpec : public VaskImsDeviceSpec
{
  public:
    // The instance; without one, a new proxy around spec when spec is not null (else null).
    // The specification is not owned.
    static vaskImsSpec* GetInstance(VaskImsDeviceSpec* spec);
    // Deletes the instance.
    static void DeleteInstance();

    ~vaskImsSpec() override;

    // Each forwards to the wrapped specification unchanged.
    const char* GetOsName() override { return m_pSpec->GetOsName(); }
    const char* GetOsVersion() override { return m_pSpec->GetOsVersion(); }
    const char* GetProductName() override { return m_pSpec->GetProductName(); }
    const char* GetProductVersion() override { return m_pSpec->GetProductVersion(); }
    PometDeviceInformation* GetX_AV_Server_Info() override { return m_pSpec->GetX_AV_Server_Info(); }
    uint16_t GetCorePortNumber() override { return m_pSpec->GetCorePortNumber(); }
    uint16_t GetStreamingPortNumber() override { return m_pSpec->GetStreamingPortNumber(); }
    unsigned int GetMaxNumOfCdsResult() override { return m_pSpec->GetMaxNumOfCdsResult(); }
    uint16_t GetDtcp1PortNumber() override { return m_pSpec->GetDtcp1PortNumber(); }
    bool IsDtcp1LocallySupported() override { return m_pSpec->IsDtcp1LocallySupported(); }
    const char* GetContentsRoot() override { return m_pSpec->GetContentsRoot(); }

    vaskImsSpec(const vaskImsSpec&) = delete;
    vaskImsSpec& operator=(const vaskImsSpec&) = delete;

  private:
    explicit vaskImsSpec(VaskImsDeviceSpec* spec) : m_pSpec(spec) {}

    VaskImsDeviceSpec* m_pSpec; // not owned, not null
    static vaskImsSpec* m_pInstance;
};

#endif
