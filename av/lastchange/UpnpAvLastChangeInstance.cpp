// LastChange instance: the variables of one InstanceID and the element text they write.
// Mute, Volume, VolumeDB and Loudness always name the Master channel: the stored channel
// is kept for readers but never written.
#include "UpnpAvLastChangeInstance.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "UpnpAvStatus.h"
#include "UpnpDaUtil.h"

namespace
{
// Picks the variables written with a channel attribute. The comparison is exact and
// case-sensitive, so "volume" would be written without one.
bool isChannelVariable(const char* name)
{
    return strcmp(name, "Mute") == 0 || strcmp(name, "Volume") == 0 || strcmp(name, "VolumeDB") == 0 ||
           strcmp(name, "Loudness") == 0;
}

// One bounded piece at *pos; 7004 (with the buffer terminated at its last byte) when it
// does not fit whole.
int put(char** pos, unsigned long* left, const char* format, const char* a, const char* b)
{
    // A result equal to *left is also too long, because the terminator needs a byte: 10 characters
    // need *left to be at least 11. On failure *pos and *left do not move.
    int n = snprintf(*pos, *left, format, a, b);
    if (n < 0 || static_cast<unsigned long>(n) >= *left) {
        return UPNP_ERR_TRUNCATED;
    }
    *pos += n;
    *left -= static_cast<unsigned long>(n);
    return UPNP_OK;
}
} // namespace

// The arrays start out null and may each fail to allocate. AddStateVariable refuses work unless
// IsMemoryAllocated() holds, so m_count then stays zero and the destructor never reads a missing
// array.
UpnpAvLastChangeInstance::UpnpAvLastChangeInstance(unsigned int instanceID, unsigned int capacity)
    : m_instanceID(instanceID), m_capacity(capacity), m_count(0),
      m_names(new (std::nothrow) char*[capacity]()), m_values(new (std::nothrow) char*[capacity]()),
      m_channels(new (std::nothrow) char*[capacity]())
{
}

UpnpAvLastChangeInstance::~UpnpAvLastChangeInstance()
{
    for (uint32_t i = 0; i < m_count; ++i) {
        delete[] m_names[i];
        delete[] m_values[i];
        delete[] m_channels[i];
    }
    delete[] m_names;
    delete[] m_values;
    delete[] m_channels;
}

// On success the three strings belong to the instance, which frees them with delete[], so they
// must come from new[]. On 7000 they remain the caller's. Value and channel may be null; the name
// may not be null or empty.
int UpnpAvLastChangeInstance::AddStateVariable(char* name, char* value, char* channel)
{
    if (!IsMemoryAllocated() || m_count >= m_capacity || name == nullptr || name[0] == '\0') {
        return UPNP_ERR_INVALID;
    }
    m_names[m_count] = name;
    m_values[m_count] = value;
    m_channels[m_count] = channel;
    ++m_count;
    return UPNP_OK;
}

int UpnpAvLastChangeInstance::SetValue(unsigned int i, char* value)
{
    if (i >= m_count) {
        return UPNP_ERR_INVALID;
    }
    // The old string is freed first, so value must not be the pointer already stored here.
    delete[] m_values[i];
    m_values[i] = value;
    return UPNP_OK;
}

// Changes only the first variable of that name. The name is just compared and stays with the
// caller; value is taken only when 0 is returned.
int UpnpAvLastChangeInstance::ReplaceValue(char* name, char* value)
{
    for (uint32_t i = 0; name != nullptr && i < m_count; ++i) {
        if (strcmp(m_names[i], name) == 0) {
            return SetValue(i, value);
        }
    }
    return UPNP_ERR_INVALID;
}

const char* UpnpAvLastChangeInstance::GetName(unsigned int i) const
{
    return i < m_count ? m_names[i] : nullptr;
}

const char* UpnpAvLastChangeInstance::GetValue(unsigned int i) const
{
    return i < m_count ? m_values[i] : nullptr;
}

const char* UpnpAvLastChangeInstance::GetChannel(unsigned int i) const
{
    return i < m_count ? m_channels[i] : nullptr;
}

// Writes the start tag, one line per variable and the end tag, stopping at the first piece that
// does not fit. After an error the buffer is still terminated but may hold part of the element, so
// the caller has to go by the code.
int UpnpAvLastChangeInstance::Serialize(char* buf, unsigned long len) const
{
    if (buf == nullptr || len == 0) {
        return UPNP_ERR_TRUNCATED;
    }
    buf[0] = '\0';
    char* pos = buf;
    unsigned long left = len;
    // An unsigned 32-bit number has at most 10 digits, so 16 bytes hold it with its terminator.
    char id[16];
    snprintf(id, sizeof id, "%u", static_cast<unsigned int>(m_instanceID));
    int rc = put(&pos, &left, "  <%s val=\"%s\">\n", "InstanceID", id);
    for (uint32_t i = 0; rc == UPNP_OK && i < m_count; ++i) {
        const char* value = m_values[i] != nullptr ? m_values[i] : "";
        // Leaves ten bytes per character plus the terminator: a value of 5 characters gets 51.
        // XML's longest predefined entity takes six.
        size_t size = strlen(value) * 10 + 1;
        std::unique_ptr<char[]> escaped(new (std::nothrow) char[size]);
        if (escaped == nullptr) {
            return VASK_ERR_NO_MEMORY;
        }
        UpnpDaUtilEscapeXML(escaped.get(), value, size);
        // Both formats take the same two strings, so the choice of channel text needs no further
        // argument, and m_channels is not consulted.
        const char* format = isChannelVariable(m_names[i]) ? "    <%s val=\"%s\" channel=\"Master\"/>\n"
                                                           : "    <%s val=\"%s\"/>\n";
        rc = put(&pos, &left, format, m_names[i], escaped.get());
    }
    if (rc == UPNP_OK) {
        rc = put(&pos, &left, "  </%s>\n%s", "InstanceID", "");
    }
    return rc;
}
