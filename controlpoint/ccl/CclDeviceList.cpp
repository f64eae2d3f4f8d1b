// The control point's device list: records in list order and the listeners' events.
#include "CclDeviceList.h"

#include <new>

// Holds the records in an array searched by UDN and reports additions, removals and changes to the
// registered listeners. Changes are made first and announced afterwards, so a listener sees the
// record in its new condition. The records rely on the caller holding the device-list mutex, while
// the listener array has its own mutex, taken inside that one. Either array may be null after a
// failed allocation, and the methods then find or do nothing.
CclDeviceList::CclDeviceList(int n)
    : m_devices(nullptr), m_listeners(nullptr),
      m_listenerMutex(VASK_LOCK_RANK_CCL_DEVICE_LIST_LISTENER, "CclDeviceList listeners")
{
    m_devices = new (std::nothrow) VaskArrayListT<CclDevice*>(n < 1 ? 1 : n);
    m_listeners = new (std::nothrow) VaskArrayListT<CclDeviceListListener*>(1);
}

CclDeviceList::~CclDeviceList()
{
    delete m_devices;
    delete m_listeners;
}

int CclDeviceList::indexOf(char const* udn) const
{
    // A null UDN is refused here because IsSameText treats two nulls as equal and would match a
    // record without a UDN.
    if (udn == nullptr || m_devices == nullptr) {
        return -1;
    }
    for (int i = 0; i < m_devices->size(); ++i) {
        if (CclDevice::IsSameText(m_devices->get(i)->GetUDN(), udn)) {
            return i;
        }
    }
    return -1;
}

void CclDeviceList::notify(CclDeviceListEvent event, CclDevice const& device)
{
    // The mutex stays held during the callbacks. Removing a listener takes the same mutex, so a
    // removal from another thread waits until a running round of calls is over.
    VaskMutexGuard guard(m_listenerMutex);
    if (m_listeners == nullptr) {
        return;
    }
    for (int i = 0; i < m_listeners->size(); ++i) {
        m_listeners->get(i)->DeviceListUpdated(event, device);
    }
}

CclDevice* CclDeviceList::GetDeviceAt(int index) const
{
    if (m_devices == nullptr || index < 0 || index >= m_devices->size()) {
        return nullptr;
    }
    return m_devices->get(index);
}

CclDevice* CclDeviceList::GetDevice(char const* udn) const
{
    int index = indexOf(udn);
    return index >= 0 ? m_devices->get(index) : nullptr;
}

bool CclDeviceList::AddDevice(CclDevice* device)
{
    // The add comes last, after the null and duplicate checks, so a false result means the record
    // was not listed and no event was sent.
    if (m_devices == nullptr || device == nullptr || device->GetUDN() == nullptr ||
        indexOf(device->GetUDN()) >= 0 || !m_devices->add(device)) {
        return false;
    }
    notify(CCL_DEVICE_LIST_ADDED, *device);
    return true;
}

bool CclDeviceList::RemoveDevice(char const* udn)
{
    int index = indexOf(udn);
    if (index < 0) {
        return false;
    }
    // The pointer is fetched before the removal, since afterwards the index names another record
    // or none. The record itself is not deleted here, so the event can still refer to it.
    CclDevice* device = m_devices->get(index);
    if (!m_devices->removeAt(index)) {
        return false;
    }
    notify(CCL_DEVICE_LIST_REMOVED, *device);
    return true;
}

bool CclDeviceList::UpdateDevice(CclDevice* source)
{
    if (source == nullptr) {
        return false;
    }
    CclDevice* listed = GetDevice(source->GetUDN());
    // False covers both an unknown UDN and a source that changes nothing; neither sends an event.
    // The source's tree may have moved into the listed record.
    if (listed == nullptr || !listed->Update(*source)) {
        return false;
    }
    notify(CCL_DEVICE_LIST_UPDATED, *listed);
    return true;
}

bool CclDeviceList::UpdateDevice(CclNacEntry const& entry)
{
    CclDevice* listed = GetDevice(entry.GetUDN());
    // No event is sent on this path; the change is reported only through the result.
    return listed != nullptr && listed->Update(entry);
}

void CclDeviceList::SetDeviceState(char const* udn, CclDeviceState state)
{
    CclDevice* listed = GetDevice(udn);
    if (listed == nullptr || listed->GetDeviceState() == state) {
        return;
    }
    listed->SetDeviceState(state);
    notify(CCL_DEVICE_LIST_UPDATED, *listed);
}

void CclDeviceList::SetAllDeviceState(CclDeviceState state)
{
    if (m_devices == nullptr) {
        return;
    }
    for (int i = 0; i < m_devices->size(); ++i) {
        CclDevice* listed = m_devices->get(i);
        // Records already in the state are passed over. With states 1, 3 and 2 and a new state of
        // 3, the first and last change and two events go out.
        if (listed->GetDeviceState() != state) {
            listed->SetDeviceState(state);
            notify(CCL_DEVICE_LIST_UPDATED, *listed);
        }
    }
}

bool CclDeviceList::AddDeviceListListener(CclDeviceListListener* listener)
{
    if (listener == nullptr) {
        return false;
    }
    VaskMutexGuard guard(m_listenerMutex);
    // Refusing a duplicate means a listener is called once per event and a single removal is
    // enough.
    return m_listeners != nullptr && !m_listeners->contains(listener) && m_listeners->add(listener);
}

bool CclDeviceList::RemoveDeviceListListener(CclDeviceListListener* listener)
{
    if (listener == nullptr) {
        return false;
    }
    VaskMutexGuard guard(m_listenerMutex);
    return m_listeners != nullptr && m_listeners->remove(listener);
}
