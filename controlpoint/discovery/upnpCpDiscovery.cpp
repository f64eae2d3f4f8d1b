// upnpCpDiscovery: the record's copies, expiry arithmetic, type versions and text form.
#include "upnpCpDiscovery.h"

#include <string.h>

#include "UpnpCpSsdpInfo.h"
#include "UpnpCpStatus.h"
#include "upnpCpSerializer.h"

namespace
{
// Bounded copy into a field of size bytes; null gives the empty text.
void copyField(char* field, size_t size, const char* text)
{
    if (text == nullptr) {
        field[0] = '\0';
        return;
    }
    // The length stops at size - 1 to leave room for the NUL: an 80-character text for the 69-byte
    // UDN field is cut to 68 characters and field[68] ends it.
    size_t n = strnlen(text, size - 1);
    memcpy(field, text, n);
    field[n] = '\0';
}
} // namespace

upnpCpDiscovery::upnpCpDiscovery() : m_status(FREE), m_index(0), m_maxAge(-1)
{
    m_udn[0] = '\0';
    m_deviceType[0] = '\0';
    m_location[0] = '\0';
}

upnpCpDiscovery::~upnpCpDiscovery() {}

// Assigning a fresh record resets the index, the max-age and the clock along with the texts, so
// nothing of the old device stays in the slot.
void upnpCpDiscovery::Clear()
{
    *this = upnpCpDiscovery();
}

int upnpCpDiscovery::SetInfo(const char* udn, const char* deviceType, const char*, const char* location,
                             int maxAge, const char*)
{
    // Both are checked before the first write, so a refused call leaves the record as it was.
    if (udn == nullptr || location == nullptr) {
        return UPNP_ERR_INVALID;
    }
    // The index is not touched here; a reused record keeps its old one unless it was cleared
    // first.
    m_status = NEW;
    copyField(m_location, sizeof(m_location), location);
    copyField(m_udn, sizeof(m_udn), udn);
    copyField(m_deviceType, sizeof(m_deviceType), deviceType);
    SetExpire(maxAge);
    return 0;
}

int upnpCpDiscovery::SetInfo(UpnpCpSsdpInfo* info)
{
    if (info == nullptr) {
        return UPNP_ERR_INVALID;
    }
    return SetInfo(info->GetUDN(), info->GetDeviceType(), info->GetServiceType(), info->GetLocation(),
                   info->GetExpireTime(), info->GetHeader("Server"));
}

void upnpCpDiscovery::SetDeviceType(const char* deviceType)
{
    copyField(m_deviceType, sizeof(m_deviceType), deviceType);
}

void upnpCpDiscovery::SetExpire(int maxAge)
{
    // GetExpire works from this pair, so a new max-age must come with a restarted clock, or time
    // spent under the old one would count against it.
    m_maxAge = maxAge;
    m_clock.Start();
}

int upnpCpDiscovery::GetExpire()
{
    if (m_maxAge < 0) {
        return 0;
    }
    int elapsed = m_clock.GetTime();
    if (elapsed < 0) {
        elapsed = 0; // clock unreadable or set back: no time is counted
    }
    // With max-age 1800, 1750 elapsed seconds leave 50, and 1900 give -100, which is returned as
    // 0.
    int left = m_maxAge - elapsed;
    return left > 0 ? left : 0;
}

bool upnpCpDiscovery::IsEqual(const char* udn) const
{
    // A free record has an empty UDN, so without the status test an empty udn would match every
    // free slot.
    if (m_status == FREE || udn == nullptr) {
        return false;
    }
    return strncmp(m_udn, udn, UDN_SIZE) == 0;
}

bool upnpCpDiscovery::IsDeviceTypeCompatible(const char* type, const char* query)
{
    if (type == nullptr || query == nullptr) {
        return false;
    }
    // The length test keeps length - 2 from wrapping around for a text shorter than two
    // characters.
    size_t length = strlen(type);
    if (length < 3 || type[length - 1] == '0') {
        return false;
    }
    // For type "urn:x:device:Foo:1" the length is 18, so the first 16 characters must agree and
    // query[16] must be the colon. A query ending in ":2" then passes and one ending in ":0"
    // fails. A query that ends early has its NUL at that position and fails before query[length -
    // 1] is read.
    if (strncmp(type, query, length - 2) != 0 || query[length - 2] != ':') {
        return false;
    }
    char version = query[length - 1];
    return version >= '0' && version <= '9' && version >= type[length - 1];
}

void upnpCpDiscovery::Serialize(upnpCpSerializer& out) const
{
    bool used = m_status != FREE;
    out << used;
    // A free slot consists of the flag alone, and Restore likewise reads nothing more after a
    // false flag.
    if (!used) {
        return;
    }
    out << (int)m_status << (int)m_index << m_udn << m_deviceType << m_location << m_maxAge;
}

int upnpCpDiscovery::Restore(upnpCpSerializer& in)
{
    bool used = false;
    int rc = in.Restore(used);
    if (rc != 0) {
        return rc;
    }
    if (!used) {
        Clear();
        return 0;
    }
    upnpCpDiscovery slot;
    int status = FREE;
    int index = 0;
    int maxAge = 0;
    // The order must match Serialize field by field. The chain stops at the first failure with its
    // code in rc, and the values go into a local slot so that the record itself is still
    // untouched.
    if ((rc = in.Restore(status)) != 0 || (rc = in.Restore(index)) != 0 ||
        (rc = in.Restore(slot.m_udn, sizeof(slot.m_udn))) != 0 ||
        (rc = in.Restore(slot.m_deviceType, sizeof(slot.m_deviceType))) != 0 ||
        (rc = in.Restore(slot.m_location, sizeof(slot.m_location))) != 0 || (rc = in.Restore(maxAge)) != 0) {
        return rc;
    }
    // The number is checked before it becomes a deviceStatus. FREE falls to the default, since it
    // contradicts the used flag just read.
    switch (status) {
    case NEW:
    case KNOWN:
    case GONE:
    case BACK:
        slot.m_status = (deviceStatus)status;
        break;
    case CLAIMED:
        // Nobody is fetching it any more; a claimed record would never expire.
        slot.m_status = NEW;
        break;
    default:
        return UPNP_ERR_INVALID;
    }
    if (index < 0) {
        return UPNP_ERR_INVALID;
    }
    slot.m_index = (unsigned int)index;
    // The max-age read from the text only moves the reader past that field; its value is dropped
    // because the time that passed since it was written is not known here.
    slot.m_maxAge = RESTORED_MAX_AGE;
    *this = slot; // the new record's clock is stopped: 0 elapsed until the next alive
    return 0;
}
