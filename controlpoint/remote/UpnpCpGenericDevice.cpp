// UpnpCpGenericDevice: the fields of one remote device, its text form and the tree
// destruction.
#include "UpnpCpGenericDevice.h"

#include <ctype.h>
#include <memory>
#include <new>
#include <string.h>

#include "PplString.h"
#include "UpnpCpGenericDeviceList.h"
#include "UpnpCpService.h"
#include "UpnpCpServiceInfo.h"
#include "UpnpGenericCP.h"
#include "UpnpLog.h"
#include "UpnpStatus.h"
#include "UpnpURL.h"
#include "VaskStatus.h"
#include "upnpCpDiscovery.h"
#include "upnpCpSerializer.h"
#include "upnpCpSsdp.h"

namespace
{
// The shortest icon in the text form: two one-character flags and three 11-character numbers.
const size_t kMinIconForm = 2 * upnpCpSerializer::WIDTH_BOOL + 3 * upnpCpSerializer::WIDTH_I32;

// Accepts null because an icon list may hold null entries: the text constructor stores one when an
// icon could not be allocated.
void freeIcon(UpnpIcon* icon)
{
    if (icon != nullptr) {
        delete[] icon->mimeType;
        delete[] icon->url;
        delete icon;
    }
}

// Frees the icons together with their list, so the list must be the sole owner of its icons. A
// null list is allowed, since a device without icons has none.
void freeIcons(VaskArrayListT<UpnpIcon*>* icons)
{
    if (icons == nullptr) {
        return;
    }
    for (int i = 0; i < icons->size(); ++i) {
        freeIcon(icons->get(i));
    }
    delete icons;
}

// Works like freeIcons: both texts of an entry are new[] copies made by setQrvInfo, and null
// entries are skipped.
void freeKoplCodes(VaskArrayListT<X_KOPLCode*>* codes)
{
    if (codes == nullptr) {
        return;
    }
    for (int i = 0; i < codes->size(); ++i) {
        X_KOPLCode* code = codes->get(i);
        if (code != nullptr) {
            delete[] code->code;
            delete[] code->command;
            delete code;
        }
    }
    delete codes;
}

// A copy of source into *target (created with capacity 1 when source exists); *count gets
// the number copied. 0, 2000 (an entry could not be read), 2002.
int copyStringList(const VaskArrayListT<VaskString>* source, VaskArrayListT<VaskString>** target,
                   int32_t* count)
{
    *count = 0;
    // A null source leaves *target as it was, so a caller that replaces a list must free and null
    // its field first, as setQrvInfo does.
    if (source == nullptr) {
        return 0;
    }
    *target = new (std::nothrow) VaskArrayListT<VaskString>(1);
    if (*target == nullptr) {
        return VASK_ERR_NO_MEMORY;
    }
    for (int i = 0; i < source->size(); ++i) {
        VaskString value;
        // A failure leaves the partly filled list in *target, where freeFields later releases it.
        // If the third of five entries cannot be read, the list and *count both stand at 2.
        if (!source->get(i, &value)) {
            return VASK_ERR_FAILURE;
        }
        if (!(*target)->add(value)) {
            return VASK_ERR_NO_MEMORY;
        }
        *count = (*target)->size();
    }
    return 0;
}

// The host of an absolute "http://" URL differs from host (ASCII case ignored).
bool namesOtherHost(const char* url, const char* host)
{
    // A relative URL names no host of its own and therefore counts as being on the same host.
    if (url == nullptr || strncmp(url, "http://", 7) != 0) {
        return false;
    }
    char* urlHost = nullptr;
    char* path = nullptr;
    int port = 0;
    // An absolute URL that cannot be parsed is reported as another host, so setInfo leaves that
    // icon out.
    if (UpnpParseURL(url, &urlHost, &path, &port) != 0) {
        return true;
    }
    // With no host to compare against, an absolute URL counts as foreign. UpnpParseURL hands out
    // urlHost and path as new[] buffers, so both are freed here.
    bool other = host == nullptr || PplStrCaseCmp(urlHost, host) != 0;
    delete[] urlHost;
    delete[] path;
    return other;
}
} // namespace

