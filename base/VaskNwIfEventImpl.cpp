// VaskNwIfEventImpl: a copied interface name and state.
#include "VaskNwIfEventImpl.h"

#include <string.h>

#include "VaskStatus.h"

namespace
{

// Copies at most size - 1 characters and always terminates.
void copyText(char* out, size_t size, const char* text)
{
    size_t n = strnlen(text, size - 1);
    memcpy(out, text, n);
    out[n] = '\0';
}

} // namespace

// Taking copies lets the event outlive the caller's name and record.
VaskNwIfEventImpl::VaskNwIfEventImpl(int32_t eventType, const char* name, const VaskNwIfInfo& info)
    : VaskNwIfEvent(eventType), name_(name)
{
    copyText(info_.ipAddress, sizeof info_.ipAddress, info.ipAddress);
    copyText(info_.macAddress, sizeof info_.macAddress, info.macAddress);
    copyText(info_.netmask, sizeof info_.netmask, info.netmask);
    info_.isUp = info.isUp;
    info_.isActive = info.isActive;
}

int VaskNwIfEventImpl::GetNwIfInfo(VaskNwIfInfo& info)
{
    // Bytes after each terminator in the caller's record keep their old contents.
    copyText(info.ipAddress, sizeof info.ipAddress, info_.ipAddress);
    copyText(info.macAddress, sizeof info.macAddress, info_.macAddress);
    copyText(info.netmask, sizeof info.netmask, info_.netmask);
    info.isUp = info_.isUp;
    info.isActive = info_.isActive;
    return VASK_OK;
}
