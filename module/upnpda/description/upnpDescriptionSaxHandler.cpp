// Element rules of the standard device description: the device tree in slots, required
// content, one-value elements, and the resolution of every URL at the end of the root.
#include "upnpDescriptionSaxHandler.h"

#include <stdio.h>
#include <string.h>

#include <memory>
#include <new>

#include "PplSaxAttr.h"
#include "PplString.h"
#include "UpnpStatus.h"
#include "UpnpURL.h"

namespace
{

using Row = VaskXmlSchemaElement::nodeDesc;
// Short names for the type column of the rows below: containers and text elements.
const VaskXmlSchemaElement::nodeType E = VaskXmlSchemaElement::TYPE_ELEMENT;
const VaskXmlSchemaElement::nodeType T = VaskXmlSchemaElement::TYPE_TEXT;
using H = upnpDescriptionSaxHandler;

// The 36 standard rows. Both device rows carry one id, so every row under "device" is a
// child of both and the tree may nest to any depth.
const Row kStandardRows[H::m_STANDARD_ROWS] = {
    {H::ID_ROOT, 0, "root", E, 1, 1, 3, 0},
    {H::ID_SPEC_VERSION, H::ID_ROOT, "specVersion", E, 1, 1, 2, 0},
    {H::ID_MAJOR, H::ID_SPEC_VERSION, "major", T, 1, 1, 0, 0},
    {H::ID_MINOR, H::ID_SPEC_VERSION, "minor", T, 1, 1, 0, 0},
    {H::ID_URL_BASE, H::ID_ROOT, "URLBase", T, 0, 1, 0, 0},
    {H::ID_DEVICE, H::ID_ROOT, "device", E, 1, 1, 17, 0},
    {H::ID_X_DLNACAP, H::ID_DEVICE, "dlna:X_DLNACAP", T, 0, 1, 0, 0},
    {H::ID_X_DLNADOC, H::ID_DEVICE, "dlna:X_DLNADOC", T, 0, 0, 0, 0},
    {H::ID_UDN, H::ID_DEVICE, "UDN", T, 1, 1, 0, 0},
    {H::ID_DEVICE_TYPE, H::ID_DEVICE, "deviceType", T, 1, 1, 0, 0},
    {H::ID_FRIENDLY_NAME, H::ID_DEVICE, "friendlyName", T, 0, 1, 0, 0},
    {H::ID_MANUFACTURER, H::ID_DEVICE, "manufacturer", T, 1, 1, 0, 0},
    {H::ID_MANUFACTURER_URL, H::ID_DEVICE, "manufacturerURL", T, 0, 1, 0, 0},
    {H::ID_MODEL_DESCRIPTION, H::ID_DEVICE, "modelDescription", T, 0, 1, 0, 0},
    {H::ID_MODEL_NAME, H::ID_DEVICE, "modelName", T, 1, 1, 0, 0},
    {H::ID_MODEL_NUMBER, H::ID_DEVICE, "modelNumber", T, 0, 1, 0, 0},
    {H::ID_MODEL_URL, H::ID_DEVICE, "modelURL", T, 0, 1, 0, 0},
    {H::ID_SERIAL_NUMBER, H::ID_DEVICE, "serialNumber", T, 0, 1, 0, 0},
    {H::ID_UPC, H::ID_DEVICE, "UPC", T, 0, 1, 0, 0},
    {H::ID_ICON_LIST, H::ID_DEVICE, "iconList", E, 0, 1, 1, 0},
    {H::ID_SERVICE_LIST, H::ID_DEVICE, "serviceList", E, 0, 1, 1, 0},
    {H::ID_DEVICE_LIST, H::ID_DEVICE, "deviceList", E, 0, 1, 1, 0},
    {H::ID_PRESENTATION_URL, H::ID_DEVICE, "presentationURL", T, 1, 1, 0, 0},
    {H::ID_ICON, H::ID_ICON_LIST, "icon", E, 0, 0, 5, 0},
    {H::ID_MIMETYPE, H::ID_ICON, "mimetype", T, 1, 1, 0, 0},
    {H::ID_WIDTH, H::ID_ICON, "width", T, 1, 1, 0, 0},
    {H::ID_HEIGHT, H::ID_ICON, "height", T, 1, 1, 0, 0},
    {H::ID_DEPTH, H::ID_ICON, "depth", T, 1, 1, 0, 0},
    {H::ID_URL, H::ID_ICON, "url", T, 1, 1, 0, 0},
    {H::ID_SERVICE, H::ID_SERVICE_LIST, "service", E, 0, 0, 5, 0},
    {H::ID_SERVICE_TYPE, H::ID_SERVICE, "serviceType", T, 1, 1, 0, 0},
    {H::ID_SERVICE_ID, H::ID_SERVICE, "serviceId", T, 1, 1, 0, 0},
    {H::ID_SCPD_URL, H::ID_SERVICE, "SCPDURL", T, 1, 1, 0, 0},
    {H::ID_CONTROL_URL, H::ID_SERVICE, "controlURL", T, 1, 1, 0, 0},
    {H::ID_EVENT_SUB_URL, H::ID_SERVICE, "eventSubURL", T, 1, 1, 0, 0},
    {H::ID_DEVICE, H::ID_DEVICE_LIST, "device", E, 1, 32, 17, 0},
};
// The tree behind the plain handler's Initialize; a derived handler installs one of its own. The
// child count of 17 in both device rows has to equal the number of rows whose parent is ID_DEVICE.
VaskXmlSchemaTree::Shared s_standardTree(kStandardRows, H::m_STANDARD_ROWS);

// Compared as a whole with the namespace values on the root element, so a document declaring
// another device namespace is refused.
const char kDeviceNamespace[] = "urn:schemas-upnp-org:device-1-0";
// First size of the text buffer of the reader; it grows for longer texts.
const unsigned int kTextSize = 256;

// Creates a list with room for one entry, or returns null. The constructor has no return value, so
// a capacity of 0 after asking for 1 is taken as a failed allocation. Inside this template T is
// the type parameter and hides the row constant T.
template <typename T> VaskArrayListT<T>* newList()
{
    VaskArrayListT<T>* list = new (std::nothrow) VaskArrayListT<T>(1);
    if (list != nullptr && list->capacity() == 0) {
        delete list;
        return nullptr;
    }
    return list;
}

} // namespace

