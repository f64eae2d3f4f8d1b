// The core of the application control point: advertisements to commands, command results to
// device records, access-control changes to the device list, and the error codes the
// application sees.
#include "CclControlPoint.h"

#include <new>

#include "CclAdvertisementCommand.h"
#include "CclAliveCommand.h"
#include "CclByebyeCommand.h"
#include "CclDevice.h"
#include "CclDeviceList.h"
#include "CclMSearchCommand.h"
#include "CclNac.h"
#include "CclNacCore.h"
#include "CclNacEntry.h"
#include "CclNacEvent.h"
#include "CclThreadPoolExecutor.h"
#include "UpnpCpSsdpInfo.h"
#include "UpnpCpStatus.h"
#include "UpnpGenericCP.h"
#include "UpnpLog.h"
#include "VaskStatus.h"

// Turns SSDP notifications into alive and byebye commands, runs them and the searches on two
// executors, and keeps the device list in step with their results and with access-control changes.
// An alive goes from NotifyAdvertisement through SendCommand to a worker, returns in
// CommandPerformed, passes the access-control table by OfferAlive and reaches the list in
// HandleAlive. m_pending holds a command from SendCommand until Dispose, which lets the destructor
// wait for the last one. m_deviceListMutex guards the list, and m_activated decides whether
// notifications and results are acted on.
void CclRejectedExecutionListener::RejectedExecution(VaskThreadRunnable* task, VaskThreadPoolExecutor&)
{
    if (task == nullptr) {
        return;
    }
    CclAdvertisementCommand* command = static_cast<CclAdvertisementCommand*>(task);
    if (command->GetClient() != nullptr) {
        command->GetClient()->Dispose(command);
    } else {
        delete command;
    }
}

CclControlPoint::CclControlPoint(UpnpGenericCP& genericCP, CclNac& nac, CclDeviceList& deviceList,
                                 CclThreadPoolExecutor& advertisementExecutor,
                                 CclThreadPoolExecutor& msearchExecutor, int pendingLimit)
    : m_genericCP(genericCP), m_nac(nac), m_deviceList(deviceList),
      m_deviceListMutex(VASK_LOCK_RANK_CCL_DEVICE_LIST, "CclControlPoint device list"),
      m_advertisementExecutor(advertisementExecutor), m_msearchExecutor(msearchExecutor),
      m_pendingLimit(pendingLimit),
      m_pending(new (std::nothrow)
                    VaskArrayListT<CclAdvertisementCommand*>(pendingLimit < 1 ? 1 : pendingLimit)),
      m_pendingMutex(VASK_LOCK_RANK_CCL_PENDING, "CclControlPoint pending"), m_activated(false),
      m_waiting(false), m_nacRegistered(false)
{
    PplSemInit(&m_disposal, 0);
    // Outside the device-list mutex: the table's listener mutex comes before it.
    m_nacRegistered = m_nac.AddNacListener(this, CclNacCore::m_MASK_OTHER);
    // Set last, as notifications may arrive from here on and use the members initialised above.
    m_genericCP.SetObserver(this);
}

CclControlPoint::~CclControlPoint()
{
    // The order matters: the observer goes first so that no new advertisements add commands, and
    // the wait then lets the workers finish with this object before its lists are torn down.
    m_genericCP.SetObserver(nullptr);
    WaitForPendingCommands();
    m_pending.reset();
    if (m_nacRegistered) {
        m_nac.RemoveNacListener(this);
    }
    {
        VaskMutexGuard guard(m_deviceListMutex);
        while (m_deviceList.Size() > 0) {
            CclDevice* device = m_deviceList.GetDeviceAt(0);
            if (!m_deviceList.RemoveDevice(device->GetUDN())) {
                break; // cannot happen for a listed record; never loop forever
            }
            delete device;
        }
    }
    PplSemDestroy(&m_disposal);
    VaskMutexGuard guard(UpnpCpSsdpInfo::s_mutex);
    DeleteDeviceInfo(UpnpCpSsdpInfo::s_DevRespInfo);
    UpnpCpSsdpInfo::s_DevRespInfo = nullptr;
    UpnpCpSsdpInfo::bCpSearchDeviceInfo = false;
}

void CclControlPoint::WaitForPendingCommands()
{
    m_pendingMutex.Lock();
    if (m_pending && !m_pending->isEmpty()) {
        // Set under the mutex that Dispose holds when it tests the flag, so the last Dispose
        // either empties the list before this check or sees the flag and posts. The mutex is
        // released before the wait because Dispose needs it.
        m_waiting = true;
        m_pendingMutex.Unlock();
        PplSemWait(&m_disposal);
    } else {
        m_pendingMutex.Unlock();
    }
}