// Starts with null pointers and zero counts so that the destructor can run at any stage of
// filling. m_initialised turns true only at the end of setInfo or of the text constructor.
UpnpCpGenericDevice::UpnpCpGenericDevice()
    : m_initialised(false), m_location(nullptr), m_host(nullptr), m_macAddress(nullptr),
      m_friendlyName(nullptr), m_presentationURL(nullptr), m_manufacturer(nullptr),
      m_modelDescription(nullptr), m_modelName(nullptr), m_modelNumber(nullptr), m_deviceType(nullptr),
      m_UDN(nullptr), m_manufacturerURL(nullptr), m_modelURL(nullptr), m_serialNumber(nullptr),
      m_UPC(nullptr), m_dlnaDoc(nullptr), m_dlnaDocList(nullptr), m_dlnaDocCount(0), m_dlnaCap(nullptr),
      m_xAvPhysicalUnitInfo(nullptr), m_xAvServerInfo(nullptr), m_protocolVersion(nullptr),
      m_mediaTypeCode(nullptr), m_deviceCapabilities(nullptr), m_musicFunctionCode(nullptr),
      m_photoFunctionCode(nullptr), m_videoFunctionCode(nullptr), m_standardCDSCount(0),
      m_standardCDSList(nullptr), m_standardDMRCount(0), m_standardDMRList(nullptr), m_videoRoot(nullptr),
      m_musicRoot(nullptr), m_photoRoot(nullptr), m_aggregationFlags(nullptr), m_koplVersion(nullptr),
      m_categoryCount(0), m_categoryInfoList(nullptr), m_blasterPortList(nullptr), m_maxBGMCount(nullptr),
      m_koplCodeList(nullptr), m_koplCodeCount(0), m_videoAutoSyncContainer(nullptr), m_wakeupOnLAN(nullptr),
      m_videoLiveTunerContainer(nullptr), m_trovelVersion(nullptr), m_trovelModeCount(0),
      m_trovelModeList(nullptr), m_icons(nullptr), m_violation(0), m_parent(nullptr), m_children(nullptr),
      m_serviceCount(0), m_services(nullptr), m_slotIndex(0), m_daemonPath(VaskString::NONE),
      m_iconsFromText(false), m_iconsRead(0)
{
}

// Reads the values in exactly the order writeForm writes them; the two must change together.
// Delegating to the default constructor first means that an early return leaves an object that can
// be destroyed, with IsInitialized false. Services, children and the remaining description texts
// are not in the form and stay empty.
UpnpCpGenericDevice::UpnpCpGenericDevice(const char* text, unsigned int len) : UpnpCpGenericDevice()
{
    if (text == nullptr) {
        return;
    }
    VaskString form;
    form.append(text, len);
    upnpCpSerializer in(form);
    // Read as 64 bits because writeForm writes it so; the width of long differs between platforms.
    int64_t violation = 0;
    int slot = 0;
    bool iconsPresent = false;
    if (in.Restore(violation) != 0 || in.Restore(slot) != 0 || in.Restore(iconsPresent) != 0) {
        return;
    }
    m_violation = static_cast<long>(violation);
    m_slotIndex = slot;
    if (iconsPresent) {
        int count = 0;
        if (in.Restore(count) != 0) {
            return;
        }
        // The form is outside input: a count that the text left cannot hold is refused.
        if (count < 0 || static_cast<size_t>(count) > in.Remaining() / kMinIconForm) {
            // With 35 characters as the shortest icon and 100 characters left, 100 / 35 gives 2,
            // so a count of 3 ends the read before the list is allocated.
            return;
        }
        // Set before the allocation, so that IsMemoryAllocated reports false if the list itself
        // cannot be created.
        m_iconsFromText = true;
        // A count of 0 still creates a list: the form distinguishes an empty icon list from no
        // list, and writeForm would write the same flag again.
        m_icons = new (std::nothrow) VaskArrayListT<UpnpIcon*>(count > 0 ? count : 1);
        if (m_icons == nullptr) {
            return;
        }
        for (int i = 0; i < count; ++i) {
            bool mimePresent = false;
            bool urlPresent = false;
            VaskString mime(VaskString::NONE);
            VaskString url(VaskString::NONE);
            int width = 0;
            int height = 0;
            int depth = 0;
            // Each text is read only if its presence flag is true. Skipping a flag, or reading a
            // text that was not written, would shift all the values that follow.
            if (in.Restore(mimePresent) != 0 || (mimePresent && in.Restore(mime) != 0) ||
                in.Restore(width) != 0 || in.Restore(height) != 0 || in.Restore(depth) != 0 ||
                in.Restore(urlPresent) != 0 || (urlPresent && in.Restore(url) != 0)) {
                return;
            }
            UpnpIcon* icon = new (std::nothrow) UpnpIcon{nullptr, width, height, depth, nullptr};
            if (icon != nullptr) {
                icon->mimeType = safeCreateString(mime.CStr(), ICON_MIME_MAX);
                icon->url = safeCreateString(url.CStr(), ICON_URL_MAX);
                // The presence flag tells a failed copy from a text that was absent. A half-copied
                // icon is dropped whole and becomes a null entry.
                if ((mimePresent && icon->mimeType == nullptr) || (urlPresent && icon->url == nullptr)) {
                    freeIcon(icon);
                    icon = nullptr;
                }
            }
            // A failed allocation stays a null entry, which IsMemoryAllocated reports.
            if (!m_icons->add(icon)) {
                freeIcon(icon);
                return;
            }
            // Counts the entries added to the list, null ones included.
            ++m_iconsRead;
        }
    }
    // The six texts are read completely before any is stored, so a failure among them leaves all
    // six fields null.
    VaskString texts[6];
    for (VaskString& value : texts) {
        if (in.Restore(value) != 0) {
            return;
        }
    }
    // The array index is the position in the form: location, host, MAC address, friendly name,
    // device type, UDN. Values longer than the field's limit are cut here.
    m_location = safeCreateString(texts[0].CStr(), LOCATION_MAX);
    m_host = safeCreateString(texts[1].CStr(), HOST_MAX);
    m_macAddress = safeCreateString(texts[2].CStr(), MAC_MAX);
    m_friendlyName = safeCreateString(texts[3].CStr(), FRIENDLY_NAME_MAX);
    m_deviceType = safeCreateString(texts[4].CStr(), DEVICE_TYPE_MAX);
    m_UDN = safeCreateString(texts[5].CStr(), UDN_MAX);
    m_initialised = true;
}

