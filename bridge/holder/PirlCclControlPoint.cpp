// Device-type filter and factories of the bridge's control point.
#include "PirlCclControlPoint.h"

#include <string.h>

#include <new>

#include "CclAliveCommand.h"
#include "CclByebyeCommand.h"
#include "CclDevice.h"
#include "CclMSearchCommand.h"
#include "CclNacEntry.h"
#include "UpnpCpSsdpInfo.h"

namespace
{
// The prefixes end at the colon before the version, so any version matches:
// "urn:schemas-upnp-org:device:MediaServer:3" passes as a server. The full types with version 1
// below serve only as search targets.
const char kMediaServerPrefix[] = "urn:schemas-upnp-org:device:MediaServer:";
const char kMediaRendererPrefix[] = "urn:schemas-upnp-org:device:MediaRenderer:";
const char kMediaServer1[] = "urn:schemas-upnp-org:device:MediaServer:1";
const char kMediaRenderer1[] = "urn:schemas-upnp-org:device:MediaRenderer:1";
const char kSsdpAll[] = "ssdp:all";

bool HasPrefix(const char* text, const char* prefix, size_t length)
{
    return text != nullptr && strncmp(text, prefix, length) == 0;
}
} // namespace

PirlCclControlPoint::PirlCclControlPoint(UpnpGenericCP& genericCP, CclNac& nac, CclDeviceList& deviceList,
                                         CclThreadPoolExecutor& advertisementExecutor,
                                         CclThreadPoolExecutor& msearchExecutor, int pendingLimit,
                                         unsigned int mode)
    : CclControlPoint(genericCP, nac, deviceList, advertisementExecutor, msearchExecutor, pendingLimit),
      m_mode(mode)
{
}

// The wait cannot be left to the base destructor: by then this part of the object is gone and
// virtual calls no longer reach the overrides here.
PirlCclControlPoint::~PirlCclControlPoint()
{
    // Workers still running a command call IsSupported and the factories of this object.
    WaitForPendingCommands();
}

bool PirlCclControlPoint::IsSupported(char const* deviceType) const
{
    // Read once, so a SetMode from another thread cannot make the tests below see different modes.
    const unsigned int mode = m_mode.load();
    // Compared as a whole value, not as a bit. Mode 4 accepts everything, even a null type, while
    // 5 (4 + 1) falls through to the bit tests and keeps media servers only. Mode 3 keeps servers
    // and renderers, and mode 0 keeps nothing.
    if (mode == PIRL_CP_MODE_GENERIC_DEVICE) {
        return true;
    }
    if ((mode & PIRL_CP_MODE_MSCP) != 0 &&
        HasPrefix(deviceType, kMediaServerPrefix, sizeof kMediaServerPrefix - 1)) {
        return true;
    }
    return (mode & PIRL_CP_MODE_MRCP) != 0 &&
           HasPrefix(deviceType, kMediaRendererPrefix, sizeof kMediaRendererPrefix - 1);
}

CclDevice* PirlCclControlPoint::CreateDevice(CclNacEntry const* entry)
{
    // Without an entry the device starts out blank. The result is null when memory runs out, so
    // the caller has to test it.
    CclDevice* device = entry != nullptr
                            ? new (std::nothrow)
                                  CclDevice(entry->GetUDN(), entry->GetFriendlyName(), entry->GetMacAddress())
                            : new (std::nothrow) CclDevice();
    if (device != nullptr) {
        device->SetDeviceState(CCL_DEVICE_STATE_INACTIVE);
        device->SetDeviceErrorCode(static_cast<CclDeviceErrorCode>(CCL_DEVICE_ERROR_NONE));
    }
    return device;
}

CclAdvertisementCommand* PirlCclControlPoint::CreateAliveCommand(UpnpCpSsdpInfo const& info)
{
    // The command keeps working through this object, which is why the destructor waits for pending
    // commands. Only the UDN is taken from the announcement.
    return new (std::nothrow) CclAliveCommand(this, info.GetUDN());
}

CclAdvertisementCommand* PirlCclControlPoint::CreateByebyeCommand(UpnpCpSsdpInfo const& info)
{
    return new (std::nothrow) CclByebyeCommand(this, info.GetUDN());
}

const char* PirlCclControlPoint::DefaultSearchTarget(unsigned int mode)
{
    // Whole values again: mode 3 wants servers and renderers, matches neither case and searches
    // "ssdp:all", leaving the selection to IsSupported.
    switch (mode) {
    case PIRL_CP_MODE_MSCP:
        return kMediaServer1;
    case PIRL_CP_MODE_MRCP:
        return kMediaRenderer1;
    default:
        // A null target would search "upnp:rootdevice", whose answers carry no device type
        // and are all ignored; every other mode searches everything and filters the answers.
        return kSsdpAll;
    }
}

CclAdvertisementCommand* PirlCclControlPoint::CreateMSearchCommand(unsigned int mx, char const* target)
{
    // Only a null target is replaced; an empty text is passed on as it is. The mode is read when
    // the command is made, so a changed mode counts from the next search.
    return new (std::nothrow)
        CclMSearchCommand(this, target != nullptr ? target : DefaultSearchTarget(m_mode.load()), mx);
}
