// IPv4 text and port of one connection end, as handed to request handlers and the access
// control.
#include "VaskAddress.h"

#include <arpa/inet.h>
#include <string.h>

#include <new>

#include "PplInet.h"
#include "VaskStatus.h"

// Holds the address text and port of one connection end. The text buffer has a fixed m_TEXT_SIZE,
// so later SetIpAddress calls reuse it until Clear frees it; a null pointer means no text.
// SetIpAddress leaves the port alone, whereas SetFromSockAddr and CopyFrom set both.
VaskAddress::VaskAddress() : m_ipAddress(nullptr), m_port(m_NO_PORT) {}

VaskAddress::~VaskAddress()
{
    delete[] m_ipAddress;
}

int VaskAddress::SetIpAddress(const char* text)
{
    if (text == nullptr) {
        delete[] m_ipAddress;
        m_ipAddress = nullptr;
        return VASK_OK;
    }
    size_t length = strnlen(text, m_TEXT_SIZE);
    if (length >= m_TEXT_SIZE) {
        return VASK_ERR_INVALID;
    }
    if (m_ipAddress == nullptr) {
        m_ipAddress = new (std::nothrow) char[m_TEXT_SIZE];
        if (m_ipAddress == nullptr) {
            return VASK_ERR_NO_MEMORY;
        }
    }
    memcpy(m_ipAddress, text, length);
    m_ipAddress[length] = '\0';
    return VASK_OK;
}

int VaskAddress::SetFromSockAddr(const sockaddr_in& address)
{
    Clear();
    m_ipAddress = new (std::nothrow) char[m_TEXT_SIZE];
    if (m_ipAddress == nullptr) {
        return VASK_ERR_NO_MEMORY;
    }
    if (PplInetNToP(AF_INET, &address.sin_addr, m_ipAddress, m_TEXT_SIZE) != 0) {
        delete[] m_ipAddress;
        m_ipAddress = nullptr;
    }
    m_port = ntohs(address.sin_port);
    return VASK_OK;
}

int VaskAddress::CopyFrom(const VaskAddress& other)
{
    if (&other == this) {
        return VASK_OK;
    }
    int result = SetIpAddress(other.m_ipAddress);
    if (result != VASK_OK) {
        // Dropping the old text and port keeps a failed copy from mixing two ends.
        Clear();
        return result;
    }
    m_port = other.m_port;
    return VASK_OK;
}

void VaskAddress::Clear()
{
    delete[] m_ipAddress;
    m_ipAddress = nullptr;
    m_port = m_NO_PORT;
}
