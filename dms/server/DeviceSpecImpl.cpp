// The device specification over the media server's configuration.
#include "DeviceSpecImpl.h"

#include "PirlDmsServerTexts.h"
#include "VaskMutex.h"
#include "VaskStatus.h"

namespace
{
// Answers the device stack's questions by forwarding them to the configuration object m_pSpec,
// with null, 0 or false when there is none. The server information is the exception: it is filled
// from the process-wide texts and does not need m_pSpec.
VaskMutex g_infoMutex;
PometDeviceInformation g_info;
} // namespace

const char* DeviceSpecImpl::GetOsName()
{
    return m_pSpec != nullptr ? m_pSpec->GetOsName() : nullptr;
}
const char* DeviceSpecImpl::GetOsVersion()
{
    return m_pSpec != nullptr ? m_pSpec->GetOsVersion() : nullptr;
}
const char* DeviceSpecImpl::GetProductName()
{
    return m_pSpec != nullptr ? m_pSpec->GetProductName() : nullptr;
}
const char* DeviceSpecImpl::GetProductVersion()
{
    return m_pSpec != nullptr ? m_pSpec->GetProductVersion() : nullptr;
}

PometDeviceInformation* DeviceSpecImpl::GetX_AV_Server_Info()
{
    VaskMutexGuard guard(g_infoMutex);
    // Every caller gets the address of the same static record, refilled on each call, so it must
    // not be freed; null means that the fill failed.
    return PirlDmsServerTexts::FillServerInfo(&g_info) == VASK_OK ? &g_info : nullptr;
}

uint16_t DeviceSpecImpl::GetCorePortNumber()
{
    // The cast keeps the low 16 bits, so the configured port has to lie within 0 to 65535.
    return m_pSpec != nullptr ? uint16_t(m_pSpec->GetPortNumber()) : 0;
}
uint16_t DeviceSpecImpl::GetStreamingPortNumber()
{
    return m_pSpec != nullptr ? uint16_t(m_pSpec->GetStreamingPortNumber()) : 0;
}
unsigned int DeviceSpecImpl::GetMaxNumOfCdsResult()
{
    return m_pSpec != nullptr ? unsigned(m_pSpec->GetCdsResultMaxNumber()) : 0;
}
uint16_t DeviceSpecImpl::GetDtcp1PortNumber()
{
    return m_pSpec != nullptr ? uint16_t(m_pSpec->GetDtcp1PortNumber()) : 0;
}
bool DeviceSpecImpl::IsDtcp1LocallySupported()
{
    return m_pSpec != nullptr && m_pSpec->GetDtcpSupport();
}
const char* DeviceSpecImpl::GetContentsRoot()
{
    return m_pSpec != nullptr ? m_pSpec->GetContentsRoot() : nullptr;
}
