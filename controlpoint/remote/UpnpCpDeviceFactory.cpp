// UpnpCpDeviceFactory: description fetch and parse, the device tree, and the MAC lookup.
#include "UpnpCpDeviceFactory.h"

#include <memory>
#include <new>
#include <string.h>

#include "PplNetIf.h"
#include "PplStatus.h"
#include "PplString.h"
#include "UpnpCpGenericDevice.h"
#include "UpnpCpGenericDeviceList.h"
#include "UpnpCpServiceInfo.h"
#include "UpnpCpSsdpInfo.h"
#include "UpnpCpStatus.h"
#include "UpnpDescriptionGetter.h"
#include "UpnpGenericCP.h"
#include "UpnpLog.h"
#include "UpnpURL.h"
#include "VaskLock.h"
#include "VaskStatus.h"
#include "upnpCpCanceller.h"
#include "upnpCpCancellerList.h"
#include "upnpCpDiscovery.h"
#include "upnpCpStateManager.h"

namespace
{
// Builds device objects from a description in two steps: GetDescription downloads and parses the
// document into a upnpCpDeviceInfo, and CreateDevice checks the parsed slots, fills one device per
// slot and links them. The info borrows the discovery record, which must therefore outlive it, and
// goes back through GetDescriptionFree. Parses share one parser under m_lock, while the download
// runs outside that lock and can be stopped through the canceller list. The text form of
// CreateDevice restores a single device, and GetMacAddress separately tries the network interfaces
// one after another.
const unsigned int kMacTimeoutMs = 500;

typedef std::unique_ptr<char[]> OwnedText;

char* copyText(const char* text)
{
    return text != nullptr ? UpnpCpGenericDevice::safeCreateString(text, strlen(text)) : nullptr;
}

// The host of an absolute URL as a new[] text; null when it does not parse.
char* hostOf(const char* url)
{
    char* host = nullptr;
    char* path = nullptr;
    int port = 0;
    if (url == nullptr || UpnpParseURL(url, &host, &path, &port) != 0) {
        return nullptr;
    }
    // UpnpParseURL hands out two new[] texts; the host goes to the caller and the path is dropped
    // here.
    delete[] path;
    return host;
}

// A service URL that names another host than the description's is refused (stored as "").
const char* sameHostOrEmpty(const char* url, const char* host, const char* what)
{
    // A text without the absolute prefix, null included, is returned as it stands and not
    // compared. The result is either the argument itself or a literal, so the caller must not free
    // it.
    if (!UpnpCpDeviceFactory::isAbsoluteURL(url)) {
        return url;
    }
    OwnedText urlHost(hostOf(url));
    // The comparison ignores case: with description host tv, a URL on host TV is kept and one on
    // host nas becomes an empty text. Without a description host no absolute URL passes.
    if (!urlHost || host == nullptr || PplStrCaseCmp(urlHost.get(), host) != 0) {
        UPNP_LOG(UPNP_LOG_WARN, "%s %s refused: not on the description's host", what, url);
        return "";
    }
    return url;
}

void removeColons(char* text)
{
    // Compacts in place: out never overtakes in, so no unread character is overwritten, and
    // 00:1A:2B becomes 001A2B.
    char* out = text;
    for (const char* in = text; *in != '\0'; ++in) {
        if (*in != ':') {
            *out++ = *in;
        }
    }
    *out = '\0';
}
} // namespace

UpnpCpDeviceFactory::UpnpCpDeviceFactory(UpnpGenericCP* cp) : m_cp(cp), m_cancellers(nullptr) {}

UpnpCpDeviceFactory::~UpnpCpDeviceFactory() {}

int UpnpCpDeviceFactory::GetDeviceExtIndex(const UpnpCpGenericDevice* device)
{
    return device != nullptr ? device->GetSlotIndex() : -1;
}

bool UpnpCpDeviceFactory::isAbsoluteURL(const char* url)
{
    // Compares the 7 characters of the prefix with case, so an https URL and null both give false.
    return url != nullptr && strncmp(url, "http://", 7) == 0;
}

upnpCpDeviceInfo* UpnpCpDeviceFactory::GetDescription(const upnpCpDiscovery& disc, int* error) const
{
    return GetDescriptionQRV(disc, error);
}

