// Description registry of the SSDP device and the reading of its root description.
#include "upnpSsdpDescriptionHandler.h"

#include <string.h>

#include <new>

#include "UpnpStatus.h"

namespace
{

// Reads devices and services out of a root description by plain substring search and keeps them in
// two lists, next to a table of service documents looked up by path. SetDeviceDescription starts
// at the first device element; readDevice adds that device, lets readServices take its service
// list and calls itself for embedded devices. Each reader hands back a cursor behind the text it
// used, and the caller goes on from there. The lists own copies of their texts, while paths and
// documents stay the caller's.
char* copyText(const char* text, size_t length)
{
    char* copy = new (std::nothrow) char[length + 1];
    if (copy != nullptr) {
        memcpy(copy, text, length);
        copy[length] = '\0';
    }
    return copy;
}

// Only stored is terminated; text is a slice of the document. The length test comes first, so
// memcmp stays inside stored.
bool sameText(const char* stored, const char* text, size_t length)
{
    return strlen(stored) == length && memcmp(stored, text, length) == 0;
}

// The text between the first open tag and the first close tag from begin.
bool between(const char* begin, const char* open, const char* close, const char** text, size_t* length,
             const char** end)
{
    // Both tags are looked for from begin, so a close tag that lies before the open tag's end
    // fails. For a UDN element holding uuid:1 the slice has length 6 and *end points behind the
    // close tag. The outputs are set only on success.
    const char* b = strstr(begin, open);
    const char* e = strstr(begin, close);
    size_t openLength = strlen(open);
    if (b == nullptr || e == nullptr || e < b + openLength) {
        return false;
    }
    *text = b + openLength;
    *length = static_cast<size_t>(e - *text);
    *end = e + strlen(close);
    return true;
}

// Splits "type:version" at its last ':'.
bool splitVersion(const char* text, size_t length, size_t* typeLength)
{
    // For "a:b:2", length 5, the scan stops at index 3: the type is "a:b" and the version starts
    // at typeLength + 1. "a:" passes with an empty version.
    for (size_t i = length; i > 0; --i) {
        if (text[i - 1] == ':') {
            *typeLength = i - 1;
            return true;
        }
    }
    return false;
}

const char* earlier(const char* a, const char* b)
{
    if (a == nullptr) {
        return b;
    }
    return b != nullptr && b < a ? b : a;
}

} // namespace

upnpSsdpDescriptionDataList::upnpSsdpDescriptionDataList()
    : m_head{nullptr, nullptr, nullptr, nullptr}, m_count(0)
{
}

upnpSsdpDescriptionDataList::~upnpSsdpDescriptionDataList()
{
    Clear();
}

void upnpSsdpDescriptionDataList::Clear()
{
    Node* node = m_head.m_next;
    while (node != nullptr) {
        Node* next = node->m_next;
        delete[] node->m_udn;
        delete[] node->m_type;
        delete[] node->m_version;
        delete node;
        node = next;
    }
    // The head is a member and is not freed; unlinking it leaves an empty list that Add can fill
    // again.
    m_head.m_next = nullptr;
    m_count = 0;
}

int upnpSsdpDescriptionDataList::Add(const char* udn, size_t udnLength, const char* type, size_t typeLength,
                                     const char* version, size_t versionLength)
{
    if (udnLength > m_MAX_TEXT_LENGTH || typeLength > m_MAX_TEXT_LENGTH ||
        versionLength > m_MAX_TEXT_LENGTH) {
        return VASK_ERR_INVALID;
    }
    // Starting at the head node lets the first append work like the later ones. New nodes go last,
    // so the lists keep document order.
    Node* last = &m_head;
    for (Node* node = m_head.m_next; node != nullptr; node = node->m_next) {
        // The version is not compared: a second entry with the same UDN and type but another
        // version is ignored.
        if (sameText(node->m_udn, udn, udnLength) && sameText(node->m_type, type, typeLength)) {
            return VASK_OK; // the first registration wins
        }
        last = node;
    }
    Node* node = new (std::nothrow)
        Node{copyText(udn, udnLength), copyText(type, typeLength), copyText(version, versionLength), nullptr};
    // A single copy may have failed; delete[] accepts null, so one path frees whatever was made.
    // The node is linked only when complete.
    if (node == nullptr || node->m_udn == nullptr || node->m_type == nullptr || node->m_version == nullptr) {
        if (node != nullptr) {
            delete[] node->m_udn;
            delete[] node->m_type;
            delete[] node->m_version;
            delete node;
        }
        return VASK_ERR_NO_MEMORY;
    }
    last->m_next = node;
    ++m_count;
    return VASK_OK;
}

