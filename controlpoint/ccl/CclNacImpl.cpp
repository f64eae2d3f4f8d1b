// Entries of the control point's access control made and refreshed from device records.
#include "CclNacImpl.h"

#include <memory>
#include <new>

#include "CclDevice.h"
#include "CclNacEntryImpl.h"
#include "VaskStatus.h"

// Builds access-control entries from device records and refreshes them later in place. A new entry
// passes to the caller by raw pointer; a refresh compares each field with the device and reports
// whether one differed, so an unchanged device yields false.
CclNacImpl::CclNacImpl() : CclNac(nullptr, 63, 128, 128) {}

CclNacImpl::CclNacImpl(int maxAllowed, int maxDenied, int maxPending)
    : CclNac(nullptr, maxAllowed, maxDenied, maxPending)
{
}

CclNacEntry* CclNacImpl::CreateNacEntry(CclDevice const& device)
{
    std::unique_ptr<CclNacEntryImpl> entry(new (std::nothrow) CclNacEntryImpl());
    // The chain stops at the first text that cannot be copied, and the unique_ptr then deletes the
    // half-filled entry.
    if (!entry || entry->SetUDN(device.GetUDN()) != VASK_OK ||
        entry->SetFriendlyName(device.GetFriendlyName()) != VASK_OK ||
        entry->SetMacAddress(device.GetMacAddress()) != VASK_OK) {
        return nullptr;
    }
    // The media category stays 0 here, so a device with category 2 makes the first UpdateNacEntry
    // return true.
    entry->SetDeviceProfile(device.GetDeviceProfile());
    return entry.release();
}

bool CclNacImpl::UpdateNacEntry(CclNacEntry& entry, CclDevice const& device)
{
    // An entry the application put in with another class is left as it is.
    CclNacEntryImpl* own = dynamic_cast<CclNacEntryImpl*>(&entry);
    if (own == nullptr) {
        return false;
    }
    bool changed = false;
    if (!CclDevice::IsSameText(device.GetFriendlyName(), own->GetFriendlyName())) {
        (void)own->SetFriendlyName(device.GetFriendlyName());
        // Set even when the copy failed, since the old text is gone by then.
        changed = true;
    }
    if (!CclDevice::IsSameText(device.GetMacAddress(), own->GetMacAddress())) {
        (void)own->SetMacAddress(device.GetMacAddress());
        changed = true;
    }
    if (own->GetMediaCategory() != device.GetMediaCategory()) {
        own->SetMediaCategory(device.GetMediaCategory());
        changed = true;
    }
    if (own->GetDeviceProfile() != device.GetDeviceProfile()) {
        own->SetDeviceProfile(device.GetDeviceProfile());
        changed = true;
    }
    return changed;
}