upnpCpDeviceInfo* UpnpCpDeviceFactory::GetDescriptionQRV(const upnpCpDiscovery& disc, int* error) const
{
    int ignored = 0;
    if (error == nullptr) {
        error = &ignored;
    }
    // Both texts stay as constructed when there is no control point, and are still handed to the
    // getter.
    VaskString physicalUnit(VaskString::NONE);
    VaskString client(VaskString::NONE);
    if (m_cp != nullptr) {
        m_cp->GetXAvPhysicalUnitInfo(physicalUnit);
        m_cp->GetXAvClientInfo(client);
    }
    std::unique_ptr<UpnpDescriptionGetter> getter(new (std::nothrow) UpnpDescriptionGetter());
    if (!getter || !getter->IsMemoryAllocated()) {
        *error = VASK_ERR_NO_MEMORY;
        return nullptr;
    }
    if (getter->SetXAvPhysicalUnitInfo(physicalUnit.CStr()) != 0 ||
        getter->SetXAvClientInfo(client.CStr()) != 0) {
        *error = UPNP_CP_ERR_RUNNING;
        return nullptr;
    }
    upnpCpDDCanceller canceller(getter.get());
    // If the canceller cannot be listed the download goes on all the same, but cannot be stopped
    // through the list.
    bool listed = m_cancellers != nullptr && m_cancellers->Add(&canceller) == 0;
    char* raw = nullptr;
    int rc =
        getter->GetDescription(disc.GetLocation(), &raw, UpnpDescriptionGetter::m_DEVICE_DESCRIPTION_MAX);
    if (listed) {
        // The canceller lives on this stack frame and points at the getter, so it must leave the
        // list before either is destroyed.
        m_cancellers->Remove(&canceller);
    }
    // Takes ownership before rc is tested, so a text delivered along with an error is freed too.
    OwnedText text(raw);
    if (rc != 0) {
        *error = rc;
        return nullptr;
    }
    UpnpDeviceExt* devices = nullptr;
    QrvDDExtInfo* ext = nullptr;
    int count = 0;
    int status = 0;
    {
        // The parser is one mutable member used from const methods, so parses take turns; the slow
        // download above does not hold others up.
        VaskLock guard(&m_lock);
        status = m_parser.ParseQrvDescription(disc.GetLocation(), text.get(), &devices, &ext, &count);
    }
    text.reset();
    long flags = 0;
    // A document without a root device (another XML document) is refused as well: it
    // would build no tree.
    bool noRoot = devices == nullptr || count <= 0 || devices[0].device == nullptr;
    // The status check is virtual, so a derived factory may accept a nonzero status and set flags.
    // A missing root is refused whatever that check answers.
    if (!checkDescriptionStatus(status, disc.GetLocation(), &flags) || noRoot) {
        UpnpDescriptionParser::FreeDeviceList(devices);
        UpnpDescriptionParser::FreeQrvInfo(ext);
        *error = UPNP_CP_ERR_DESCRIPTION;
        return nullptr;
    }
    if (ext == nullptr || ext->protocolVersion == nullptr) {
        // A missing protocol version is only recorded, as bit 64 of the flags; the description is
        // still accepted.
        flags |= upnpCpDeviceInfo::VIOLATION_NO_PROTOCOL_VERSION;
    }
    // From here the info owns devices and ext. The fields are filled by position, so this order
    // must match the struct's.
    upnpCpDeviceInfo* info = new (std::nothrow) upnpCpDeviceInfo{&disc, devices, count, flags, ext};
    if (info == nullptr) {
        UpnpDescriptionParser::FreeDeviceList(devices);
        UpnpDescriptionParser::FreeQrvInfo(ext);
        *error = VASK_ERR_NO_MEMORY;
        return nullptr;
    }
    *error = 0;
    return info;
}

bool UpnpCpDeviceFactory::checkDescriptionStatus(int status, const char*, long*) const
{
    // The base accepts status 0 alone and leaves the flags untouched.
    return status == 0;
}

void UpnpCpDeviceFactory::GetDescriptionFree(upnpCpDeviceInfo* info) const
{
    if (info != nullptr) {
        // The two parser results are released before the struct that holds their pointers; the
        // discovery record is borrowed and stays.
        UpnpDescriptionParser::FreeQrvInfo(info->ext);
        UpnpDescriptionParser::FreeDeviceList(info->devices);
        delete info;
    }
}

int UpnpCpDeviceFactory::UpdateDevice(UpnpCpGenericDevice*, upnpCpDiscovery*, const char*) const
{
    return UPNP_ERR_INVALID;
}