int CclControlPoint::GetPendingCount()
{
    VaskMutexGuard guard(m_pendingMutex);
    return m_pending ? m_pending->size() : 0;
}

bool CclControlPoint::SendCommand(CclAdvertisementCommand* command, CclThreadPoolExecutor& executor)
{
    if (command == nullptr) {
        return false;
    }
    bool queued = false;
    {
        VaskMutexGuard guard(m_pendingMutex);
        // Listed before the executor sees it, as a fast worker or a rejection may call Dispose
        // before Execute returns, and Dispose ignores an unlisted command. Running commands count
        // towards the limit too: with a limit of 8 and 8 pending, the ninth is deleted and false
        // returned.
        queued = m_pending && m_pending->size() < m_pendingLimit && m_pending->add(command);
    }
    if (!queued) {
        delete command;
        return false;
    }
    // From here the executor's AfterExecute or the rejection listener ends in Dispose.
    executor.Execute(command);
    // True says only that the command was handed over; it may already have run or been rejected
    // and deleted, so callers must not touch it.
    return true;
}

void CclControlPoint::Dispose(CclAdvertisementCommand* command)
{
    bool post = false;
    {
        VaskMutexGuard guard(m_pendingMutex);
        if (!m_pending || !m_pending->remove(command)) {
            return;
        }
        // Deleted under the mutex: once the list is empty the destructor may go on, and
        // nothing of ours may be touched after that.
        delete command;
        if (m_waiting && m_pending->isEmpty()) {
            m_waiting = false;
            post = true;
        }
    }
    if (post) {
        PplSemSignal(&m_disposal);
    }
}

void CclControlPoint::RejectedExecution(VaskThreadRunnable* task, VaskThreadPoolExecutor&)
{
    Dispose(static_cast<CclAdvertisementCommand*>(task));
}

void CclControlPoint::NotifyAdvertisement(UpnpCpSsdpInfo* info, void* userData)
{
    // User data may be null or this object; a notification that carries anything else belongs to
    // another receiver and is dropped.
    if (info == nullptr || info->GetUDN() == nullptr || (userData != nullptr && userData != this) ||
        !m_activated.load() || info->GetDeviceType() == nullptr || !IsSupported(info->GetDeviceType())) {
        return;
    }
    CclAdvertisementCommand* command = nullptr;
    switch (info->GetNotificationType()) {
    case UpnpCpSsdpInfo::NOTIFICATION_BYEBYE:
        command = CreateByebyeCommand(*info);
        break;
    case UpnpCpSsdpInfo::NOTIFICATION_ALIVE:
    case UpnpCpSsdpInfo::NOTIFICATION_SEARCH_RESPONSE:
        command = CreateAliveCommand(*info);
        break;
    default:
        return;
    }
    SendCommand(command, m_advertisementExecutor);
}

// State 1 activates, state 2 deactivates, other values change nothing. Flag and device states
// change together under the list mutex, so HandleAlive, which reads the flag under it, cannot list
// a device as active after a deactivation. The search is sent once the mutex is free, which keeps
// the pending and executor locks out of it.
void CclControlPoint::NotifyStateChange(int state)
{
    CclAdvertisementCommand* search = nullptr;
    {
        VaskMutexGuard guard(m_deviceListMutex);
        if (state == 1) {
            m_activated.store(true);
            m_deviceList.SetAllDeviceState(CCL_DEVICE_STATE_INACTIVE);
            search = CreateMSearchCommand(1, nullptr);
        } else if (state == 2) {
            m_activated.store(false);
            m_deviceList.SetAllDeviceState(CCL_DEVICE_STATE_DEACTIVATED);
            UpnpGenericCP::SetAllDeviceState(UPNP_CP_DEVICE_STATE_GONE);
        }
    }
    if (search != nullptr) {
        SendCommand(search, m_msearchExecutor);
    }
}

bool CclControlPoint::RequestMSearch(unsigned int mx, char const* target)
{
    if (!m_activated.load()) {
        return false;
    }
    return SendCommand(CreateMSearchCommand(mx, target), m_msearchExecutor);
}

VaskNacState CclControlPoint::TouchNacEntry(char const* udn)
{
    if (udn == nullptr) {
        return VASK_NAC_STATE_NONE;
    }
    return m_nac.TouchEntry(VaskString(udn));
}

UpnpCpGenericDevice* CclControlPoint::GetCpDevice(char const* udn, int* error)
{
    // The error is left untouched here; CclAliveCommand starts it at VASK_OK and turns a null tree
    // with that value into VASK_ERR_FAILURE.
    if (udn == nullptr || !m_activated.load()) {
        return nullptr;
    }
    return m_genericCP.GetDevice(udn, error);
}

