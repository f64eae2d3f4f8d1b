// The control point's record of one received SSDP message (NOTIFY alive or byebye, or a
// search response), its two datagram parsers, and the process-wide list of the X-AV values
// of devices that answered a search.
#ifndef UPNP_CP_SSDP_INFO_H
#define UPNP_CP_SSDP_INFO_H

#include <netinet/in.h>

#include "VaskAddress.h"
#include "VaskHttpHeader.h"
#include "VaskMutex.h"

// One device that answered a search with an X-AV-Server-Info header. Texts are own copies
// (array-allocated) of at most m_MAX_TEXT_LENGTH characters; the destructor frees them, not
// the next record.
class UpnpDevResponseInfo
{
  public:
    static constexpr size_t m_MAX_TEXT_LENGTH = 256;

    UpnpDevResponseInfo();
    virtual ~UpnpDevResponseInfo();

    char* m_udn;
    char* m_physicalUnitInfo; // X-AV-Physical-Unit-Info value, or null
    char* m_serverInfo;       // X-AV-Server-Info value, or null
    UpnpDevResponseInfo* m_next;

  private:
    UpnpDevResponseInfo(const UpnpDevResponseInfo&) = delete;
    UpnpDevResponseInfo& operator=(const UpnpDevResponseInfo&) = delete;
};

class UpnpCpSsdpInfo
{
  public:
    enum NotificationType {
        NOTIFICATION_ALIVE = 0,
        NOTIFICATION_BYEBYE = 1,
        NOTIFICATION_SEARCH_RESPONSE = 2
    };

    // At most this many records are kept in s_DevRespInfo; a response of a further UDN drops
    // the oldest record (the readers copy what they use under s_mutex).
    static constexpr int m_MAX_DEV_RESPONSE_INFO = 128;

    // Copies the three texts and the address (null leaves a field null); owns headers.
    UpnpCpSsdpInfo(NotificationType type, const char* udn, const char* deviceType, const char* serviceType,
                   const VaskAddress* address, int maxAge, VaskHttpHeader* headers);
    virtual ~UpnpCpSsdpInfo();

    // Every text given to the constructor could be copied.
    bool IsMemoryAllocated() const { return m_memoryAllocated; }

    // Datagram parsers. text is NUL-terminated and written into; sender is the datagram's
    // source. A new record (the caller deletes it) or null; *error (when given) receives 0 or
    // the reason (VASK_ERR_MALFORMED for every failed check, VASK_ERR_NO_MEMORY, ...).
    static UpnpCpSsdpInfo* ParseAdvertisement(char* text, const sockaddr_in& sender, int* error);
    // Also records the device's X-AV values in s_DevRespInfo while bCpSearchDeviceInfo is set.
    static UpnpCpSsdpInfo* ParseSearchResponse(char* text, const sockaddr_in& sender, int* error);
    // A byebye record with copies of the two texts only; null when memory runs out.
    static UpnpCpSsdpInfo* CreateByebye(char* udn, char* deviceType);

    NotificationType GetNotificationType() const { return m_type; }
    const char* GetUDN() const { return m_udn; }
    const char* GetDeviceType() const { return m_deviceType; }
    const char* GetServiceType() const { return m_serviceType; }
    int GetExpireTime() const { return m_maxAge; } // max-age seconds, -1 when none
    const VaskAddress* GetDeviceAddress() const { return m_address; }
    const char* GetHeader(const char* name) const; // ignoring case; null when absent
    const char* GetLocation() const { return GetHeader("Location"); }

    // Cache-control value to max-age: 0 with *maxAge set, or VASK_ERR_MALFORMED.
    static int parseCacheControl(const char* value, int* maxAge);

    // Process-wide: s_mutex guards s_DevRespInfo and bCpSearchDeviceInfo. New records go at the
    // head, one per UDN (compared on the stored first 256 characters).
    static VaskMutex s_mutex;
    static UpnpDevResponseInfo* s_DevRespInfo;
    static bool bCpSearchDeviceInfo;

  private:
    UpnpCpSsdpInfo(const UpnpCpSsdpInfo&) = delete;
    UpnpCpSsdpInfo& operator=(const UpnpCpSsdpInfo&) = delete;

    static UpnpCpSsdpInfo* parse(char* text, const sockaddr_in& sender, bool response, int* error);
    int readUsn(const char* usn);
    static void recordResponse(UpnpCpSsdpInfo* record, bool hasServerInfo, int* error,
                               UpnpCpSsdpInfo** result);

    NotificationType m_type;
    char* m_udn;
    char* m_deviceType;
    char* m_serviceType;
    int m_maxAge;
    VaskAddress* m_address;
    VaskHttpHeader* m_headers;
    bool m_memoryAllocated;
};

#endif