// Count and status point at the object's own dummies until SetParam runs, so every method can use
// them without a null test. An index of -1 means that no device is open.
upnpDescriptionSaxHandler::upnpDescriptionSaxHandler()
    : VaskXmlSchema(kTextSize), m_url(nullptr), m_urlBase(nullptr), m_stack(nullptr),
      m_currentDevice(nullptr), m_currentService(nullptr), m_currentIcon(nullptr), m_devices(nullptr),
      m_count(&m_dummyCount), m_status(&m_dummyStatus), m_currentIndex(-1), m_specVersion(false),
      m_major(false), m_minor(false), m_rootDevice(false), m_dummyStatus(0), m_dummyCount(0)
{
}

// The stack is non-empty here when reading stopped inside a device. m_url is borrowed and is left
// alone.
upnpDescriptionSaxHandler::~upnpDescriptionSaxHandler()
{
    // The devices on the stack belong to the slot array.
    while (m_stack != nullptr) {
        popDevice();
    }
    delete[] m_urlBase;
}

// Keeps the pointers, so array, count, url and status must outlive the reading. The array needs
// UPNP_DESC_DEVICE_SLOTS cleared slots: addUrlBase visits all of them and takes a non-null device
// as used, child counts are raised from their present value, and the parent of the root device is
// not written at all.
void upnpDescriptionSaxHandler::SetParam(UpnpDeviceExt* devices, int* count, const char* url, int* status)
{
    m_devices = devices;
    // A caller that does not want one of the results may pass null; the value then goes to the
    // dummy.
    m_count = count != nullptr ? count : &m_dummyCount;
    m_status = status != nullptr ? status : &m_dummyStatus;
    m_url = url;
    *m_count = 0;
    *m_status = 0;
}