UpnpCpGenericDevice* UpnpCpDeviceFactory::createEmptyDevice() const
{
    UpnpCpGenericDevice* device = new (std::nothrow) UpnpCpGenericDevice();
    // An object can exist although allocations inside it failed, so the null test alone does not
    // suffice.
    if (device != nullptr && !device->IsMemoryAllocated()) {
        delete device;
        return nullptr;
    }
    return device;
}

UpnpCpGenericDevice* UpnpCpDeviceFactory::createEmptyDevice(const char* text, unsigned int len) const
{
    UpnpCpGenericDevice* device = new (std::nothrow) UpnpCpGenericDevice(text, len);
    if (device != nullptr && !device->IsMemoryAllocated()) {
        delete device;
        return nullptr;
    }
    return device;
}

UpnpCpGenericDevice* UpnpCpDeviceFactory::CreateDevice(const char* text, unsigned int len) const
{
    // Goes through the virtual creator, so a derived factory gets its own device type restored
    // here.
    UpnpCpGenericDevice* device = createEmptyDevice(text, len);
    if (device == nullptr) {
        return nullptr;
    }
    // The memory check has passed by now; this one catches a text that could not be read.
    if (!device->IsInitialized()) {
        delete device;
        return nullptr;
    }
    // The list gets a real array even for 0 children, with its one slot set to null.
    UpnpCpGenericDevice** slot = new (std::nothrow) UpnpCpGenericDevice*[1];
    if (slot == nullptr) {
        delete device;
        return nullptr;
    }
    slot[0] = nullptr;
    UpnpCpGenericDeviceList* children = new (std::nothrow) UpnpCpGenericDeviceList(0, slot, false);
    // No list exists yet to take the array, so it is deleted here separately.
    if (children == nullptr) {
        delete[] slot;
        delete device;
        return nullptr;
    }
    device->setChildren(children);
    // The device already holds the list, so only the device is deleted.
    if (!children->IsMemoryAllocated()) {
        delete device;
        return nullptr;
    }
    return device;
}

long UpnpCpDeviceFactory::createServiceInfo(const VaskArrayListT<UpnpDescService*>* services, int n,
                                            const char* location, UpnpCpServiceInfo** infos) const
{
    long bits = 0;
    OwnedText host(hostOf(location));
    for (int i = 0; i < n; ++i) {
        UpnpDescService* service = nullptr;
        // A missing array or an unreadable index does not stop the loop: the entry is built from
        // null texts and keeps its position.
        if (services == nullptr || !services->get(i, &service)) {
            service = nullptr;
        }
        const char* type = service != nullptr ? service->serviceType : nullptr;
        const char* id = service != nullptr ? service->serviceId : nullptr;
        const char* eventURL =
            sameHostOrEmpty(service != nullptr ? service->eventSubURL : nullptr, host.get(), "event URL");
        const char* controlURL =
            sameHostOrEmpty(service != nullptr ? service->controlURL : nullptr, host.get(), "control URL");
        const char* scpdURL =
            sameHostOrEmpty(service != nullptr ? service->SCPDURL : nullptr, host.get(), "SCPD URL");
        UpnpCpServiceInfo* info =
            new (std::nothrow) UpnpCpServiceInfo(location, type, id, eventURL, controlURL, scpdURL);
        if (info != nullptr && !info->IsMemoryAllocated()) {
            delete info;
            info = nullptr;
        }
        infos[i] = info;
        if (info == nullptr) {
            return 0;
        }
        // Tests the URL the object stored, not the input. The bits are combined over the services,
        // so they tell the kind of URL but not the service: 5 means some event URL (1) and some
        // SCPD URL (4) were not absolute.
        if (!isAbsoluteURL(info->GetEventSubURL())) {
            bits |= VIOLATION_EVENT_URL;
        }
        if (!isAbsoluteURL(info->GetControlURL())) {
            bits |= VIOLATION_CONTROL_URL;
        }
        if (!isAbsoluteURL(info->GetScpdURL())) {
            bits |= VIOLATION_SCPD_URL;
        }
    }
    return bits;
}