// Builds a fresh record and offers it to the access-control table together with this object, whose
// HandleAlive then decides on it. A device whose SCPD could not be cached arrives with both a tree
// and an error: the record takes the tree and is still marked CCL_DEVICE_STATE_ERROR.
void CclControlPoint::CommandPerformed(CclAliveCommand& command, int error)
{
    if (!m_activated.load()) {
        return;
    }
    CclDevice* record = CreateDevice(nullptr);
    if (record == nullptr) {
        return;
    }
    // Read before GetResult, which moves the tree out of the command.
    const bool withTree = command.GetRemoteDevice() != nullptr;
    command.GetResult(*record);
    if (!withTree) {
        // A denied or pending UDN (error 0), or our own cancel during a stop (2007): nothing
        // to list. Any other error marks the device with state 4 and its mapped code.
        if (error == VASK_OK || error == VASK_ERR_CANCELLED || command.GetKey().IsNull()) {
            delete record;
            return;
        }
        if (record->GetUDN() == nullptr && record->SetUDN(command.GetKey().CStr()) != VASK_OK) {
            delete record;
            return;
        }
    }
    if (error != VASK_OK) {
        VaskMutexGuard guard(m_deviceListMutex);
        record->SetDeviceState(CCL_DEVICE_STATE_ERROR);
        ConvertErrorCode(record, error);
    }
    // A copy, because HandleAlive may delete the record that holds the original text.
    VaskString udn(record->GetUDN());
    if (m_nac.OfferAlive(udn, record, this) != VASK_OK) {
        delete record;
    }
}

// Takes ownership: a record the list refuses is deleted here, so callers must not use the pointer
// afterwards. They hold m_deviceListMutex.
void CclControlPoint::addRecord(CclDevice* device)
{
    if (device != nullptr && !m_deviceList.AddDevice(device)) {
        delete device;
    }
}

void CclControlPoint::HandleAlive(VaskString const& udn, VaskNacState state, CclNacEntry const& entry,
                                  CclDevice* device)
{
    if (device == nullptr) {
        return;
    }
    if (state != VASK_NAC_STATE_ALLOWED) {
        delete device;
        return;
    }
    VaskMutexGuard guard(m_deviceListMutex);
    device->Update(entry);
    // An error set by CommandPerformed survives. Otherwise the state follows the flag, so an alive
    // that finishes after a stop is stored as deactivated.
    if (device->GetDeviceState() != CCL_DEVICE_STATE_ERROR) {
        device->SetDeviceState(m_activated.load() ? CCL_DEVICE_STATE_ACTIVE : CCL_DEVICE_STATE_DEACTIVATED);
    }
    if (m_deviceList.GetDevice(udn.CStr()) == nullptr) {
        addRecord(device);
    } else {
        m_deviceList.UpdateDevice(device);
        delete device;
    }
}

void CclControlPoint::CommandPerformed(CclByebyeCommand& command)
{
    const char* udn = command.GetKey().CStr();
    if (udn == nullptr) {
        return;
    }
    m_nac.OfferByebye(udn);
    VaskMutexGuard guard(m_deviceListMutex);
    // The table learns of the byebye in either case, the list only while activated, so that a late
    // byebye does not turn a deactivated device into an inactive one.
    if (m_activated.load()) {
        m_deviceList.SetDeviceState(udn, CCL_DEVICE_STATE_INACTIVE);
    }
}

void CclControlPoint::ExecuteMSearch(CclMSearchCommand& command)
{
    if (!m_activated.load()) {
        return;
    }
    {
        // Raised before the search starts, so the flag is already set when the first response
        // comes in.
        VaskMutexGuard guard(UpnpCpSsdpInfo::s_mutex);
        UpnpCpSsdpInfo::bCpSearchDeviceInfo = true;
    }
    m_genericCP.RefreshDeviceList(static_cast<int>(command.GetMX()), command.GetKey().CStr(), this);
}

void CclControlPoint::CommandPerformed(CclMSearchCommand&) {}

void CclControlPoint::ModeChanged(bool) {}