int upnpDescriptionSaxHandler::Initialize()
{
    return SetDesc(s_standardTree);
}

// These errors are recorded while reading goes on, so the caller still gets the rest of the tree.
// With any other error both element callbacks do nothing more, which also means that the URL
// resolution at the end of the root is skipped.
bool upnpDescriptionSaxHandler::isParseContinue() const
{
    int status = *m_status;
    return status == 0 || status == UPNP_ERR_DESC_REQUIRED || status == UPNP_ERR_DESC_DUPLICATE ||
           status == UPNP_ERR_DESC_TOO_MANY_DEVICES;
}

// Takes ownership of text in either case. The first value stays, and a later one is freed and
// reported as a duplicate, so an element that may occur once cannot replace what was already read.
void upnpDescriptionSaxHandler::setContent(char* text, char** field)
{
    if (*field == nullptr) {
        *field = text;
        return;
    }
    delete[] text;
    *m_status = UPNP_ERR_DESC_DUPLICATE;
}

// Compares the part of name before its colon with the start of prefix. A name that is null or has
// no colon does not match.
bool upnpDescriptionSaxHandler::isPrefix(const char* name, const char* prefix)
{
    const char* colon = name != nullptr ? strchr(name, ':') : nullptr;
    if (colon == nullptr) {
        return false;
    }
    // Bounding the length by that of prefix keeps the comparison from running past its end: for
    // "dlna:X_DLNACAP" it is 4, the full length of "dlna".
    size_t length = (size_t)(colon - name);
    return length <= strlen(prefix) && strncmp(name, prefix, length) == 0;
}

// Makes the enclosing device current again and frees the stack entry, but not the device. The
// stack must not be empty, and the saved index is not restored here, so leaveDevice reads it
// first.
void upnpDescriptionSaxHandler::popDevice()
{
    StackEntry* top = m_stack;
    m_stack = top->next;
    m_currentDevice = top->device;
    delete top;
}

// Opens a device: saves the enclosing one on the stack, takes the next free slot and links it to
// its parent. The device goes into the slot array while still empty, and LeaveElement fills it in
// as its children end.
void upnpDescriptionSaxHandler::enterDevice()
{
    // Both device rows share one id, so the parent's name is what tells the root device from an
    // embedded one. A second device directly under root makes the document invalid.
    if (getParentName() != nullptr && strcmp(getParentName(), "root") == 0) {
        if (m_rootDevice) {
            *m_status = UPNP_ERR_DESC_INVALID;
            return;
        }
    }
    m_rootDevice = true;
    StackEntry* entry = new (std::nothrow) StackEntry{m_currentIndex, m_currentDevice, m_stack};
    if (entry == nullptr) {
        *m_status = VASK_ERR_NO_MEMORY;
        return;
    }
    m_stack = entry;
    // Cleared before anything below can fail. Without a current device, texts are dropped instead
    // of being written to the enclosing one.
    m_currentDevice = nullptr;
    // A service or icon of the enclosing device takes no texts from this one.
    m_currentService = nullptr;
    m_currentIcon = nullptr;
    if (m_devices == nullptr) {
        return;
    }
    // The device gets no slot and its texts are dropped, but the devices already stored remain and
    // reading continues.
    if (*m_count >= UPNP_DESC_DEVICE_SLOTS) {
        *m_status = UPNP_ERR_DESC_TOO_MANY_DEVICES;
        return;
    }
    UpnpDescDevice* device = new (std::nothrow) UpnpDescDevice();
    if (device == nullptr) {
        *m_status = VASK_ERR_NO_MEMORY;
        return;
    }
    device->dlnaDocList = newList<VaskString>();
    device->iconList = newList<UpnpIcon*>();
    device->serviceList = newList<UpnpDescService*>();
    // No return here: the device still goes into its slot, so that it is released with the array.
    if (device->dlnaDocList == nullptr || device->iconList == nullptr || device->serviceList == nullptr) {
        *m_status = VASK_ERR_NO_MEMORY;
    }
    int32_t index = *m_count;
    m_devices[index].device = device;
    ++*m_count;
    // The entry pushed above holds the index of the enclosing device, -1 for the root device.
    // Example: the root device takes slot 0 and has no parent to link; its first embedded device
    // takes slot 1, finds 0 here, gets parent 0 and becomes child[0] of slot 0.
    int32_t parent = m_stack->index;
    if (parent >= 0) {
        m_devices[index].parent = parent;
        UpnpDeviceExt& slot = m_devices[parent];
        if (slot.childCount < UPNP_DESC_DEVICE_SLOTS) {
            slot.child[slot.childCount++] = index;
        }
    }
    m_currentIndex = index;
    m_currentDevice = device;
}