// Releases what the device holds apart from its links to parent and children, which the destructor
// handles. Pointers are nulled after deletion, so a second call finds nothing left to free.
void UpnpCpGenericDevice::freeFields()
{
    char** texts[] = {&m_location,
                      &m_host,
                      &m_macAddress,
                      &m_friendlyName,
                      &m_presentationURL,
                      &m_manufacturer,
                      &m_modelDescription,
                      &m_modelName,
                      &m_modelNumber,
                      &m_deviceType,
                      &m_UDN,
                      &m_manufacturerURL,
                      &m_modelURL,
                      &m_serialNumber,
                      &m_UPC,
                      &m_dlnaCap,
                      &m_xAvPhysicalUnitInfo,
                      &m_xAvServerInfo,
                      &m_protocolVersion,
                      &m_mediaTypeCode,
                      &m_deviceCapabilities,
                      &m_musicFunctionCode,
                      &m_photoFunctionCode,
                      &m_videoFunctionCode,
                      &m_videoRoot,
                      &m_musicRoot,
                      &m_photoRoot,
                      &m_aggregationFlags,
                      &m_koplVersion,
                      &m_maxBGMCount,
                      &m_videoAutoSyncContainer,
                      &m_wakeupOnLAN,
                      &m_videoLiveTunerContainer,
                      &m_trovelVersion};
    for (char** text : texts) {
        delete[] * text;
        *text = nullptr;
    }
    // Only nulled, not deleted: it points to text belonging to m_dlnaDocList, which is deleted
    // just below.
    m_dlnaDoc = nullptr;
    VaskArrayListT<VaskString>** lists[] = {&m_dlnaDocList,      &m_standardCDSList, &m_standardDMRList,
                                            &m_categoryInfoList, &m_blasterPortList, &m_trovelModeList};
    for (VaskArrayListT<VaskString>** list : lists) {
        delete *list;
        *list = nullptr;
    }
    freeKoplCodes(m_koplCodeList);
    m_koplCodeList = nullptr;
    freeIcons(m_icons);
    m_icons = nullptr;
    // m_serviceCount counts the slots really filled, which can be fewer than the array has room
    // for while setInfo is running.
    for (int i = 0; i < m_serviceCount; ++i) {
        delete m_services[i];
    }
    delete[] m_services;
    m_services = nullptr;
    m_serviceCount = 0;
}