UpnpCpGenericDevice* UpnpCpDeviceFactory::CreateDevice(upnpCpDeviceInfo* info, int index) const
{
    // The upper bound on count matters because claimed and owned below are fixed arrays of
    // UPNP_DESC_DEVICE_SLOTS entries indexed by slot.
    if (info == nullptr || info->devices == nullptr || info->count <= 0 ||
        info->count > UPNP_DESC_DEVICE_SLOTS || index < 0 || index >= info->count ||
        info->discovery == nullptr) {
        return nullptr;
    }
    const int n = info->count;
    // A stale index of the parse (or a tree that is not one) builds nothing: each child
    // must name its parent back and belong to one parent only.
    bool claimed[UPNP_DESC_DEVICE_SLOTS] = {};
    for (int i = 0; i < n; ++i) {
        const UpnpDeviceExt& slot = info->devices[i];
        // A parent of -1 marks a slot without one. childCount is checked before the child array is
        // read.
        if (slot.parent < -1 || slot.parent >= n || slot.childCount < 0 ||
            slot.childCount > UPNP_DESC_DEVICE_SLOTS) {
            return nullptr;
        }
        for (int c = 0; c < slot.childCount; ++c) {
            int child = slot.child[c];
            // If slot 0 lists child 1, slot 1 must have parent 0. A child listed twice fails on
            // claimed; otherwise two list entries would own the same device.
            if (child < 0 || child >= n || child == i || claimed[child] || info->devices[child].parent != i) {
                return nullptr;
            }
            claimed[child] = true;
        }
    }
    for (int i = 0; i < n; ++i) {
        // The reverse check: a slot that names a parent which does not list it would be linked
        // upwards but owned by no list.
        if (info->devices[i].parent >= 0 && !claimed[i]) {
            return nullptr;
        }
    }

    std::unique_ptr<UpnpCpGenericDevice*[]> devices(new (std::nothrow) UpnpCpGenericDevice*[n]);
    if (!devices) {
        return nullptr;
    }
    // An entry turns true once a child list has taken that device; deleteAll then leaves it to its
    // parent.
    bool owned[UPNP_DESC_DEVICE_SLOTS] = {};
    for (int i = 0; i < n; ++i) {
        devices[i] = createEmptyDevice();
        if (devices[i] == nullptr) {
            // No device is linked yet, so those already made are simply deleted one by one.
            for (int j = 0; j < i; ++j) {
                delete devices[j];
            }
            return nullptr;
        }
    }
    // Until the tree is linked each device stands alone.
    auto deleteAll = [&]() {
        // Cuts the upward links of all unowned devices before the first delete, so none of them
        // still points at a device deleted earlier in the second loop.
        for (int i = 0; i < n; ++i) {
            if (!owned[i]) {
                devices[i]->setParent(nullptr);
            }
        }
        for (int i = 0; i < n; ++i) {
            if (!owned[i]) {
                delete devices[i];
            }
        }
        // Returning null lets a failing step clean up and leave in one statement.
        return nullptr;
    };

    const char* location = info->discovery->GetLocation();
    OwnedText host(hostOf(location));
    // A location that does not parse gives the devices an empty host text instead of null.
    // createServiceInfo parses the location itself and still sees no host, so it refuses absolute
    // URLs.
    if (!host) {
        host.reset(copyText(""));
        if (!host) {
            return deleteAll();
        }
    }
    for (int i = 0; i < n; ++i) {
        UpnpCpGenericDevice* device = devices[i];
        const UpnpDescDevice* desc = info->devices[i].device;
        // A slot without a description still becomes a device, so the indexes keep matching; it
        // has no services and takes its type and UDN from the discovery record.
        if (desc == nullptr) {
            if (device->setInfo(m_cp, 0, nullptr, nullptr, location, host.get(), nullptr, nullptr, nullptr,
                                nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                nullptr, 0, nullptr, nullptr, nullptr, info->discovery->GetDeviceType(),
                                info->discovery->GetUDN(), static_cast<long>(info->flags), i) != 0) {
                return deleteAll();
            }
            QrvDDExtInfo empty = {};
            device->setQrvInfo(empty);
            continue;
        }
        int m = desc->serviceList != nullptr ? desc->serviceList->size() : 0;
        std::unique_ptr<UpnpCpServiceInfo*[]> infos(new (std::nothrow) UpnpCpServiceInfo*[m > 0 ? m : 1]);
        if (!infos) {
            return deleteAll();
        }
        long bits = createServiceInfo(desc->serviceList, m, location, infos.get());
        for (int s = 0; s < m; ++s) {
            if (infos[s] == nullptr) {
                for (int t = 0; t < m; ++t) {
                    delete infos[t];
                }
                return deleteAll();
            }
        }
        device->addViolationCode(bits);
        // The X-AV values of the device's search response, copied under the list's mutex.
        OwnedText physicalUnit;
        OwnedText server;
        // The list is searched by UDN, so without one both X-AV values stay null.
        if (desc->UDN != nullptr) {
            // The copies let the values be used after the mutex is released, when the list may
            // change again. The first entry with an equal UDN wins.
            VaskMutexGuard guard(UpnpCpSsdpInfo::s_mutex);
            for (UpnpDevResponseInfo* r = UpnpCpSsdpInfo::s_DevRespInfo; r != nullptr; r = r->m_next) {
                if (r->m_udn != nullptr && strcmp(r->m_udn, desc->UDN) == 0) {
                    physicalUnit.reset(copyText(r->m_physicalUnitInfo));
                    server.reset(copyText(r->m_serverInfo));
                    break;
                }
            }
        }
        if (device->setInfo(m_cp, m, infos.get(), desc->iconList, location, host.get(), nullptr,
                            desc->friendlyName, desc->presentationURL, desc->manufacturer,
                            desc->manufacturerURL, desc->modelDescription, desc->modelName, desc->modelNumber,
                            desc->modelURL, desc->serialNumber, desc->UPC, desc->dlnaDocList,
                            desc->dlnaDocCount, desc->dlnaCap, physicalUnit.get(), server.get(),
                            desc->deviceType, desc->UDN, static_cast<long>(info->flags), i) != 0) {
            return deleteAll();
        }
        // There is one extension record per document, so each described device receives the same
        // values.
        if (info->ext != nullptr) {
            device->setQrvInfo(*info->ext);
        }
    }

    // Linking needs its own pass because a slot may refer to a higher index, whose device must
    // exist by then.
    for (int i = 0; i < n; ++i) {
        const UpnpDeviceExt& slot = info->devices[i];
        if (slot.parent >= 0) {
            devices[i]->setParent(devices[slot.parent]);
        }
        int c = slot.childCount;
        // At least one slot is allocated, so a childless device also gets a real array.
        UpnpCpGenericDevice** children = new (std::nothrow) UpnpCpGenericDevice*[c > 0 ? c : 1];
        if (children == nullptr) {
            return deleteAll();
        }
        for (int k = 0; k < c; ++k) {
            children[k] = devices[slot.child[k]];
        }
        if (c == 0) {
            children[0] = nullptr;
        }
        UpnpCpGenericDeviceList* list = new (std::nothrow) UpnpCpGenericDeviceList(c, children, false);
        // The array is still local here and is deleted by hand; the devices in it are not marked
        // as owned yet, so deleteAll covers them.
        if (list == nullptr) {
            delete[] children;
            return deleteAll();
        }
        // The list owns its children from here on, even when its own copy failed.
        devices[i]->setChildren(list);
        // With children 1 and 2 under slot 0, both are marked now, and a later failure deletes
        // device 0 but not these two directly.
        for (int k = 0; k < c; ++k) {
            owned[slot.child[k]] = true;
        }
        if (!list->IsMemoryAllocated()) {
            return deleteAll();
        }
    }
    return devices[index];
}

