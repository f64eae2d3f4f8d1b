// The alive command: access check, description fetch, SCPD caching and the hand-over of the
// tree to the device record.
#include "CclAliveCommand.h"

#include "CclDevice.h"
#include "UpnpCpGenericDevice.h"
#include "UpnpCpService.h"
#include "UpnpScpd.h"
#include "VaskStatus.h"

CclAliveCommand::CclAliveCommand(CclAliveCommandClient* client, const char* udn)
    : CclAdvertisementCommand(client, udn, KIND_ALIVE), m_remoteDevice(nullptr)
{
}

CclAliveCommand::~CclAliveCommand()
{
    delete m_remoteDevice;
}

void CclAliveCommand::Execute()
{
    CclAliveCommandClient* client = aliveClient();
    // Without a UDN there is nothing to fetch or report.
    if (client == nullptr || m_key.IsNull()) {
        return;
    }
    const char* udn = m_key.CStr();
    int error = VASK_OK;
    const VaskNacState state = client->TouchNacEntry(udn);
    if (state == VASK_NAC_STATE_DENIED || state == VASK_NAC_STATE_PENDING) {
        MarkStopped();
    } else {
        delete m_remoteDevice;
        m_remoteDevice = client->GetCpDevice(udn, &error);
        if (m_remoteDevice == nullptr && error == VASK_OK) {
            error = VASK_ERR_FAILURE; // a failed fetch never reads as success
        }
    }
    if (m_remoteDevice == nullptr) {
        MarkStopped();
        client->CommandPerformed(*this, error); // 0 when the fetch was skipped
        return;
    }
    const int cached = cacheScpds();
    if (cached != VASK_OK) {
        MarkStopped();
        client->CommandPerformed(*this, cached);
        return;
    }
    if (IsStopped()) {
        return;
    }
    ExecuteEx();
    client->CommandPerformed(*this, VASK_OK);
}

int CclAliveCommand::cacheScpds()
{
    const int count = m_remoteDevice->GetNumOfServices();
    for (int i = 0; i < count; ++i) {
        UpnpCpService* service = m_remoteDevice->GetService(i);
        if (service == nullptr || !IsServiceSupported(service->GetServiceType())) {
            continue;
        }
        // A service without an SCPD object (its control or SCPD URL was refused) is skipped
        // and does not fail the device.
        UpnpScpd* scpd = service->GetScpd();
        if (scpd == nullptr) {
            continue;
        }
        // One SCPD that cannot be fetched fails the whole alive, so a device with a single
        // broken service never reaches the device list. Kept as the control point has always
        // behaved; real devices with one bad SCPD are the risk of this rule.
        const int result = scpd->Cache(false);
        if (result != VASK_OK) {
            return result;
        }
    }
    return VASK_OK;
}

void CclAliveCommand::ExecuteEx() {}

void CclAliveCommand::GetResult(CclDevice& record)
{
    if (m_remoteDevice == nullptr) {
        return;
    }
    if (!CclDevice::IsSameText(record.GetUDN(), m_remoteDevice->m_UDN)) {
        (void)record.SetUDN(m_remoteDevice->m_UDN);
    }
    if (!CclDevice::IsSameText(record.GetFriendlyName(), m_remoteDevice->m_friendlyName)) {
        (void)record.SetFriendlyName(m_remoteDevice->m_friendlyName);
    }
    if (!CclDevice::IsSameText(record.GetMacAddress(), m_remoteDevice->m_macAddress)) {
        (void)record.SetMacAddress(m_remoteDevice->m_macAddress);
    }
    if (record.GetRemoteDevice() != m_remoteDevice) {
        UpnpCpGenericDevice* previous = record.ReleaseRemoteDevice();
        record.SetRemoteDevice(m_remoteDevice);
        record.UpdateDeviceProfile();
        m_remoteDevice = previous;
    }
}

bool CclAliveCommand::IsServiceSupported(char const* serviceType) const
{
    (void)serviceType;
    return true;
}