upnpSsdpDescriptionHandler::upnpSsdpDescriptionHandler()
    : m_rootPath(nullptr), m_rootText(nullptr), m_servicePaths(), m_serviceTexts(), m_serviceCount(0)
{
}

upnpSsdpDescriptionHandler::~upnpSsdpDescriptionHandler() {}

void upnpSsdpDescriptionHandler::clearRoot()
{
    // Only the root goes; records from SetServiceDescription stay.
    m_rootPath = nullptr;
    m_rootText = nullptr;
    m_devices.Clear();
    m_services.Clear();
}

int upnpSsdpDescriptionHandler::readServices(const char* udn, size_t udnLength, const char* from,
                                             const char** after)
{
    const char* listEnd = strstr(from, "</serviceList>");
    if (listEnd == nullptr) {
        return UPNP_ERR_SSDP_BAD_ROOT_DESCRIPTION;
    }
    const char* pos = from + strlen("<serviceList>");
    for (;;) {
        const char* service = strstr(pos, "<service>");
        // A service at or behind listEnd belongs to another list.
        if (service == nullptr || service >= listEnd) {
            break;
        }
        const char* type;
        size_t length;
        size_t typeLength;
        if (!between(service, "<serviceType>", "</serviceType>", &type, &length, &pos) ||
            length > upnpSsdpDescriptionDataList::m_MAX_TEXT_LENGTH ||
            !splitVersion(type, length, &typeLength)) {
            return UPNP_ERR_SSDP_BAD_ROOT_DESCRIPTION;
        }
        int rc =
            m_services.Add(udn, udnLength, type, typeLength, type + typeLength + 1, length - typeLength - 1);
        if (rc != VASK_OK) {
            return rc == VASK_ERR_NO_MEMORY ? rc : UPNP_ERR_SSDP_BAD_ROOT_DESCRIPTION;
        }
        const char* close = strstr(pos, "</service>");
        if (close == nullptr) {
            return UPNP_ERR_SSDP_BAD_ROOT_DESCRIPTION;
        }
        pos = close + strlen("</service>");
        // pos has moved, so the list end is looked up again from there; this keeps listEnd from
        // falling behind pos.
        if ((listEnd = strstr(pos, "</serviceList>")) == nullptr) {
            return UPNP_ERR_SSDP_BAD_ROOT_DESCRIPTION;
        }
    }
    *after = listEnd + strlen("</serviceList>");
    return VASK_OK;
}

