// Parsers of NOTIFY messages and search responses for the control point, and the list of
// X-AV values of devices that answered a search.
#include "UpnpCpSsdpInfo.h"

#include <arpa/inet.h>
#include <string.h>

#include <memory>
#include <new>

#include "PplInet.h"
#include "UpnpStatus.h"
#include "VaskHttpRequest.h"
#include "VaskHttpResponse.h"
#include "VaskURL.h"
#include "upnpSsdpBase.h"

// Held by recordResponse from the search for a known UDN until the new record is linked, so two
// threads cannot both add the same device.
VaskMutex UpnpCpSsdpInfo::s_mutex;
UpnpDevResponseInfo* UpnpCpSsdpInfo::s_DevRespInfo = nullptr;
bool UpnpCpSsdpInfo::bCpSearchDeviceInfo = false;

namespace
{

// An own copy of length characters (array-allocated), or null.
char* copyText(const char* text, size_t length)
{
    char* copy = new (std::nothrow) char[length + 1];
    if (copy != nullptr) {
        memcpy(copy, text, length);
        copy[length] = '\0';
    }
    return copy;
}

char* copyText(const char* text)
{
    return text != nullptr ? copyText(text, strlen(text)) : nullptr;
}

// A copy cut to the list's limit; null for a null text.
char* copyCut(const char* text, bool* failed)
{
    // Null is returned both for a missing text and for a failed copy; the flag tells them apart,
    // so an absent header does not count as an error.
    if (text == nullptr) {
        return nullptr;
    }
    size_t length = strnlen(text, UpnpDevResponseInfo::m_MAX_TEXT_LENGTH);
    char* copy = copyText(text, length);
    if (copy == nullptr) {
        *failed = true;
    }
    return copy;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

const char* skipBlanks(const char* p)
{
    while (isBlank(*p)) {
        ++p;
    }
    return p;
}

// The head lines after the start line: each cut at its CR LF, the empty line ends the head.
int parseFields(char* cursor, VaskHttpHeader& head)
{
    for (;;) {
        // Works in place: the CR is overwritten with a NUL and the cursor moves past the LF. In
        // "EXT:\r\nST: x\r\n\r\n" the third pass sees an empty line and ends the head. Text that
        // runs out before that line is malformed.
        char* end = strstr(cursor, "\r\n");
        if (end == nullptr) {
            return VASK_ERR_MALFORMED;
        }
        *end = '\0';
        int rc = head.ParseHeader(cursor, end - cursor);
        if (rc == VASK_ERR_END_OF_HEADER) {
            return VASK_OK;
        }
        // The header parser's different complaints about a line become one code; other failures,
        // such as lack of memory, are passed on unchanged.
        if (rc == VASK_ERR_INVALID || rc == VASK_ERR_BAD_HEADER_LINE || rc == VASK_ERR_MALFORMED) {
            return VASK_ERR_MALFORMED;
        }
        if (rc != VASK_OK) {
            return rc;
        }
        cursor = end + 2;
    }
}

bool equalsAny(const char* value, const char* a, const char* b)
{
    return value != nullptr && (strcmp(value, a) == 0 || strcmp(value, b) == 0);
}

// The LOCATION host must be the sender's own dotted address; host names are never taken.
bool locationIsValid(const char* location, const sockaddr_in& sender)
{
    int rc = 0;
    std::unique_ptr<VaskURL> url(VaskURL::Parse(location, &rc));
    if (!url || url->GetHost() == nullptr) {
        return false;
    }
    in_addr host;
    // A host that is not a dotted IPv4 address fails the conversion, so no name lookup takes
    // place. Both addresses are then compared in network byte order; the port plays no part.
    if (PplInetPToN(AF_INET, url->GetHost(), &host) != PPL_STATUS_OK) {
        return false;
    }
    return host.s_addr == sender.sin_addr.s_addr;
}

} // namespace

UpnpDevResponseInfo::UpnpDevResponseInfo()
    : m_udn(nullptr), m_physicalUnitInfo(nullptr), m_serverInfo(nullptr), m_next(nullptr)
{
}

// Does not follow m_next, so one record can be removed without taking the rest of the list with
// it.
UpnpDevResponseInfo::~UpnpDevResponseInfo()
{
    delete[] m_udn;
    delete[] m_physicalUnitInfo;
    delete[] m_serverInfo;
}

// The strings and the address are copied, but the headers are taken over and deleted with the
// record. A failed copy only clears m_memoryAllocated, so the creator must test IsMemoryAllocated
// before using the record.
UpnpCpSsdpInfo::UpnpCpSsdpInfo(NotificationType type, const char* udn, const char* deviceType,
                               const char* serviceType, const VaskAddress* address, int maxAge,
                               VaskHttpHeader* headers)
    : m_type(type), m_udn(copyText(udn)), m_deviceType(copyText(deviceType)),
      m_serviceType(copyText(serviceType)), m_maxAge(maxAge), m_address(nullptr), m_headers(headers),
      m_memoryAllocated(true)
{
    // A null copy is a failure only where the source was not null, since absent names are legal.
    if ((udn != nullptr && m_udn == nullptr) || (deviceType != nullptr && m_deviceType == nullptr) ||
        (serviceType != nullptr && m_serviceType == nullptr)) {
        m_memoryAllocated = false;
    }
    if (address != nullptr) {
        m_address = new (std::nothrow) VaskAddress;
        if (m_address == nullptr || m_address->CopyFrom(*address) != VASK_OK) {
            m_memoryAllocated = false;
        }
    }
}

UpnpCpSsdpInfo::~UpnpCpSsdpInfo()
{
    delete[] m_udn;
    delete[] m_deviceType;
    delete[] m_serviceType;
    delete m_address;
    delete m_headers;
}

const char* UpnpCpSsdpInfo::GetHeader(const char* name) const
{
    return m_headers != nullptr && name != nullptr ? m_headers->GetHeader(name) : nullptr;
}

// Builds a byebye record without a received message: it has no address or headers, so GetHeader
// returns null, and its max age is -1. Both arguments are copied and remain the caller's.
UpnpCpSsdpInfo* UpnpCpSsdpInfo::CreateByebye(char* udn, char* deviceType)
{
    UpnpCpSsdpInfo* record = new (std::nothrow)
        UpnpCpSsdpInfo(NOTIFICATION_BYEBYE, udn, deviceType, nullptr, nullptr, -1, nullptr);
    if (record != nullptr && !record->IsMemoryAllocated()) {
        delete record;
        record = nullptr;
    }
    return record;
}

int UpnpCpSsdpInfo::parseCacheControl(const char* value, int* maxAge)
{
    *maxAge = -1;
    if (value == nullptr) {
        return VASK_ERR_MALFORMED;
    }
    const char* p = skipBlanks(value);
    if (*p == '\0') {
        return VASK_ERR_MALFORMED;
    }
    // Moves from one directive to the next until one begins with "max-age". In "no-cache,
    // max-age=1800" the inner loop stops at the comma, the comma and blank are skipped, and the
    // second test matches. The comparison is case-sensitive. Each round passes at least one
    // character, so the loop ends.
    while (strncmp(p, "max-age", 7) != 0) {
        while (*p != '\0' && *p != '\t' && *p != ',' && *p != ' ') {
            ++p;
        }
        if (*p == '\0') {
            return VASK_ERR_MALFORMED;
        }
        while (*p == ',') {
            ++p;
        }
        p = skipBlanks(p);
        if (*p == '\0') {
            return VASK_ERR_MALFORMED;
        }
    }
    // Blanks are allowed on both sides of the equals sign, so "max-age = 1800" also gives 1800.
    p = skipBlanks(p + 7);
    if (*p != '=') {
        return VASK_ERR_MALFORMED;
    }
    p = skipBlanks(p + 1);
    long long number = 0;
    int digits = 0;
    while (*p >= '0' && *p <= '9') {
        // Ten digits are enough for the largest int and cannot overflow the long long. Leading
        // zeros count: "0000001800" passes, but one more zero makes it malformed.
        if (++digits > 10) {
            return VASK_ERR_MALFORMED;
        }
        number = number * 10 + (*p - '0');
        ++p;
    }
    // The number must end at a separator or at the end of the text, so "1800s" is refused.
    if (*p != ',' && *p != '\0' && *p != '\r' && *p != '\n' && !isBlank(*p)) {
        return VASK_ERR_MALFORMED;
    }
    // Refuses a missing number, as in "max-age=", and values that do not fit an int: 2147483647
    // passes, 2147483648 does not.
    if (digits == 0 || number > 2147483647LL) {
        return VASK_ERR_MALFORMED;
    }
    *maxAge = static_cast<int>(number);
    return VASK_OK;
}

// Splits at the first "::". "uuid:1::urn:x:device:Y:1" gives the UDN "uuid:1" and the device type
// "urn:x:device:Y:1". With "uuid:1::upnp:rootdevice" both types stay null, and without "::" the
// whole text is the UDN. On success m_udn is not null, which recordResponse relies on.
int UpnpCpSsdpInfo::readUsn(const char* usn)
{
    const char* separator = strstr(usn, "::");
    if (separator == nullptr) {
        m_udn = copyText(usn);
        return m_udn != nullptr ? VASK_OK : VASK_ERR_NO_MEMORY;
    }
    m_udn = copyText(usn, static_cast<size_t>(separator - usn));
    if (m_udn == nullptr) {
        return VASK_ERR_NO_MEMORY;
    }
    const char* rest = separator + 2;
    if (strstr(usn, ":device:") != nullptr && (m_deviceType = copyText(rest)) == nullptr) {
        return VASK_ERR_NO_MEMORY;
    }
    if (strstr(usn, ":service:") != nullptr && (m_serviceType = copyText(rest)) == nullptr) {
        return VASK_ERR_NO_MEMORY;
    }
    return VASK_OK;
}

// Shared by both message kinds. It writes NULs into the caller's text, which therefore cannot be
// parsed again. On failure the result is null and the code goes to error, if given.
UpnpCpSsdpInfo* UpnpCpSsdpInfo::parse(char* text, const sockaddr_in& sender, bool response, int* error)
{
    int ignored = 0;
    int& rc = error != nullptr ? *error : ignored;
    // Preset, so that the plain null returns below report a malformed message; other causes
    // overwrite it first.
    rc = VASK_ERR_MALFORMED;
    if (text == nullptr) {
        return nullptr;
    }
    std::unique_ptr<VaskHttpRequest> request;
    std::unique_ptr<VaskHttpResponse> status;
    // A view of whichever object was created, used for the fields common to both kinds. The
    // unique_ptr keeps ownership until the record takes the headers.
    VaskHttpHeader* head = nullptr;
    if (response) {
        status.reset(new (std::nothrow) VaskHttpResponse);
        head = status.get();
    } else {
        request.reset(new (std::nothrow) VaskHttpRequest);
        head = request.get();
    }
    if (head == nullptr || !head->IsMemoryAllocated()) {
        rc = VASK_ERR_NO_MEMORY;
        return nullptr;
    }
    char* lineEnd = strstr(text, "\r\n");
    if (lineEnd == nullptr) {
        return nullptr;
    }
    *lineEnd = '\0';
    int step = response ? status->ParseStatusLine(text, lineEnd - text)
                        : request->ParseRequestLine(text, lineEnd - text);
    if (step != VASK_OK) {
        rc = step;
        return nullptr;
    }
    if ((step = parseFields(lineEnd + 2, *head)) != VASK_OK) {
        rc = step;
        return nullptr;
    }

    NotificationType type = NOTIFICATION_SEARCH_RESPONSE;
    int maxAge = -1;
    if (response) {
        if (status->GetStatusCode() != 200 || head->GetVersion() != VASK_HTTP_VERSION_1_1) {
            return nullptr;
        }
    } else {
        // The method, URI and NTS values are compared exactly, so "notify" or "SSDP:alive" is
        // refused.
        if (request->GetMethod() == nullptr || strcmp(request->GetMethod(), "NOTIFY") != 0 ||
            request->GetURI() == nullptr || strcmp(request->GetURI(), "*") != 0 ||
            head->GetVersion() != VASK_HTTP_VERSION_1_1 ||
            !equalsAny(head->GetHeader("Host"), upnpSsdpBase::m_HOST_VALUE,
                       upnpSsdpBase::m_MULTICAST_GROUP) ||
            head->GetHeader("NT") == nullptr) {
            return nullptr;
        }
        const char* nts = head->GetHeader("NTS");
        if (nts == nullptr) {
            return nullptr;
        }
        if (strcmp(nts, "ssdp:alive") == 0) {
            type = NOTIFICATION_ALIVE;
        } else if (strcmp(nts, "ssdp:byebye") == 0) {
            type = NOTIFICATION_BYEBYE;
        } else {
            return nullptr;
        }
    }
    // A byebye needs no lifetime, location or server, and its max age stays -1.
    if (type != NOTIFICATION_BYEBYE) {
        const char* cacheControl = head->GetHeader("Cache-Control");
        if (cacheControl == nullptr) {
            return nullptr;
        }
        if ((step = parseCacheControl(cacheControl, &maxAge)) != VASK_OK) {
            rc = step;
            return nullptr;
        }
        if (response) {
            const char* ext = head->GetHeader("EXT");
            // EXT must be present but empty: a missing header and one with a value are both
            // refused.
            if (ext == nullptr || *ext != '\0') {
                return nullptr;
            }
        }
        const char* location = head->GetHeader("Location");
        if (location == nullptr || !locationIsValid(location, sender) ||
            head->GetHeader("Server") == nullptr) {
            return nullptr;
        }
        if (response && head->GetHeader("ST") == nullptr) {
            return nullptr;
        }
    }
    const char* usn = head->GetHeader("USN");
    if (usn == nullptr) {
        return nullptr;
    }
    VaskAddress address;
    if (address.SetFromSockAddr(sender) != VASK_OK) {
        rc = VASK_ERR_NO_MEMORY;
        return nullptr;
    }
    // The headers are not handed over yet, so on a failure below they are freed by their own
    // unique_ptr and not by the record as well.
    std::unique_ptr<UpnpCpSsdpInfo> record(
        new (std::nothrow) UpnpCpSsdpInfo(type, nullptr, nullptr, nullptr, &address, maxAge, nullptr));
    if (!record || !record->IsMemoryAllocated()) {
        rc = VASK_ERR_NO_MEMORY;
        return nullptr;
    }
    if ((step = record->readUsn(usn)) != VASK_OK) {
        rc = step;
        return nullptr;
    }
    // Nothing can fail after this point. The parsed head now belongs to the record, so GetHeader
    // can still return fields that were not checked here.
    record->m_headers = response ? static_cast<VaskHttpHeader*>(status.release())
                                 : static_cast<VaskHttpHeader*>(request.release());
    rc = VASK_OK;
    return record.release();
}

UpnpCpSsdpInfo* UpnpCpSsdpInfo::ParseAdvertisement(char* text, const sockaddr_in& sender, int* error)
{
    return parse(text, sender, false, error);
}

UpnpCpSsdpInfo* UpnpCpSsdpInfo::ParseSearchResponse(char* text, const sockaddr_in& sender, int* error)
{
    // Noted before the parser cuts the text; case-sensitive, anywhere in the datagram.
    bool hasServerInfo = text != nullptr && strstr(text, "X-AV-Server-Info") != nullptr;
    UpnpCpSsdpInfo* record = parse(text, sender, true, error);
    if (record == nullptr) {
        return nullptr;
    }
    UpnpCpSsdpInfo* result = record;
    // May delete the record and set result to null when the list entry cannot be allocated, so
    // only result is used afterwards.
    recordResponse(record, hasServerInfo, error, &result);
    return result;
}

void UpnpCpSsdpInfo::recordResponse(UpnpCpSsdpInfo* record, bool hasServerInfo, int* error,
                                    UpnpCpSsdpInfo** result)
{
    VaskMutexGuard guard(s_mutex);
    int count = 0;
    UpnpDevResponseInfo* beforeOldest = nullptr; // the record before the last one
    for (UpnpDevResponseInfo* entry = s_DevRespInfo; entry != nullptr; entry = entry->m_next) {
        // Stored UDNs are cut to 256 characters, so only those are compared.
        if (entry->m_udn != nullptr &&
            strncmp(entry->m_udn, record->m_udn, UpnpDevResponseInfo::m_MAX_TEXT_LENGTH) == 0) {
            // A known device keeps the values of its first response; later ones neither refresh it
            // nor move it to the head.
            return;
        }
        // Matches the second-to-last record: B in the list A, B, C. With a single record it stays
        // null.
        if (entry->m_next != nullptr && entry->m_next->m_next == nullptr) {
            beforeOldest = entry;
        }
        ++count;
    }
    // The response is still returned to the caller; it is just not added to the list.
    if (!hasServerInfo || !bCpSearchDeviceInfo) {
        return;
    }
    // The cap keeps spoofed responses with fresh UDNs from growing the list without bound;
    // new records go to the head, so the last one is the oldest.
    if (count >= m_MAX_DEV_RESPONSE_INFO && s_DevRespInfo != nullptr) {
        // Picks the link that points to the oldest record, so that it can be cleared after the
        // deletion: the m_next of the record before it, or the list head when there is only one.
        UpnpDevResponseInfo** last = beforeOldest != nullptr ? &beforeOldest->m_next : &s_DevRespInfo;
        delete *last;
        *last = nullptr;
    }
    bool failed = false;
    std::unique_ptr<UpnpDevResponseInfo> entry(new (std::nothrow) UpnpDevResponseInfo);
    if (entry) {
        // The copies are independent of the response, so the list outlives the record and its
        // headers.
        entry->m_udn = copyCut(record->m_udn, &failed);
        entry->m_physicalUnitInfo = copyCut(record->GetHeader("X-AV-Physical-Unit-Info"), &failed);
        entry->m_serverInfo = copyCut(record->GetHeader("X-AV-Server-Info"), &failed);
    }
    if (!entry || failed) {
        // The caller gets either a result with its list entry complete or nothing. The partly
        // filled entry is freed by its unique_ptr.
        delete record;
        *result = nullptr;
        if (error != nullptr) {
            *error = VASK_ERR_NO_MEMORY;
        }
        return;
    }
    entry->m_next = s_DevRespInfo;
    s_DevRespInfo = entry.release();
}