// Deletes downwards, then sideways and upwards. Take a root R with children A and B, where A has a
// child C. Deleting A frees A's fields, deletes C, then deletes B through R's list while sparing
// A, and finally deletes R. Links are cut before each step so that no destructor comes back to a
// device already being destroyed.
UpnpCpGenericDevice::~UpnpCpGenericDevice()
{
    freeFields();
    if (m_children != nullptr) {
        for (int i = 0; i < m_children->GetCount(); ++i) {
            UpnpCpGenericDevice* child = m_children->GetElement(i);
            if (child != nullptr) {
                // A child that still had its parent link would run the upward part of this
                // destructor and delete this device again.
                child->m_parent = nullptr;
            }
        }
        delete m_children;
        m_children = nullptr;
    }
    if (m_parent != nullptr) {
        UpnpCpGenericDevice* parent = m_parent;
        m_parent = nullptr;
        // This device is itself in the parent's list and already being destroyed, so the list must
        // delete the siblings but not it.
        UpnpCpGenericDeviceList::DestroyExcludingDevice(parent->m_children, this);
        // The list is gone now; without the null the parent's destructor would walk it and delete
        // it a second time.
        parent->m_children = nullptr;
        // The parent's destructor repeats the same steps one level up, until a device without a
        // parent is reached.
        delete parent;
    }
}

// The limit excludes the terminator: "abcdef" with max 4 becomes "abcd" in a 5-byte buffer. The
// text must be NUL-terminated, since its full length is measured before the cut. Null means either
// a null input or a failed allocation, so callers that need to know compare with the source
// pointer.
char* UpnpCpGenericDevice::safeCreateString(const char* text, unsigned long max)
{
    if (text == nullptr) {
        return nullptr;
    }
    size_t length = strlen(text);
    size_t kept = length > max ? max : length;
    char* copy = new (std::nothrow) char[kept + 1];
    if (copy != nullptr) {
        memcpy(copy, text, kept);
        copy[kept] = '\0';
    }
    return copy;
}

// Judges only the icons read by the text constructor; a device filled by setInfo answers true,
// because there failures are returned as codes. A form that broke off before its icon list also
// gives true, and IsInitialized tells that case apart.
bool UpnpCpGenericDevice::IsMemoryAllocated() const
{
    if (!m_iconsFromText) {
        return true;
    }
    if (m_icons == nullptr) {
        return false;
    }
    for (int i = 0; i < m_icons->size(); ++i) {
        if (m_icons->get(i) == nullptr) {
            return false;
        }
    }
    return true;
}

// Codes are bits that accumulate: 1 followed by 4 gives 5, and nothing here clears a bit once set.
void UpnpCpGenericDevice::addViolationCode(long code)
{
    if (code != 0) {
        m_violation |= code;
    }
}

// Ownership of info passes in with the call. It is deleted directly only if no service object
// exists to hold it; after construction, deleting the service is enough. Overrides must keep this
// rule, because setInfo does not touch an info again once it has been passed here.
UpnpCpService* UpnpCpGenericDevice::createService(UpnpGenericCP* cp, UpnpCpServiceInfo* info)
{
    UpnpCpService* service = new (std::nothrow) UpnpCpService(cp, info);
    if (service == nullptr) {
        delete info;
        return nullptr;
    }
    if (!service->IsMemoryAllocated()) {
        delete service;
        return nullptr;
    }
    return service;
}