// Closes the current device: checks its content, then returns to the enclosing one. The check has
// to come first because it looks at m_currentDevice, which the pop replaces.
void upnpDescriptionSaxHandler::leaveDevice()
{
    int status = *m_status;
    // An error already recorded as too many devices, invalid or duplicate is not overwritten by
    // the more general "required" status.
    if (status != UPNP_ERR_DESC_TOO_MANY_DEVICES && status != UPNP_ERR_DESC_INVALID &&
        status != UPNP_ERR_DESC_DUPLICATE && !checkRequiredTag()) {
        *m_status = UPNP_ERR_DESC_REQUIRED;
    }
    // Read before popDevice, which deletes the entry.
    m_currentIndex = m_stack != nullptr ? m_stack->index : -1;
    if (m_stack != nullptr) {
        popDevice();
    } else {
        m_currentDevice = nullptr;
    }
    // Set to null, not restored: a later text in the enclosing device must not reach a service or
    // icon of the device just closed.
    m_currentService = nullptr;
    m_currentIcon = nullptr;
}

// Handles the start of an element: notes that it was present, or creates the object that the texts
// of its children will go into.
int upnpDescriptionSaxHandler::EnterElement(int id, const char*, PplSaxAttrList* attributes)
{
    if (!isParseContinue()) {
        return 0;
    }
    switch (id) {
    // Only presence is noted for these three; they are judged together when the root ends.
    case ID_MAJOR:
        m_major = true;
        break;
    case ID_MINOR:
        m_minor = true;
        break;
    case ID_SPEC_VERSION:
        m_specVersion = true;
        break;
    case ID_ROOT: {
        // Accepts the namespace as the default one or under a prefix, since "xmlns" and "xmlns:x"
        // both start with the five characters compared. Without it the document is invalid, and
        // the elements that follow are ignored.
        bool found = false;
        const int n = attributes != nullptr ? attributes->Length() : 0;
        for (int i = 0; i < n && !found; ++i) {
            PplSaxAttr* attribute = attributes->GetAttribute(i);
            found = attribute != nullptr && strncmp(attribute->GetName(), "xmlns", 5) == 0 &&
                    strcmp(attribute->GetValue(), kDeviceNamespace) == 0;
        }
        if (!found) {
            *m_status = UPNP_ERR_DESC_INVALID;
        }
        break;
    }
    case ID_DEVICE:
        enterDevice();
        break;
    case ID_SERVICE:
        if (m_currentDevice != nullptr && m_currentDevice->serviceList != nullptr) {
            // Added to the list while empty. The list holds the pointer, so the texts that
            // LeaveElement stores later through m_currentService show up in the device's list as
            // well.
            UpnpDescService* service = new (std::nothrow) UpnpDescService();
            ++m_currentDevice->serviceCount;
            if (service == nullptr || !m_currentDevice->serviceList->add(service)) {
                delete service;
                *m_status = VASK_ERR_NO_MEMORY;
                break;
            }
            m_currentService = service;
        }
        break;
    case ID_ICON:
        if (m_currentDevice != nullptr && m_currentDevice->iconList != nullptr) {
            UpnpIcon* icon = new (std::nothrow) UpnpIcon();
            if (icon == nullptr || !m_currentDevice->iconList->add(icon)) {
                delete icon;
                *m_status = VASK_ERR_NO_MEMORY;
                break;
            }
            // Marks the three sizes as not given, which lets checkRequiredTag tell a missing
            // element from a size of 0.
            icon->width = icon->height = icon->depth = UPNP_DESC_ICON_UNSET;
            m_currentIcon = icon;
        }
        break;
    default:
        break;
    }
    return 0;
}

