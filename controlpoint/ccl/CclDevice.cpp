// Device records: value copies, the settling of the remote device tree and its ownership.
#include "CclDevice.h"

#include <string.h>

#include "UpnpCpGenericDevice.h"
#include "VaskStatus.h"

// Keeps a record as its own copies of texts and numbers plus a device tree that it owns. The
// Update methods compare before they copy, so their result tells the caller whether anything
// changed. An update from another record ends by settling the tree, which may move it out of the
// source, so the source can change too. A tree has one owner at a time: a move clears the old
// holder's pointer, and replacing the tree or leaving the active state deletes it.
CclDevice::CclDevice()
    : m_udn(VaskString::NONE), m_friendlyName(VaskString::NONE), m_macAddress(VaskString::NONE),
      m_nickname(VaskString::NONE), m_priority(0), m_mediaCategory(0), m_deviceProfile(0),
      m_state(CCL_DEVICE_STATE_INACTIVE), m_errorCode(CCL_DEVICE_ERROR_NONE), m_remoteDevice(nullptr),
      m_allocated(true)
{
}

CclDevice::CclDevice(const char* udn, const char* friendlyName, const char* macAddress) : CclDevice()
{
    // The default constructor has already set every member, so a failed copy leaves a valid
    // record. The chain stops at the first failure, and the later texts stay null.
    m_allocated = SetUDN(udn) == VASK_OK && SetFriendlyName(friendlyName) == VASK_OK &&
                  SetMacAddress(macAddress) == VASK_OK;
}

CclDevice::~CclDevice()
{
    delete m_remoteDevice;
}

bool CclDevice::IsSameText(const char* a, const char* b)
{
    // strcmp must not see a null. With at least one null here, the pointers are equal only when
    // both are, so a null and a text always differ.
    if (a == nullptr || b == nullptr) {
        return a == b;
    }
    return strcmp(a, b) == 0;
}

int CclDevice::assign(VaskString& field, const char* text)
{
    field = text;
    // A null field after a null text is the wanted result; after a real text it means the copy
    // failed.
    return text != nullptr && field.IsNull() ? VASK_ERR_NO_MEMORY : VASK_OK;
}

// Reports a difference even if the copy then fails. The field is null in that case, so the next
// update with the same text differs again and retries the copy.
bool CclDevice::copyText(VaskString& field, const char* text)
{
    if (IsSameText(field.CStr(), text)) {
        return false;
    }
    (void)assign(field, text);
    return true;
}

bool CclDevice::Equals(CclDevice const& other) const
{
    return IsSameText(GetUDN(), other.GetUDN()) && IsSameText(GetFriendlyName(), other.GetFriendlyName()) &&
           IsSameText(GetMacAddress(), other.GetMacAddress()) &&
           IsSameText(GetNickname(), other.GetNickname()) && m_priority == other.m_priority &&
           m_mediaCategory == other.m_mediaCategory && m_state == other.m_state;
}

bool CclDevice::Update(CclNacEntry const& entry)
{
    bool changed = copyText(m_udn, entry.GetUDN());
    // The copy stands left of the || on purpose: with changed first, a new UDN would short-circuit
    // the expression and the friendly name would never be copied.
    changed = copyText(m_friendlyName, entry.GetFriendlyName()) || changed;
    changed = copyText(m_macAddress, entry.GetMacAddress()) || changed;
    changed = copyText(m_nickname, entry.GetNickname()) || changed;
    if (m_priority != entry.GetPriority()) {
        m_priority = entry.GetPriority();
        changed = true;
    }
    if (m_mediaCategory != entry.GetMediaCategory()) {
        m_mediaCategory = entry.GetMediaCategory();
        changed = true;
    }
    if (m_deviceProfile != entry.GetDeviceProfile()) {
        m_deviceProfile = entry.GetDeviceProfile();
        changed = true;
    }
    return changed;
}