void UpnpCpDeviceFactory::GetMacAddress(const char* host, char* buffer, unsigned int size) const
{
    if (buffer == nullptr || size == 0) {
        return;
    }
    // Set first, so the early returns below already leave an empty text.
    buffer[0] = '\0';
    upnpCpStateManager* manager = m_cp != nullptr ? m_cp->GetStateManager() : nullptr;
    if (manager == nullptr || host == nullptr) {
        return;
    }
    int count = manager->GetNwIfCount();
    for (int i = 0; i < count; ++i) {
        // The name is a new[] text owned here and freed on each pass; an interface without a name
        // is skipped.
        OwnedText name(manager->GetNwIfName(i));
        if (!name) {
            continue;
        }
        PplStatus rc = PplGetMacAddress(name.get(), host, buffer, size, kMacTimeoutMs, 0);
        if (rc == PPL_STATUS_OK) {
            removeColons(buffer);
            return;
        }
        // Ends the search at this interface: its own address is taken instead, without regard to
        // host, or the text stays empty.
        if (rc == PPL_STATUS_NOT_SUPPORTED) {
            if (PplGetLocalMacAddress(name.get(), buffer, size) == PPL_STATUS_OK) {
                removeColons(buffer);
            } else {
                buffer[0] = '\0';
            }
            return;
        }
        // A timeout ends the search too, so three silent interfaces cost one wait of 500 ms and
        // not 1500 ms.
        if (rc == PPL_STATUS_TIMED_OUT) {
            buffer[0] = '\0';
            return;
        }
        // Other errors move on to the next interface; clearing drops whatever the failed attempt
        // may have written.
        buffer[0] = '\0';
    }
}
