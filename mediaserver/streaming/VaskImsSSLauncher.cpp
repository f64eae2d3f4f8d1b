// The address list every streaming-server launcher keeps for its Start.
#include "VaskImsSSLauncher.h"

#include <new>

#include "VaskUtil.h"

// Owns a deep copy of the address list, which lives until the next SetIpAddressList call or the
// destructor. freeList leaves the object empty, so it can run repeatedly.
VaskImsSSLauncher::VaskImsSSLauncher() : m_list(nullptr), m_count(0) {}

VaskImsSSLauncher::~VaskImsSSLauncher()
{
    freeList();
}

void VaskImsSSLauncher::freeList()
{
    for (unsigned int i = 0; i < m_count; ++i) {
        delete[] m_list[i].ipAddress;
        delete[] m_list[i].netmask;
    }
    delete[] m_list;
    m_list = nullptr;
    m_count = 0;
}

const VaskImsNwAddress* VaskImsSSLauncher::SetIpAddressList(const VaskImsNwAddress* list, unsigned int count,
                                                            unsigned int port)
{
    // The old entries go first, so the argument must not be the list returned by an earlier call.
    // A null or empty list just clears the kept one.
    freeList();
    if (list == nullptr || count == 0) {
        return nullptr;
    }
    // The parentheses zero the entries, so freeList can delete those never filled.
    VaskImsNwAddress* copy = new (std::nothrow) VaskImsNwAddress[count]();
    if (copy == nullptr) {
        return nullptr;
    }
    bool ok = true;
    for (unsigned int i = 0; i < count && ok; ++i) {
        copy[i].port = port;
        if (list[i].ipAddress != nullptr &&
            (copy[i].ipAddress = vaskUtilStrDup(list[i].ipAddress)) == nullptr) {
            ok = false;
        }
        if (list[i].netmask != nullptr && (copy[i].netmask = vaskUtilStrDup(list[i].netmask)) == nullptr) {
            ok = false;
        }
    }
    // Stored even when incomplete, because freeList releases only what the members hold.
    m_list = copy;
    m_count = count;
    if (!ok) {
        freeList();
        return nullptr;
    }
    return m_list;
}
