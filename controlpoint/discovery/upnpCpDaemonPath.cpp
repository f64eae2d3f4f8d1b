// upnpCpDaemonPath: the process-wide daemon name. Set runs under the daemon's lock; the
// path lock keeps a concurrent IsEqual from reading a path being replaced.
#include "upnpCpDaemonPath.h"

#include <string.h>

#include <new>

#include "VaskLock.h"
#include "VaskStatus.h"

VaskString* upnpCpDaemonPath::m_pSPPath = nullptr;

namespace
{
VaskLockID* pathLock()
{
    static VaskLockID lock;
    return &lock;
}
} // namespace

int upnpCpDaemonPath::Set(const char* path)
{
    VaskString* copy = nullptr;
    int rc = VASK_OK;
    if (path != nullptr) {
        copy = new (std::nothrow) VaskString(path);
        if (copy == nullptr || copy->IsNull()) {
            delete copy;
            copy = nullptr;
            rc = VASK_ERR_NO_MEMORY;
        }
    }
    VaskLock lock(pathLock());
    delete m_pSPPath;
    m_pSPPath = copy;
    return rc;
}

bool upnpCpDaemonPath::IsEqual(const char* path)
{
    VaskLock lock(pathLock());
    if (m_pSPPath == nullptr) {
        return path == nullptr;
    }
    return path != nullptr && strcmp(m_pSPPath->CStr(), path) == 0;
}
