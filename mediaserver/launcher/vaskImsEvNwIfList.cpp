// vaskImsEvNwIfList: the interface-list payload and its bounded copies.
#include "vaskImsEvNwIfList.h"

#include <string.h>

#include <new>

#include "VaskStatus.h"

namespace
{

// A new buffer of size bytes holding at most size - 1 characters of text; null when out of
// memory.
char* newBoundedCopy(const char* text, size_t size)
{
    // The full size is allocated whatever the text's length, so each copy is a fixed-size field.
    // Null text gives an empty string, not null, which leaves null to mean only that memory ran
    // out.
    char* out = new (std::nothrow) char[size];
    if (out == nullptr) {
        return nullptr;
    }
    size_t n = text != nullptr ? strnlen(text, size - 1) : 0;
    if (n > 0) {
        memcpy(out, text, n);
    }
    out[n] = '\0';
    return out;
}

} // namespace

vaskImsEvNwIfList::vaskImsEvNwIfList() : m_count(0), m_records(nullptr), m_udn(nullptr), m_valid(true) {}

vaskImsEvNwIfList::vaskImsEvNwIfList(const vaskImsEvNwIfList& other)
    : m_count(0), m_records(nullptr), m_udn(nullptr), m_valid(false)
{
    // An empty source has nothing to allocate, so the copy just takes over its validity.
    if (other.m_count == 0 || other.m_records == nullptr) {
        m_valid = other.m_valid;
        return;
    }
    // The records start zeroed and the count is set only once the array exists. If a later copy
    // fails, the missing texts stay null and clear() can still walk the records.
    m_records = new (std::nothrow) VaskImsNwAddress[other.m_count]();
    if (m_records == nullptr) {
        return;
    }
    m_count = other.m_count;
    bool complete = other.m_valid;
    for (uint32_t i = 0; i < m_count; ++i) {
        const VaskImsNwAddress& from = other.m_records[i];
        // A null text in the source stays null and does not count as a failure; only a copy that
        // was attempted and failed makes the list invalid.
        if (from.ipAddress != nullptr) {
            m_records[i].ipAddress = newBoundedCopy(from.ipAddress, VASK_IMS_ADDRESS_SIZE);
            complete = complete && m_records[i].ipAddress != nullptr;
        }
        if (from.netmask != nullptr) {
            m_records[i].netmask = newBoundedCopy(from.netmask, VASK_IMS_ADDRESS_SIZE);
            complete = complete && m_records[i].netmask != nullptr;
        }
    }
    if (other.m_udn != nullptr) {
        m_udn = newBoundedCopy(other.m_udn, VASK_IMS_UDN_SIZE);
        complete = complete && m_udn != nullptr;
    }
    m_valid = complete;
}

vaskImsEvNwIfList::~vaskImsEvNwIfList()
{
    clear();
}

// Frees everything and resets the fields, so it can be called repeatedly and on a partly filled
// list. It leaves m_valid alone; the callers decide that.
void vaskImsEvNwIfList::clear()
{
    for (uint32_t i = 0; i < m_count; ++i) {
        delete[] m_records[i].ipAddress;
        delete[] m_records[i].netmask;
    }
    delete[] m_records;
    delete[] m_udn;
    m_records = nullptr;
    m_udn = nullptr;
    m_count = 0;
}

int vaskImsEvNwIfList::SetNwIfInfo(uint32_t count, const VaskNwIfInfo* infos)
{
    clear();
    // Invalid until the last step succeeds, so the error returns below need not set it.
    m_valid = false;
    if (count == 0 || infos == nullptr) {
        m_valid = true;
        return VASK_OK;
    }
    m_records = new (std::nothrow) VaskImsNwAddress[count]();
    if (m_records == nullptr) {
        return VASK_ERR_NO_MEMORY;
    }
    m_count = count;
    for (uint32_t i = 0; i < count; ++i) {
        m_records[i].ipAddress = newBoundedCopy(infos[i].ipAddress, VASK_IMS_ADDRESS_SIZE);
        m_records[i].netmask = newBoundedCopy(infos[i].netmask, VASK_IMS_ADDRESS_SIZE);
        if (m_records[i].ipAddress == nullptr || m_records[i].netmask == nullptr) {
            clear();
            return VASK_ERR_NO_MEMORY;
        }
    }
    m_udn = new (std::nothrow) char[VASK_IMS_UDN_SIZE];
    if (m_udn == nullptr) {
        clear();
        return VASK_ERR_NO_MEMORY;
    }
    // The MAC field is 18 bytes and need not be terminated; read at most its 17 characters.
    const char* mac = infos[0].macAddress;
    // Example: "00:11:22:aa:bb:cc" becomes "001122aabbcc", 12 characters. Without any colon n
    // reaches at most 17, which still leaves room for the terminator in the 18 bytes.
    size_t n = 0;
    for (size_t i = 0; i < sizeof infos[0].macAddress - 1 && mac[i] != '\0'; ++i) {
        if (mac[i] != ':') {
            m_udn[n++] = mac[i];
        }
    }
    m_udn[n] = '\0';
    m_valid = true;
    return VASK_OK;
}
