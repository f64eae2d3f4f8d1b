// UpnpGenericCP: the static daemon functions, each a path check and a forward to the
// state manager.
#include "UpnpGenericCP.h"

#include <memory>

#include "UpnpCpStatus.h"
#include "VaskHttpUtil.h"
#include "VaskUtil.h"
#include "upnpCpDaemonPath.h"
#include "upnpCpStateManager.h"

namespace
{
// The running daemon's state manager for a caller's path; null with *rc set otherwise.
upnpCpStateManager* managerFor(const char* path, int* rc)
{
    // The path is checked before GetInstance, so a call for another daemon never reaches the state
    // manager.
    if (!upnpCpDaemonPath::IsEqual(path != nullptr ? path : "daemon")) {
        *rc = UPNP_ERR_NOT_INITIALISED;
        return nullptr;
    }
    // The only failure told apart here is a null instance, which is reported as lack of memory.
    upnpCpStateManager* manager = upnpCpStateManager::GetInstance();
    *rc = manager != nullptr ? 0 : VASK_ERR_NO_MEMORY;
    return manager;
}

// The encoded and built texts are arrays, so they need delete[] where the default deleter would
// use delete.
struct ArrayDelete {
    void operator()(char* p) const { delete[] p; }
};
typedef std::unique_ptr<char, ArrayDelete> OwnedText;
} // namespace

int UpnpGenericCP::AddNwIf(const char* name, const char* path)
{
    int rc = 0;
    upnpCpStateManager* manager = managerFor(path, &rc);
    // The rc from managerFor counts only when there is no manager; otherwise the manager's own
    // result is returned. The other forwarding functions work the same way.
    return manager != nullptr ? manager->AddNwIf(name) : rc;
}

int UpnpGenericCP::RemoveAllNwIf(const char* path)
{
    int rc = 0;
    upnpCpStateManager* manager = managerFor(path, &rc);
    return manager != nullptr ? manager->RemoveAllNwIf() : rc;
}

int UpnpGenericCP::Enable(const char* name, const char* path)
{
    int rc = 0;
    upnpCpStateManager* manager = managerFor(path, &rc);
    return manager != nullptr ? manager->Enable(name) : rc;
}

int UpnpGenericCP::Disable(const char* name, const char* path)
{
    int rc = 0;
    upnpCpStateManager* manager = managerFor(path, &rc);
    return manager != nullptr ? manager->Disable(name) : rc;
}

int UpnpGenericCP::EnableAll(const char* path)
{
    int rc = 0;
    upnpCpStateManager* manager = managerFor(path, &rc);
    return manager != nullptr ? manager->EnableAll() : rc;
}

int UpnpGenericCP::DisableAll(const char* path)
{
    int rc = 0;
    upnpCpStateManager* manager = managerFor(path, &rc);
    return manager != nullptr ? manager->DisableAll() : rc;
}

int UpnpGenericCP::SetXAvPhysicalUnitInfo(const char* pa, const char* pl, const char* path)
{
    char* encoded = nullptr;
    // With a null pl, encoded stays null and the builder receives null in its place.
    if (pl != nullptr) {
        int rc = VaskUtil::Base64EncString(pl, &encoded);
        if (rc != 0) {
            return rc;
        }
    }
    OwnedText plText(encoded);
    char* built = nullptr;
    int rc = VaskHttpUtil::CreateXAvPhysicalUnitInfo(pa, plText.get(), &built);
    // Ownership is taken before rc is tested, so a text handed out is freed on the error path too.
    OwnedText value(built);
    if (rc != 0) {
        return rc;
    }
    // Reuses rc, which is 0 at this point; managerFor overwrites it.
    upnpCpStateManager* manager = managerFor(path, &rc);
    // The text is freed when this function returns, so the pointer is good only for the duration
    // of the call.
    return manager != nullptr ? manager->SetXAvPhysicalUnitInfo(value.get()) : rc;
}

int UpnpGenericCP::SetXAvClientInfo(const char* av, const char* hn, const char* cn, const char* mn,
                                    const char* mv, const char* path)
{
    OwnedText value;
    // One missing value among these four skips the build, and a null value is forwarded below. A
    // null hn does not prevent the build; it goes to the builder as it is.
    if (av != nullptr && cn != nullptr && mn != nullptr && mv != nullptr) {
        char* built = nullptr;
        int rc = VaskHttpUtil::CreateXAvInfo(av, hn, cn, mn, mv, &built);
        // Stored before the check for the same reason as above: an early return must not leak the
        // text.
        value.reset(built);
        if (rc != 0) {
            return rc;
        }
    }
    // A failed build has already returned, so the daemon path is looked at only once the value is
    // ready or deliberately null.
    int rc = 0;
    upnpCpStateManager* manager = managerFor(path, &rc);
    return manager != nullptr ? manager->SetXAvClientInfo(value.get()) : rc;
}