int upnpSsdpDescriptionHandler::readDevice(const char* begin, int depth, const char** after)
{
    // The root is depth 0, so 16 passes and 17 is refused, which bounds the recursion.
    if (depth > m_MAX_DEPTH) {
        return UPNP_ERR_SSDP_BAD_ROOT_DESCRIPTION;
    }
    const char* udn;
    size_t udnLength;
    const char* udnEnd;
    const char* type;
    size_t length;
    const char* typeEnd;
    size_t typeLength;
    if (!between(begin, "<UDN>", "</UDN>", &udn, &udnLength, &udnEnd) ||
        udnLength > upnpSsdpDescriptionDataList::m_MAX_TEXT_LENGTH ||
        !between(begin, "<deviceType>", "</deviceType>", &type, &length, &typeEnd) ||
        length > upnpSsdpDescriptionDataList::m_MAX_TEXT_LENGTH || !splitVersion(type, length, &typeLength)) {
        return UPNP_ERR_SSDP_BAD_ROOT_DESCRIPTION;
    }
    int rc = m_devices.Add(udn, udnLength, type, typeLength, type + typeLength + 1, length - typeLength - 1);
    if (rc != VASK_OK) {
        return rc == VASK_ERR_NO_MEMORY ? rc : UPNP_ERR_SSDP_BAD_ROOT_DESCRIPTION;
    }
    // UDN and deviceType may come in either order; reading goes on behind the later one.
    const char* cursor = udnEnd > typeEnd ? udnEnd : typeEnd;

    // A service list belongs to this device only when it comes before the device's own end
    // and before its embedded devices.
    const char* limit = earlier(strstr(cursor, "<deviceList>"), strstr(cursor, "</device>"));
    const char* services = strstr(cursor, "<serviceList>");
    if (services != nullptr && (limit == nullptr || services < limit) &&
        (rc = readServices(udn, udnLength, services, &cursor)) != VASK_OK) {
        return rc;
    }

    // A device list behind this device's close tag belongs to some other device and is left alone.
    const char* devices = strstr(cursor, "<deviceList>");
    const char* close = strstr(cursor, "</device>");
    if (devices != nullptr && (close == nullptr || devices < close)) {
        const char* listEnd = strstr(devices, "</deviceList>");
        if (listEnd == nullptr) {
            return UPNP_ERR_SSDP_BAD_ROOT_DESCRIPTION;
        }
        const char* pos = devices + strlen("<deviceList>");
        for (;;) {
            const char* device = strstr(pos, "<device>");
            if (device == nullptr || device >= listEnd) {
                break;
            }
            if ((rc = readDevice(device, depth + 1, &pos)) != VASK_OK) {
                return rc;
            }
            // readDevice stops before the embedded device's close tag, so it is skipped here.
            const char* end = strstr(pos, "</device>");
            if (end == nullptr) {
                return UPNP_ERR_SSDP_BAD_ROOT_DESCRIPTION;
            }
            pos = end + strlen("</device>");
            // The first end found may be that of a nested list. If A holds a list with B and is
            // followed by C, listEnd is first the end of B's list; looked up again behind A, it is
            // the outer end, and C is still read.
            if ((listEnd = strstr(pos, "</deviceList>")) == nullptr) {
                return UPNP_ERR_SSDP_BAD_ROOT_DESCRIPTION;
            }
        }
        cursor = listEnd + strlen("</deviceList>");
    }
    *after = cursor;
    return VASK_OK;
}

int upnpSsdpDescriptionHandler::SetDeviceDescription(const char* path, const char* text)
{
    // Clearing comes first, so each failure, null arguments included, also drops the previous
    // root.
    clearRoot();
    if (path == nullptr || text == nullptr) {
        return VASK_ERR_INVALID;
    }
    const char* device = strstr(text, "<device>");
    if (device == nullptr) {
        return UPNP_ERR_SSDP_BAD_ROOT_DESCRIPTION;
    }
    const char* after = nullptr;
    int rc = readDevice(device, 0, &after);
    if (rc != VASK_OK) {
        clearRoot();
        return rc;
    }
    // Set only after both lists are built, so a non-null root path means at least one device is
    // listed.
    m_rootPath = path;
    m_rootText = text;
    return VASK_OK;
}

int upnpSsdpDescriptionHandler::SetServiceDescription(const char* path, const char* text)
{
    if (path == nullptr || text == nullptr) {
        return VASK_ERR_INVALID;
    }
    for (unsigned int i = 0; i < m_serviceCount; ++i) {
        if (strcmp(m_servicePaths[i], path) == 0) {
            m_servicePaths[i] = path;
            m_serviceTexts[i] = text;
            return VASK_OK;
        }
    }
    // Tested after the search: with 17 records a known path can still be replaced.
    if (m_serviceCount >= m_MAX_SERVICES) {
        return UPNP_ERR_SSDP_TOO_MANY_SERVICES;
    }
    m_servicePaths[m_serviceCount] = path;
    m_serviceTexts[m_serviceCount] = text;
    ++m_serviceCount;
    return VASK_OK;
}

int upnpSsdpDescriptionHandler::GetDescription(const char* path, const char** text) const
{
    if (path == nullptr || text == nullptr) {
        return VASK_ERR_INVALID;
    }
    // The root is compared first and wins over a service registered under the same path.
    if (m_rootPath != nullptr && strcmp(m_rootPath, path) == 0) {
        *text = m_rootText;
        return VASK_OK;
    }
    for (unsigned int i = 0; i < m_serviceCount; ++i) {
        if (strcmp(m_servicePaths[i], path) == 0) {
            *text = m_serviceTexts[i];
            return VASK_OK;
        }
    }
    return UPNP_ERR_SSDP_NO_DESCRIPTION;
}