// Fills the device in steps: violation bits, services, icons, texts, DLNA documents, slot. Icons
// and documents are deep copies, so the caller keeps its lists, while the infos are consumed. A
// failure in the services is rolled back completely; a later one leaves the parts already set for
// the destructor and returns before m_initialised is set.
int UpnpCpGenericDevice::setInfo(UpnpGenericCP* cp, int serviceCount, UpnpCpServiceInfo** infos,
                                 VaskArrayListT<UpnpIcon*>* icons, const char* location, const char* host,
                                 const char* mac, const char* friendlyName, const char* presentationURL,
                                 const char* manufacturer, const char* manufacturerURL,
                                 const char* modelDescription, const char* modelName, const char* modelNumber,
                                 const char* modelURL, const char* serialNumber, const char* upc,
                                 const VaskArrayListT<VaskString>* dlnaDocs, int dlnaDocCount,
                                 const char* dlnaCap, const char* xAvPhysicalUnitInfo,
                                 const char* xAvServerInfo, const char* deviceType, const char* udn,
                                 long violation, int slotIndex)
{
    if (cp != nullptr) {
        // Kept for IsAvailable, which needs the path long after this call and has no access to cp.
        m_daemonPath = cp->GetDaemonPath();
    }
    addViolationCode(violation);
    if (serviceCount > 0) {
        m_services = new (std::nothrow) UpnpCpService*[serviceCount];
        if (m_services == nullptr) {
            // No service was made yet, so all the infos are still unclaimed and must be deleted
            // here.
            for (int i = 0; i < serviceCount; ++i) {
                delete infos[i];
            }
            return VASK_ERR_NO_MEMORY;
        }
        for (int i = 0; i < serviceCount; ++i) {
            UpnpCpService* service = createService(cp, infos[i]);
            if (service == nullptr) {
                // createService has already taken infos[i], so the clean-up starts one further. If
                // the third of four fails (i = 2), infos[3] is deleted here and services 0 and 1
                // in the next loop.
                for (int j = i + 1; j < serviceCount; ++j) {
                    delete infos[j];
                }
                for (int j = 0; j < m_serviceCount; ++j) {
                    delete m_services[j];
                }
                delete[] m_services;
                m_services = nullptr;
                m_serviceCount = 0;
                return VASK_ERR_NO_MEMORY;
            }
            // The count rises only once the slot is filled, so clean-up code does not reach an
            // uninitialised pointer.
            m_services[m_serviceCount++] = service;
        }
    }
    if (icons != nullptr) {
        m_icons = new (std::nothrow) VaskArrayListT<UpnpIcon*>(icons->size() > 0 ? icons->size() : 1);
        if (m_icons == nullptr) {
            return VASK_ERR_NO_MEMORY;
        }
        for (int i = 0; i < icons->size(); ++i) {
            UpnpIcon* source = nullptr;
            // One unreadable or null entry fails the whole call; the icons copied so far remain in
            // m_icons.
            if (!icons->get(i, &source) || source == nullptr) {
                return VASK_ERR_FAILURE;
            }
            // Icons must come from the description's own host.
            if (namesOtherHost(source->url, host)) {
                UPNP_LOG(UPNP_LOG_WARN, "icon %s left out: not on the description's host", source->url);
                // Because icons can be left out, m_icons may be shorter than the caller's list and
                // positions in the two need not match.
                continue;
            }
            UpnpIcon* icon =
                new (std::nothrow) UpnpIcon{nullptr, source->width, source->height, source->depth, nullptr};
            if (icon == nullptr) {
                return VASK_ERR_NO_MEMORY;
            }
            icon->mimeType = safeCreateString(source->mimeType, ICON_MIME_MAX);
            icon->url = safeCreateString(source->url, ICON_URL_MAX);
            // A null copy is an error only if the source had a text. An icon that could not be
            // added belongs to no list and has to be freed here.
            if ((source->mimeType != nullptr && icon->mimeType == nullptr) ||
                (source->url != nullptr && icon->url == nullptr) || !m_icons->add(icon)) {
                freeIcon(icon);
                return VASK_ERR_NO_MEMORY;
            }
        }
    }
    struct Text {
        char** field;
        const char* value;
        unsigned long max;
    };
    const Text texts[] = {
        {&m_location, location, LOCATION_MAX},
        {&m_host, host, HOST_MAX},
        {&m_macAddress, mac, MAC_MAX},
        {&m_friendlyName, friendlyName, FRIENDLY_NAME_MAX},
        {&m_presentationURL, presentationURL, URL_MAX},
        {&m_manufacturer, manufacturer, MANUFACTURER_MAX},
        {&m_modelDescription, modelDescription, MODEL_DESCRIPTION_MAX},
        {&m_modelName, modelName, MODEL_NAME_MAX},
        {&m_modelNumber, modelNumber, MODEL_NUMBER_MAX},
        {&m_deviceType, deviceType, DEVICE_TYPE_MAX},
        {&m_UDN, udn, UDN_MAX},
        {&m_manufacturerURL, manufacturerURL, URL_MAX},
        {&m_modelURL, modelURL, URL_MAX},
        {&m_serialNumber, serialNumber, SERIAL_NUMBER_MAX},
        {&m_UPC, upc, UPC_MAX},
        {&m_dlnaCap, dlnaCap, DLNA_CAP_MAX},
        {&m_xAvPhysicalUnitInfo, xAvPhysicalUnitInfo, XAV_PHYSICAL_UNIT_MAX},
        {&m_xAvServerInfo, xAvServerInfo, XAV_SERVER_MAX},
    };
    // The old text is deleted before the new one is copied, so a passed value must not point into
    // the field it replaces. A null value clears the field and is not an error.
    for (const Text& text : texts) {
        delete[] * text.field;
        *text.field = safeCreateString(text.value, text.max);
        if (text.value != nullptr && *text.field == nullptr) {
            return VASK_ERR_NO_MEMORY;
        }
    }
    if (dlnaDocs != nullptr) {
        int32_t copied = 0;
        int rc = copyStringList(dlnaDocs, &m_dlnaDocList, &copied);
        // On success the caller's number is stored rather than the list size; after a failure it
        // is the number really copied.
        m_dlnaDocCount = rc == 0 ? dlnaDocCount : copied;
        if (rc != 0) {
            return rc;
        }
        // The caller's number alone does not prove that the list has an entry, so the size is
        // checked too before entry 0 is read.
        if (m_dlnaDocCount >= 1 && m_dlnaDocList->size() >= 1) {
            m_dlnaDoc = m_dlnaDocList->get(0).CStr();
        }
    }
    m_slotIndex = slotIndex;
    // The hook for derived classes runs after all the fields are stored, so an override can
    // examine them, and before the device counts as initialised.
    checkViolation();
    m_initialised = true;
    return 0;
}

