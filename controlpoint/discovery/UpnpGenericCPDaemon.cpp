// UpnpGenericCPDaemon: creation and removal of the daemon's two singletons under one lock,
// which is also what keeps their unguarded GetInstance calls safe.
#include "UpnpGenericCPDaemon.h"

#include "UpnpCpStatus.h"
#include "VaskLock.h"
#include "upnpCpDaemonPath.h"
#include "upnpCpDiscoveryPool.h"
#include "upnpCpStateManager.h"

UpnpGenericCPDaemon::UpnpGenericCPDaemon() : m_started(false) {}

UpnpGenericCPDaemon::~UpnpGenericCPDaemon()
{
    // A daemon that was never started, or was already stopped, has nothing to remove here.
    if (m_started) {
        Stop();
    }
}

int UpnpGenericCPDaemon::Start(const char* path)
{
    // The lock covers the whole start, so of two concurrent calls the second waits, finds
    // m_started set and returns 0.
    VaskLock lock(&m_lock);
    if (m_started) {
        return 0;
    }
    int rc = upnpCpDaemonPath::Set(path != nullptr ? path : "daemon");
    if (rc == 0 && upnpCpStateManager::GetInstance() != nullptr &&
        upnpCpDiscoveryPool::GetInstance() != nullptr) {
        m_started = true;
        return 0;
    }
    // The chain above ends at its first failure, so the pool may not exist yet; its Destroy then
    // deletes a null pointer, which does nothing.
    upnpCpStateManager::Destroy();
    upnpCpDiscoveryPool::Destroy();
    upnpCpDaemonPath::Set(nullptr);
    return VASK_ERR_NO_MEMORY;
}

int UpnpGenericCPDaemon::Stop()
{
    VaskLock lock(&m_lock);
    if (m_started) {
        // The state manager goes first because that stops SSDP. With the pool removed first, a
        // late message could reach AdvertiseHandler, whose GetInstance would make a new pool.
        upnpCpStateManager::Destroy();
        upnpCpDiscoveryPool::Destroy();
        upnpCpDaemonPath::Set(nullptr);
        m_started = false;
    }
    return 0;
}