// Handles the end of an element. Texts go to the current device, icon or service, while the ends
// of containers trigger the checks that need all their children.
int upnpDescriptionSaxHandler::LeaveElement(int id, const char* name, const char* text)
{
    // Text rows hand over their new[] buffer; it is released unless a field takes it.
    std::unique_ptr<char[]> owned(const_cast<char*>(text));
    if (!isParseContinue()) {
        return 0;
    }
    UpnpDescDevice* device = m_currentDevice;
    switch (id) {
    // Only stored at this point. URLs are resolved when the root ends, so it makes no difference
    // whether URLBase comes before or after the device.
    case ID_URL_BASE:
        setContent(owned.release(), &m_urlBase);
        return 0;
    case ID_MAJOR:
        // Exactly "1": Device Architecture 2 and an untrimmed " 1 " are refused, as the
        // devices in the field expect.
        if (owned == nullptr || strcmp(owned.get(), "1") != 0) {
            *m_status = UPNP_ERR_DESC_INVALID;
        }
        return 0;
    case ID_ROOT:
        // When several of these conditions hold, the last one decides: a document without version
        // elements and without a device ends as invalid, not as required content missing.
        if (!m_specVersion || !m_major || !m_minor) {
            *m_status = UPNP_ERR_DESC_REQUIRED;
        }
        if (m_devices != nullptr && *m_count == 0) {
            *m_status = UPNP_ERR_DESC_INVALID;
        }
        // By now all devices and a possible URLBase have been read. Documents with a tolerated
        // error get here too, so their URLs are resolved as well.
        if (addUrlBase() != 0) {
            *m_status = VASK_ERR_NO_MEMORY;
        }
        return 0;
    case ID_DEVICE:
        if (device != nullptr) {
            leaveDevice();
        }
        return 0;
    case ID_ICON_LIST:
        // A missing iconList is allowed, but one that is present without an icon makes the
        // document invalid and stops the reading.
        if (device != nullptr && (device->iconList == nullptr || device->iconList->isEmpty())) {
            *m_status = UPNP_ERR_DESC_INVALID;
        }
        return 0;
    default:
        break;
    }
    if (owned == nullptr) {
        return 0; // other containers
    }
    if (device != nullptr) {
        // As long as this stays null, the element has no text field in the device or its icon, and
        // the service fields further down are tried.
        char** field = nullptr;
        switch (id) {
        case ID_UDN:
            field = &device->UDN;
            break;
        case ID_DEVICE_TYPE:
            field = &device->deviceType;
            break;
        case ID_FRIENDLY_NAME:
            field = &device->friendlyName;
            break;
        case ID_PRESENTATION_URL:
            field = &device->presentationURL;
            break;
        case ID_MANUFACTURER:
            field = &device->manufacturer;
            break;
        case ID_MANUFACTURER_URL:
            field = &device->manufacturerURL;
            break;
        case ID_MODEL_DESCRIPTION:
            field = &device->modelDescription;
            break;
        case ID_MODEL_NAME:
            field = &device->modelName;
            break;
        case ID_MODEL_NUMBER:
            field = &device->modelNumber;
            break;
        case ID_MODEL_URL:
            field = &device->modelURL;
            break;
        case ID_SERIAL_NUMBER:
            field = &device->serialNumber;
            break;
        case ID_UPC:
            field = &device->UPC;
            break;
        case ID_X_DLNACAP:
            if (isPrefix(name, "dlna")) {
                field = &device->dlnaCap;
            }
            break;
        case ID_MIMETYPE:
            if (m_currentIcon != nullptr) {
                field = &m_currentIcon->mimeType;
            }
            break;
        case ID_URL:
            if (m_currentIcon != nullptr) {
                field = &m_currentIcon->url;
            }
            break;
        case ID_WIDTH:
        case ID_HEIGHT:
        case ID_DEPTH:
            if (m_currentIcon != nullptr) {
                // Sizes are numbers, so they do not pass through setContent: a repeated element
                // overwrites the earlier value without a duplicate status, and the text is freed
                // on return.
                int32_t value = 0;
                (void)PplStrToInt32(owned.get(), &value); // the leading number; 0 when out of range
                // A document could contain the very number that stands for "not given". It is
                // stored as -1, so the size still counts as present.
                if (value == UPNP_DESC_ICON_UNSET) {
                    value = -1;
                }
                (id == ID_WIDTH    ? m_currentIcon->width
                 : id == ID_HEIGHT ? m_currentIcon->height
                                   : m_currentIcon->depth) = value;
            }
            return 0;
        // This element may occur any number of times, so each text goes into a list and a
        // repetition is no duplicate.
        case ID_X_DLNADOC:
            if (isPrefix(name, "dlna") && device->dlnaDocList != nullptr) {
                if (!device->dlnaDocList->add(VaskString(owned.get())) ||
                    device->dlnaDocList->get(0).IsNull()) {
                    *m_status = VASK_ERR_NO_MEMORY;
                    return 0;
                }
                // Points into the first string of the list and is not a copy, so it must not be
                // freed separately. It is fetched again after every add, and so does not rely on
                // the list leaving its strings in place when it grows.
                device->dlnaDoc = device->dlnaDocList->get(0).CStr();
                ++device->dlnaDocCount;
            }
            return 0;
        default:
            break;
        }
        if (field != nullptr) {
            setContent(owned.release(), field);
            return 0;
        }
    }
    // Reached for texts that matched no field above, which includes all five service elements.
    // They go to the service opened last in this device.
    if (m_currentService != nullptr) {
        char** field = nullptr;
        switch (id) {
        case ID_SERVICE_TYPE:
            field = &m_currentService->serviceType;
            break;
        case ID_SERVICE_ID:
            field = &m_currentService->serviceId;
            break;
        case ID_SCPD_URL:
            field = &m_currentService->SCPDURL;
            break;
        case ID_CONTROL_URL:
            field = &m_currentService->controlURL;
            break;
        case ID_EVENT_SUB_URL:
            field = &m_currentService->eventSubURL;
            break;
        default:
            break;
        }
        if (field != nullptr) {
            setContent(owned.release(), field);
        }
    }
    return 0;
}