bool CclDevice::Update(CclDevice& source)
{
    if (&source == this) {
        return false;
    }
    bool changed = copyText(m_udn, source.GetUDN());
    changed = copyText(m_friendlyName, source.GetFriendlyName()) || changed;
    changed = copyText(m_macAddress, source.GetMacAddress()) || changed;
    changed = copyText(m_nickname, source.GetNickname()) || changed;
    if (m_priority != source.m_priority) {
        m_priority = source.m_priority;
        changed = true;
    }
    if (m_mediaCategory != source.m_mediaCategory) {
        m_mediaCategory = source.m_mediaCategory;
        changed = true;
    }
    if (m_deviceProfile != source.m_deviceProfile) {
        m_deviceProfile = source.m_deviceProfile;
        changed = true;
    }
    // Stored directly: the tree is settled below, from the source's state.
    if (m_state != source.m_state) {
        m_state = source.m_state;
        changed = true;
    }
    // A listed device whose later alive failed shows the new code, and listeners hear of it.
    if (m_errorCode != source.m_errorCode) {
        m_errorCode = source.m_errorCode;
        changed = true;
    }
    // The call comes first so that the tree is settled even when a value has already changed. It
    // must follow the state copy, because the record's tree has to match the state just taken
    // over.
    return settleRemoteDevice(source) || changed;
}

bool CclDevice::settleRemoteDevice(CclDevice& source)
{
    // A tree counts only while its source is active; one held by a source in another state is
    // never taken.
    const bool sourceHasTree = source.m_state == CCL_DEVICE_STATE_ACTIVE && source.m_remoteDevice != nullptr;
    if (m_remoteDevice == nullptr) {
        if (!sourceHasTree) {
            return false;
        }
        takeRemoteDevice(source);
        return true;
    }
    if (sourceHasTree && m_remoteDevice->m_deviceType != nullptr &&
        source.m_remoteDevice->m_deviceType != nullptr) {
        // The own tree stays only while it still describes the same device at the same
        // address: a device that came back elsewhere needs the fresh tree, or every action
        // would go to the old address.
        if (m_remoteDevice == source.m_remoteDevice ||
            (IsSameText(m_remoteDevice->m_deviceType, source.m_remoteDevice->m_deviceType) &&
             IsSameText(m_remoteDevice->m_location, source.m_remoteDevice->m_location))) {
            return false;
        }
        takeRemoteDevice(source);
        return true;
    }
    // A source that is no longer active, or has no tree, leads here, so a record going from state
    // 1 to 2 gives up its tree in the same update.
    delete m_remoteDevice;
    m_remoteDevice = nullptr;
    return true;
}

void CclDevice::takeRemoteDevice(CclDevice& source)
{
    delete m_remoteDevice;
    m_remoteDevice = source.m_remoteDevice;
    source.m_remoteDevice = nullptr;
    // Called once the new tree is in place, so an override can read it. In an update this also
    // comes after the source's profile was copied, so a value set by the override stands.
    UpdateDeviceProfile();
}

void CclDevice::SetDeviceState(CclDeviceState state)
{
    m_state = state;
    if (state != CCL_DEVICE_STATE_ACTIVE) {
        delete m_remoteDevice;
        m_remoteDevice = nullptr;
    }
}

void CclDevice::SetDeviceErrorCode(CclDeviceErrorCode code)
{
    m_errorCode = code;
}

void CclDevice::UpdateDeviceProfile() {}

void CclDevice::SetRemoteDevice(UpnpCpGenericDevice* device)
{
    // Setting the held tree again must not delete it, or the record would keep a dangling pointer.
    if (device == m_remoteDevice) {
        return;
    }
    delete m_remoteDevice;
    m_remoteDevice = device;
}

// Clearing the pointer keeps the destructor and later state changes from deleting a tree that now
// belongs to the caller.
UpnpCpGenericDevice* CclDevice::ReleaseRemoteDevice()
{
    UpnpCpGenericDevice* device = m_remoteDevice;
    m_remoteDevice = nullptr;
    return device;
}