// Deep-copies the extension values, so info stays the caller's. Each field is freed before it is
// replaced, which lets the call be repeated. It stops at the first failure: fields already handled
// hold new values and later ones keep their old ones. m_initialised is not affected.
int UpnpCpGenericDevice::setQrvInfo(const QrvDDExtInfo& info)
{
    struct Text {
        char** field;
        const char* value;
        unsigned long max;
    };
    const Text texts[] = {
        {&m_protocolVersion, info.protocolVersion, EXT_TEXT_MAX},
        {&m_mediaTypeCode, info.mediaTypeCode, 10},
        {&m_deviceCapabilities, info.deviceCapabilities, 8},
        {&m_musicFunctionCode, info.musicFunctionCode, 8},
        {&m_photoFunctionCode, info.photoFunctionCode, 8},
        {&m_videoFunctionCode, info.videoFunctionCode, 8},
        {&m_videoRoot, info.videoRoot, EXT_CONTAINER_MAX},
        {&m_musicRoot, info.musicRoot, EXT_CONTAINER_MAX},
        {&m_photoRoot, info.photoRoot, EXT_CONTAINER_MAX},
        {&m_aggregationFlags, info.aggregationFlags, EXT_TEXT_MAX},
        {&m_koplVersion, info.koplVersion, EXT_TEXT_MAX},
        {&m_maxBGMCount, info.maxBGMCount, EXT_TEXT_MAX},
        {&m_videoAutoSyncContainer, info.videoAutoSyncContainer, EXT_CONTAINER_MAX},
        {&m_wakeupOnLAN, info.wakeupOnLAN, 1},
        {&m_videoLiveTunerContainer, info.videoLiveTunerContainer, EXT_CONTAINER_MAX},
        {&m_trovelVersion, info.trovelVersion, EXT_TEXT_MAX},
    };
    for (const Text& text : texts) {
        delete[] * text.field;
        *text.field = safeCreateString(text.value, text.max);
        // Tells a failed copy from a value that info does not have.
        if (text.value != nullptr && *text.field == nullptr) {
            return VASK_ERR_NO_MEMORY;
        }
    }
    struct List {
        VaskArrayListT<VaskString>** field;
        int32_t* count;
        const VaskArrayListT<VaskString>* value;
    };
    // The device has no count field for the port list, but copyStringList needs somewhere to write
    // one.
    int32_t blasterCount = 0;
    const List lists[] = {
        {&m_standardCDSList, &m_standardCDSCount, info.standardCDSList},
        {&m_standardDMRList, &m_standardDMRCount, info.standardDMRList},
        {&m_categoryInfoList, &m_categoryCount, info.categoryInfoList},
        {&m_blasterPortList, &blasterCount, info.blasterPortList},
        {&m_trovelModeList, &m_trovelModeCount, info.trovelModeList},
    };
    for (const List& list : lists) {
        // copyStringList neither frees the old list nor touches the field when the source is null,
        // so without these two lines old entries would leak or survive.
        delete *list.field;
        *list.field = nullptr;
        int rc = copyStringList(list.value, list.field, list.count);
        if (rc != 0) {
            return rc;
        }
    }
    freeKoplCodes(m_koplCodeList);
    m_koplCodeList = nullptr;
    m_koplCodeCount = 0;
    if (info.koplCodeList != nullptr) {
        m_koplCodeList = new (std::nothrow) VaskArrayListT<X_KOPLCode*>(1);
        if (m_koplCodeList == nullptr) {
            return VASK_ERR_NO_MEMORY;
        }
        for (int i = 0; i < info.koplCodeList->size(); ++i) {
            X_KOPLCode* source = nullptr;
            if (!info.koplCodeList->get(i, &source) || source == nullptr) {
                return VASK_ERR_FAILURE;
            }
            X_KOPLCode* code = new (std::nothrow) X_KOPLCode{safeCreateString(source->code, EXT_TEXT_MAX),
                                                             safeCreateString(source->command, EXT_TEXT_MAX)};
            // A code that was not added is not reachable through the list, so it is released here
            // with both its texts.
            if (code == nullptr || !m_koplCodeList->add(code)) {
                if (code != nullptr) {
                    delete[] code->code;
                    delete[] code->command;
                    delete code;
                }
                return VASK_ERR_NO_MEMORY;
            }
            // Updated after each entry, so the count matches the list even if a later entry fails.
            m_koplCodeCount = m_koplCodeList->size();
        }
    }
    return 0;
}