// Sorts a change into three cases: newly allowed adds a record, allowed before and after refreshes
// the listed one, no longer allowed removes it. CHANGED from pending to allowed adds, for example,
// CHANGED from allowed to denied removes, and CHANGED from pending to denied touches nothing.
void CclControlPoint::EntryChanged(CclNacEvent& event)
{
    CclNacEntry* entry = event.GetEntry();
    if (entry == nullptr || entry->GetUDN() == nullptr) {
        return;
    }
    const VaskNacEvent kind = event.GetEvent();
    const VaskNacState now = event.GetNewState();
    const VaskNacState before = event.GetOldState();
    const bool allowedNow =
        (kind == VASK_NAC_EVENT_ADDED && now == VASK_NAC_STATE_ALLOWED) ||
        (kind == VASK_NAC_EVENT_CHANGED && before != VASK_NAC_STATE_ALLOWED && now == VASK_NAC_STATE_ALLOWED);
    const bool allowedNoMore =
        (kind == VASK_NAC_EVENT_REMOVED && before == VASK_NAC_STATE_ALLOWED) ||
        (kind == VASK_NAC_EVENT_CHANGED && before == VASK_NAC_STATE_ALLOWED && now != VASK_NAC_STATE_ALLOWED);
    VaskString udn(entry->GetUDN());
    {
        VaskMutexGuard guard(m_deviceListMutex);
        if (allowedNow) {
            CclDevice* device = CreateDevice(entry);
            if (device != nullptr) {
                device->SetDeviceState(m_activated.load() ? CCL_DEVICE_STATE_INACTIVE
                                                          : CCL_DEVICE_STATE_DEACTIVATED);
                addRecord(device);
            }
        } else if (kind == VASK_NAC_EVENT_CHANGED && before == VASK_NAC_STATE_ALLOWED &&
                   now == VASK_NAC_STATE_ALLOWED) {
            m_deviceList.UpdateDevice(*entry);
        } else if (allowedNoMore) {
            // Looked up first, because RemoveDevice leaves the record itself alive and the pointer
            // is needed to delete it.
            CclDevice* device = m_deviceList.GetDevice(udn.CStr());
            if (device != nullptr && m_deviceList.RemoveDevice(udn.CStr())) {
                delete device;
            }
        }
    }
    // Done after the list mutex is released, as the search goes through the pending mutex and the
    // executor. While not activated, RequestMSearch refuses and the device waits for the search
    // that activation sends.
    if (allowedNow) {
        // Look for the newly allowed device at once.
        RequestMSearch(1, udn.CStr());
    }
}

bool CclControlPoint::Visit(VaskString const&, CclNacEntry const& entry, VaskNacState state)
{
    if (state != VASK_NAC_STATE_ALLOWED) {
        return true;
    }
    VaskMutexGuard guard(m_deviceListMutex);
    CclDevice* device = CreateDevice(&entry);
    if (device != nullptr) {
        // Loaded entries start as deactivated; NotifyStateChange with state 1 later makes them
        // inactive.
        device->SetDeviceState(CCL_DEVICE_STATE_DEACTIVATED);
        addRecord(device);
    }
    return true;
}

bool CclControlPoint::LoadNacEntries()
{
    return m_nac.AcceptVisitor(*this) == VASK_OK;
}

// Stores the device's error code when a device is given and returns the code for the application.
// Code 8403, for example, stores 5 and returns UPNP_CP_ERR_CCL_FORBIDDEN. A code outside the table
// returns VASK_ERR_FAILURE and leaves the device's error code as it was.
int CclControlPoint::ConvertErrorCode(CclDevice* device, int code)
{
    struct Mapping {
        int code;
        int errorCode;
        int result;
    };
    static const Mapping mappings[] = {
        {VASK_ERR_REFUSED, 0, UPNP_CP_ERR_CCL_REFUSED},
        {VASK_ERR_CONNECT_TIMEOUT, 1, UPNP_CP_ERR_CCL_CONNECT_TIMEOUT},
        {VASK_ERR_TIMEOUT, 2, UPNP_CP_ERR_CCL_TIMEOUT},
        {403, 5, UPNP_CP_ERR_CCL_FORBIDDEN},
        {8403, 5, UPNP_CP_ERR_CCL_FORBIDDEN},
        {500, 6, UPNP_CP_ERR_CCL_SERVER_ERROR},
        {VASK_ERR_RECEIVE, 6, UPNP_CP_ERR_CCL_SERVER_ERROR},
        {VASK_ERR_PEER_CLOSED, 6, UPNP_CP_ERR_CCL_SERVER_ERROR},
        {8500, 6, UPNP_CP_ERR_CCL_SERVER_ERROR},
    };
    for (const Mapping& m : mappings) {
        if (m.code == code) {
            if (device != nullptr) {
                device->SetDeviceErrorCode(m.errorCode);
            }
            return m.result;
        }
    }
    return VASK_ERR_FAILURE;
}

void CclControlPoint::DeleteDeviceInfo(UpnpDevResponseInfo* info)
{
    // Iterative: the list may be long, and its records do not free their successors.
    while (info != nullptr) {
        UpnpDevResponseInfo* next = info->m_next;
        delete info;
        info = next;
    }
}