// Tests for presence only: a field counts as given once it is not null, whatever its text.
// leaveDevice turns false into the "required" status, after which reading still continues.
bool upnpDescriptionSaxHandler::checkRequiredTag()
{
    UpnpDescDevice* device = m_currentDevice;
    if (device == nullptr || device->UDN == nullptr || device->deviceType == nullptr) {
        return false;
    }
    // The early "true" exits are what the devices in the field have been accepted with.
    if (device->friendlyName == nullptr) {
        return true;
    }
    if (device->manufacturer == nullptr || device->modelName == nullptr) {
        return false;
    }
    const int icons = device->iconList != nullptr ? device->iconList->size() : 0;
    for (int i = 0; i < icons; ++i) {
        UpnpIcon* icon = nullptr;
        if (!device->iconList->get(i, &icon)) {
            return false;
        }
        if (icon == nullptr) {
            continue;
        }
        // An incomplete icon ends the check with success, so the services are not examined.
        // Example: a device whose icon has no depth passes even if a service lacks its controlURL;
        // with a complete icon the same device fails in the loop below.
        if (icon->mimeType == nullptr || icon->url == nullptr || icon->width == UPNP_DESC_ICON_UNSET ||
            icon->height == UPNP_DESC_ICON_UNSET || icon->depth == UPNP_DESC_ICON_UNSET) {
            return true;
        }
    }
    const int services = device->serviceList != nullptr ? device->serviceList->size() : 0;
    for (int i = 0; i < services; ++i) {
        UpnpDescService* service = nullptr;
        if (!device->serviceList->get(i, &service)) {
            return false;
        }
        if (service == nullptr) {
            continue;
        }
        // For services all five texts are required, and one missing text fails the whole device.
        if (service->serviceType == nullptr || service->serviceId == nullptr || service->SCPDURL == nullptr ||
            service->controlURL == nullptr || service->eventSubURL == nullptr) {
            return false;
        }
    }
    return true;
}