// Stores the list only. The children's upward links are set separately through setParent, and the
// destructor needs both directions to take down the whole tree.
int UpnpCpGenericDevice::setChildren(UpnpCpGenericDeviceList* children)
{
    m_children = children;
    return 0;
}

// Null detaches the device, which the list does before deleting a child so that the child's
// destructor does not go up the tree.
void UpnpCpGenericDevice::setParent(UpnpCpGenericDevice* parent)
{
    m_parent = parent;
}

// The order of the writes is the format that the text constructor reads: violation, slot, icon
// flag, icons, then six texts. The form is left unassigned if an icon is missing or the serializer
// ran out of memory.
int UpnpCpGenericDevice::writeForm(VaskString& form) const
{
    upnpCpSerializer out;
    out << static_cast<int64_t>(m_violation) << static_cast<int>(m_slotIndex) << (m_icons != nullptr);
    if (m_icons != nullptr) {
        out << static_cast<int>(m_icons->size());
        for (int i = 0; i < m_icons->size(); ++i) {
            UpnpIcon* icon = nullptr;
            // A null entry, as left by a failed allocation in the text constructor, cannot be
            // expressed in the form.
            if (!m_icons->get(i, &icon) || icon == nullptr) {
                return VASK_ERR_FAILURE;
            }
            // The flag tells the reader whether a text follows, so a null type is kept apart from
            // an empty one.
            out << (icon->mimeType != nullptr);
            if (icon->mimeType != nullptr) {
                out << static_cast<const char*>(icon->mimeType);
            }
            out << static_cast<int>(icon->width) << static_cast<int>(icon->height)
                << static_cast<int>(icon->depth) << (icon->url != nullptr);
            if (icon->url != nullptr) {
                out << static_cast<const char*>(icon->url);
            }
        }
    }
    out << static_cast<const char*>(m_location) << static_cast<const char*>(m_host)
        << static_cast<const char*>(m_macAddress) << static_cast<const char*>(m_friendlyName)
        << static_cast<const char*>(m_deviceType) << static_cast<const char*>(m_UDN);
    if (out.IsNull()) {
        return VASK_ERR_NO_MEMORY;
    }
    // The assignment copies the text and can fail by itself, hence the second null check.
    form = out.CStr();
    return form.IsNull() ? VASK_ERR_NO_MEMORY : 0;
}

