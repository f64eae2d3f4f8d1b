// GENA control point: address list and the callback port lookup.
#include "UpnpGenaControlPoint.h"

#include <new>

#include "VaskStatus.h"
#include "VaskUtil.h"

namespace
{

bool isCallbackPort(int port)
{
    return port == 80 || (port >= 1024 && port <= 65535);
}

} // namespace

UpnpGenaControlPoint::UpnpGenaControlPoint() : m_started(false), m_addresses(nullptr), m_addressCount(0) {}

UpnpGenaControlPoint::~UpnpGenaControlPoint()
{
    VaskMutexGuard guard(m_stateMutex);
    freeAddressList();
}

void UpnpGenaControlPoint::freeAddressList()
{
    for (uint32_t i = 0; i < m_addressCount; ++i) {
        delete[] m_addresses[i].ipAddress;
    }
    delete[] m_addresses;
    m_addresses = nullptr;
    m_addressCount = 0;
}

int UpnpGenaControlPoint::initializeAddressList(const UpnpAddress* addresses, unsigned int count)
{
    for (unsigned int i = 0; i < count; ++i) {
        if (addresses[i].ipAddress == nullptr || !isCallbackPort(addresses[i].port)) {
            return VASK_ERR_INVALID;
        }
        for (unsigned int j = 0; j < i; ++j) {
            if (VaskUtil::IsAddressEqual(addresses[i].ipAddress, addresses[j].ipAddress)) {
                return VASK_ERR_INVALID;
            }
        }
    }
    Address* list = new (std::nothrow) Address[count];
    if (list == nullptr) {
        return VASK_ERR_NO_MEMORY;
    }
    for (unsigned int i = 0; i < count; ++i) {
        list[i].ipAddress = vaskUtilStrDup(addresses[i].ipAddress);
        list[i].port = (uint32_t)addresses[i].port;
        if (list[i].ipAddress == nullptr) {
            for (unsigned int j = 0; j < i; ++j) {
                delete[] list[j].ipAddress;
            }
            delete[] list;
            return VASK_ERR_NO_MEMORY;
        }
    }
    m_addresses = list;
    m_addressCount = count;
    return VASK_OK;
}

int UpnpGenaControlPoint::Start(const UpnpAddress* addresses, unsigned int count, upnpHttpServer* server)
{
    VaskMutexGuard guard(m_stateMutex);
    if (m_started) {
        return VASK_ERR_STATE;
    }
    if (addresses == nullptr || count == 0) {
        return VASK_ERR_INVALID;
    }
    if (server != nullptr) {
        return VASK_ERR_NOT_SUPPORTED;
    }
    int result = initializeAddressList(addresses, count);
    if (result != VASK_OK) {
        return result;
    }
    m_started = true;
    return VASK_OK;
}

int UpnpGenaControlPoint::Stop()
{
    VaskMutexGuard guard(m_stateMutex);
    if (!m_started) {
        return VASK_ERR_STATE;
    }
    freeAddressList();
    m_started = false;
    return VASK_OK;
}

int UpnpGenaControlPoint::GetPortNumber(sockaddr_in* local)
{
    if (local == nullptr) {
        return -1;
    }
    VaskMutexGuard guard(m_stateMutex);
    for (uint32_t i = 0; i < m_addressCount; ++i) {
        if (VaskUtil::IsAddressEqual(m_addresses[i].ipAddress, local)) {
            return (int)m_addresses[i].port;
        }
    }
    return -1;
}
