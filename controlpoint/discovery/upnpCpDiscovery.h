// One record of the discovery pool: a device that SSDP announced or found, by UDN, with
// its status for the control points, its description URL and its max-age clock. A plain
// value, copied whole by assignment.
#ifndef UPNP_CP_DISCOVERY_H
#define UPNP_CP_DISCOVERY_H

#include "upnpTimer.h"

class UpnpCpSsdpInfo;
class upnpCpSerializer;

class upnpCpDiscovery
{
  public:
    enum deviceStatus {
        NEW = 0,     // announced or found, not yet taken by a control point
        KNOWN = 1,   // a control point fetched its description
        GONE = 2,    // said byebye or expired
        BACK = 3,    // alive again after gone, or alive at a new location
        FREE = 4,    // slot empty
        CLAIMED = 5, // a control point is fetching its description now
    };
    enum {
        UDN_SIZE = 69, // at most 68 characters and a NUL
        DEVICE_TYPE_SIZE = 257,
        LOCATION_SIZE = 1024,
        RESTORED_MAX_AGE = 1800,
    };

    upnpCpDiscovery(); // free, index 0, empty texts, max-age -1, clock stopped
    virtual ~upnpCpDiscovery();
    upnpCpDiscovery(const upnpCpDiscovery& other) = default;
    upnpCpDiscovery& operator=(const upnpCpDiscovery& other) = default; // the clock's state too

    // 7000 when udn or location is null; else status new, the texts copied (cut to their
    // widths; a null device type leaves it empty), the max-age stored and the clock
    // restarted; 0. The service type and server are not kept.
    int SetInfo(const char* udn, const char* deviceType, const char* serviceType, const char* location,
                int maxAge, const char* server);
    int SetInfo(UpnpCpSsdpInfo* info);
    void SetDeviceType(const char* deviceType); // null: empty
    void SetExpire(int maxAge);                 // stores it and restarts the clock
    // Seconds left: max-age minus the elapsed seconds (a clock failure or a clock set back
    // counts as 0 elapsed), 0 when not positive; always 0 for an unset max-age.
    int GetExpire();
    // False for a free record; else the first 69 characters of both UDNs are equal.
    bool IsEqual(const char* udn) const;
    // True when query names type in the same or a later version: type's last character is
    // its version digit (0 is never compatible), and query must be type's text up to the
    // ":" before it, then ":" and a digit at least as large.
    static bool IsDeviceTypeCompatible(const char* type, const char* query);

    // The text form: used flag, then status, index, UDN, device type, location, max-age.
    void Serialize(upnpCpSerializer& out) const;
    // Reads one slot; the record changes only when the whole slot was read. A used slot
    // takes the statuses new, known, gone and back, and claimed as new; any other status or
    // a negative index fails with 7000. The restored record gets max-age 1800 with its clock
    // stopped, so it stays available until an alive at the same location restarts it.
    int Restore(upnpCpSerializer& in);

    void Clear(); // back to a free record
    deviceStatus GetStatus() const { return m_status; }
    void SetStatus(deviceStatus status) { m_status = status; }
    unsigned int GetIndex() const { return m_index; }
    void SetIndex(unsigned int index) { m_index = index; }
    const char* GetUDN() const { return m_udn; }
    const char* GetDeviceType() const { return m_deviceType; }
    const char* GetLocation() const { return m_location; }
    int GetMaxAge() const { return m_maxAge; }

  private:
    deviceStatus m_status;
    unsigned int m_index; // position among the devices of its description document
    char m_udn[UDN_SIZE];
    char m_deviceType[DEVICE_TYPE_SIZE];
    char m_location[LOCATION_SIZE];
    int m_maxAge; // seconds; -1 unset
    upnpTimer m_clock;
};

#endif