// Both results are reset before the work starts, so a failure leaves null and 0. With a form of
// 500 characters and maxLen 200, the caller gets 200 characters in a 201-byte buffer, *len is 200
// and the result is UPNP_ERR_TRUNCATED; the buffer must be released with delete[] in that case
// too.
int UpnpCpGenericDevice::Serialize(unsigned int maxLen, char** text, unsigned int* len) const
{
    if (text == nullptr || len == nullptr) {
        return VASK_ERR_INVALID;
    }
    *text = nullptr;
    *len = 0;
    VaskString form;
    int rc = writeForm(form);
    if (rc != 0) {
        return rc;
    }
    size_t length = form.Length();
    size_t kept = length > maxLen ? maxLen : length;
    // The cut copy is terminated as well: max + 1 characters are allocated.
    char* copy = new (std::nothrow) char[kept + 1];
    if (copy == nullptr) {
        return VASK_ERR_NO_MEMORY;
    }
    memcpy(copy, form.CStr(), kept);
    copy[kept] = '\0';
    *text = copy;
    *len = static_cast<unsigned int>(kept);
    return length > maxLen ? UPNP_ERR_TRUNCATED : 0;
}

UpnpCpService* UpnpCpGenericDevice::GetService(int index) const
{
    return index >= 0 && index < m_serviceCount ? m_services[index] : nullptr;
}

// Returns the first match in list order, not the one with the highest version.
UpnpCpService* UpnpCpGenericDevice::GetService(const char* typePrefix, int version) const
{
    for (int i = 0; i < m_serviceCount; ++i) {
        const char* type = m_services[i]->GetServiceType();
        if (type != nullptr && IsServiceCompatible(type, typePrefix, version)) {
            return m_services[i];
        }
    }
    return nullptr;
}

// The version is a minimum. For the type "urn:schemas-upnp-org:service:AVTransport:2" and the
// prefix up to "AVTransport", version 1 or 2 matches and 3 does not.
bool UpnpCpGenericDevice::IsServiceCompatible(const char* serviceType, const char* typePrefix, int version)
{
    if (serviceType == nullptr || typePrefix == nullptr) {
        return false;
    }
    size_t prefixLength = strlen(typePrefix);
    // The colon test keeps a prefix from matching a longer name that merely begins with it. Equal
    // prefixes guarantee that this index is at most the terminator.
    if (strncmp(serviceType, typePrefix, prefixLength) != 0 || serviceType[prefixLength] != ':') {
        return false;
    }
    // The unsigned cast is needed because isdigit is undefined for negative char values. If the
    // type ends after the colon, this reads the terminator, which is no digit.
    unsigned char digit = static_cast<unsigned char>(serviceType[prefixLength + 1]);
    return isdigit(digit) && digit - '0' >= version;
}

bool UpnpCpGenericDevice::IsCompatible(const char* deviceType) const
{
    return m_deviceType != nullptr && deviceType != nullptr &&
           upnpCpDiscovery::IsDeviceTypeCompatible(m_deviceType, deviceType);
}

// Asks discovery anew on each call, looking the device up by UDN, so the answer can change while
// the device object stays the same.
bool UpnpCpGenericDevice::IsAvailable() const
{
    if (m_UDN == nullptr) {
        return false;
    }
    upnpCpSsdp view(m_daemonPath.CStr());
    return view.IsAvailable(m_UDN);
}

// Identity is the UDN alone, compared with case. A device without a UDN equals nothing, not even
// itself.
bool UpnpCpGenericDevice::IsEqual(const UpnpCpGenericDevice* other) const
{
    return other != nullptr && m_UDN != nullptr && other->m_UDN != nullptr &&
           strcmp(m_UDN, other->m_UDN) == 0;
}

int UpnpCpGenericDevice::Update() const
{
    return UPNP_ERR_INVALID;
}

int UpnpCpGenericDevice::GetChildCount() const
{
    return m_children != nullptr ? m_children->GetCount() : 0;
}

UpnpCpGenericDevice* UpnpCpGenericDevice::GetChild(int index) const
{
    return m_children != nullptr ? m_children->GetElement(index) : nullptr;
}

// The old address is deleted before mac is copied, so mac must not point to the stored address of
// this device or of a child.
void UpnpCpGenericDevice::SetMacAddress(const char* mac)
{
    delete[] m_macAddress;
    m_macAddress = safeCreateString(mac, MAC_MAX);
    for (int i = 0; i < GetChildCount(); ++i) {
        UpnpCpGenericDevice* child = GetChild(i);
        if (child != nullptr) {
            // The child's field is written directly instead of calling SetMacAddress on it, so the
            // change stops at the direct children.
            delete[] child->m_macAddress;
            child->m_macAddress = safeCreateString(mac, MAC_MAX);
        }
    }
}