// One URL field resolved into "http://host:port/path", the port always written so that a
// later comparison of hosts and ports is exact. A reference that does not resolve keeps its
// text; only a memory failure is an error (2002).
int upnpDescriptionSaxHandler::addUrlBase(char** field)
{
    if (*field == nullptr) {
        return 0;
    }
    // An empty URLBase element counts as absent, and the address the document was fetched from is
    // used instead.
    const char* base = m_urlBase != nullptr && m_urlBase[0] != '\0' ? m_urlBase : m_url;
    char* host = nullptr;
    char* path = nullptr;
    int port = 80;
    if (UpnpResolveRelativeURL(*field, base, &host, &path, &port) != 0) {
        return 0;
    }
    // The resolver's two buffers get owners at once, so every return below frees them.
    std::unique_ptr<char[]> hostText(host);
    std::unique_ptr<char[]> pathText(path);
    // The first call only measures. Host "tv", port 80 and path "/d.xml" give 7 + 2 + 1 + 2 + 6 =
    // 18 characters, so 19 bytes are allocated, the last one for the terminating zero.
    int length = snprintf(nullptr, 0, "http://%s:%d%s", host, port, path);
    if (length < 0) {
        return 0;
    }
    char* url = new (std::nothrow) char[(size_t)length + 1];
    if (url == nullptr) {
        return VASK_ERR_NO_MEMORY;
    }
    snprintf(url, (size_t)length + 1, "http://%s:%d%s", host, port, path);
    // The old text is released only after the new one is complete; a failed allocation above
    // leaves the field as it was.
    delete[] * field;
    *field = url;
    return 0;
}

// Resolves the URLs of one device: icons, the three of each service, then its own three. It stops
// at the first memory failure, so some fields may be resolved while the rest keep their original
// text. Embedded devices are not followed, since each has a slot of its own.
int upnpDescriptionSaxHandler::addUrlBase(UpnpDescDevice* device)
{
    const int icons = device->iconList != nullptr ? device->iconList->size() : 0;
    for (int i = 0; i < icons; ++i) {
        UpnpIcon* icon = device->iconList->get(i);
        if (icon != nullptr && addUrlBase(&icon->url) != 0) {
            return VASK_ERR_NO_MEMORY;
        }
    }
    const int services = device->serviceList != nullptr ? device->serviceList->size() : 0;
    for (int i = 0; i < services; ++i) {
        UpnpDescService* service = device->serviceList->get(i);
        if (service != nullptr &&
            (addUrlBase(&service->SCPDURL) != 0 || addUrlBase(&service->controlURL) != 0 ||
             addUrlBase(&service->eventSubURL) != 0)) {
            return VASK_ERR_NO_MEMORY;
        }
    }
    if (addUrlBase(&device->manufacturerURL) != 0 || addUrlBase(&device->modelURL) != 0 ||
        addUrlBase(&device->presentationURL) != 0) {
        return VASK_ERR_NO_MEMORY;
    }
    return 0;
}

// Entry point, called once the root has ended. Without a slot array nothing was stored, so there
// is nothing to resolve.
int upnpDescriptionSaxHandler::addUrlBase()
{
    if (m_devices == nullptr) {
        return 0;
    }
    // Goes through the whole array and not just the first *m_count slots; an unused slot is
    // recognised by its null device.
    for (int i = 0; i < UPNP_DESC_DEVICE_SLOTS; ++i) {
        if (m_devices[i].device != nullptr && addUrlBase(m_devices[i].device) != 0) {
            return VASK_ERR_NO_MEMORY;
        }
    }
    return 0;
}
