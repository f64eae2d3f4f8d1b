// Task state-variable table and the LastChange merge into the owning service's variable.
#include "UpnpAvStateVariable.h"

#include <cstring>
#include <memory>
#include <new>

#include "UpnpAVTransport.h"
#include "UpnpAvLastChange.h"
#include "UpnpAvStatus.h"
#include "UpnpAvUtil.h"
#include "UpnpDaUtil.h"
#include "UpnpLog.h"
#include "UpnpRenderingControl.h"
#include "VaskLock.h"

namespace
{

// The merge lock and empty event document of the service of that kind; null when the
// service is not of it.
VaskLockID* mergeLockOf(UpnpService* service, unsigned int kind, const char** empty)
{
    // The kind picks the expected class and the cast checks it, so a service of the other class
    // yields null even though *empty is already set. For an unknown kind *empty stays untouched;
    // use it only after a non-null lock.
    if (kind == UpnpAvLastChange::KIND_AVT) {
        UpnpAVTransport* avt = dynamic_cast<UpnpAVTransport*>(service);
        *empty = UpnpAVTransport::m_EMPTY_EVENT;
        return avt != nullptr ? avt->GetLastChangeLock() : nullptr;
    }
    if (kind == UpnpAvLastChange::KIND_RCS) {
        UpnpRenderingControl* rcs = dynamic_cast<UpnpRenderingControl*>(service);
        *empty = UpnpRenderingControl::m_EMPTY_EVENT;
        return rcs != nullptr ? rcs->GetLastChangeLock() : nullptr;
    }
    return nullptr;
}

UpnpAvLastChangeInstance* findInstance(const UpnpAvLastChange& doc, unsigned int instanceID)
{
    // The result still belongs to the document and must not be used after it is gone.
    for (unsigned int i = 0; i < doc.GetCount(); i++) {
        UpnpAvLastChangeInstance* instance = doc.GetLastChangeInstance(i);
        if (instance != nullptr && instance->GetInstanceID() == instanceID) {
            return instance;
        }
    }
    return nullptr;
}

// Adds name = value (new copies, no channel) to the instance; the copies are released
// when the instance does not take them.
int addVariable(UpnpAvLastChangeInstance* instance, const char* name, const char* value)
{
    // Both copies stay owned here until the instance accepts them, so each early return frees
    // them.
    std::unique_ptr<char[]> n(UpnpAvUtilCreateCopyString(name));
    std::unique_ptr<char[]> v(UpnpAvUtilCreateCopyString(value));
    if (!n || !v) {
        return UPNP_AV_ERR_NO_MEMORY;
    }
    int rc = instance->AddStateVariable(n.get(), v.get(), nullptr);
    // The instance takes the strings only on success. Releasing them before the call would leak
    // them on a refusal, and not releasing them afterwards would free them twice.
    if (rc == UPNP_AV_OK) {
        n.release();
        v.release();
    }
    return rc;
}

// Puts name = value into the document; *unchanged when it held that value already.
int mergeInto(UpnpAvLastChange& doc, unsigned int instanceID, const char* name, const char* value,
              bool* unchanged)
{
    *unchanged = false;
    UpnpAvLastChangeInstance* instance = findInstance(doc, instanceID);
    // First change of this instance: the new entry gets its variable before it joins the document,
    // so a failure never leaves an empty InstanceID behind.
    if (instance == nullptr) {
        std::unique_ptr<UpnpAvLastChangeInstance> created(
            new (std::nothrow) UpnpAvLastChangeInstance(instanceID, UpnpAvStateVariable::INSTANCE_VARIABLES));
        if (!created || !created->IsMemoryAllocated()) {
            return UPNP_AV_ERR_NO_MEMORY;
        }
        int rc = addVariable(created.get(), name, value);
        if (rc == UPNP_AV_OK) {
            rc = doc.AddLastChangeInstance(created.get());
        }
        if (rc == UPNP_AV_OK) {
            created.release();
        }
        return rc;
    }
    for (unsigned int i = 0; i < instance->GetCount(); i++) {
        if (strcmp(instance->GetName(i), name) != 0) {
            continue;
        }
        // Checked before anything is copied. If the variable holds "PLAYING" and "PLAYING" comes
        // again, the document is left alone and the caller skips the write, so no event results.
        if (strcmp(instance->GetValue(i), value) == 0) {
            *unchanged = true;
            return UPNP_AV_OK;
        }
        std::unique_ptr<char[]> v(UpnpAvUtilCreateCopyString(value));
        if (!v) {
            return UPNP_AV_ERR_NO_MEMORY;
        }
        // Replacing in place keeps one entry per name and its position; only the latest value is
        // left for subscribers. The copy is given up only once SetValue has taken it.
        int rc = instance->SetValue(i, v.get());
        if (rc == UPNP_AV_OK) {
            v.release();
        }
        return rc;
    }
    return addVariable(instance, name, value);
}

} // namespace

UpnpAvStateVariable::UpnpAvStateVariable(UpnpService* service, unsigned int instanceID, unsigned int kind)
    : UpnpStateVariable(service), m_owner(service), m_instanceID(instanceID), m_kind(kind)
{
}

int UpnpAvStateVariable::SetLastChange(const char* name, const char* value, const char* /*channel*/)
{
    if (name == nullptr || value == nullptr) {
        return UPNP_AV_DEV_ERR_BAD_ARGS;
    }
    // Both limits are inclusive: a name of 64 characters passes, one of 65 does not. A value of
    // 8192 characters passes too, but cannot fit MERGE_SIZE together with its terminator and ends
    // in the reset below.
    if (strlen(name) > MAX_MERGE_NAME_LENGTH || strlen(value) > MAX_MERGE_VALUE_LENGTH) {
        return UPNP_AV_ERR_TRUNCATED;
    }
    const char* empty = nullptr;
    VaskLockID* mergeLock = mergeLockOf(m_owner, m_kind, &empty);
    if (mergeLock == nullptr) {
        return UPNP_AV_ERR_NO_MEMORY;
    }
    // Held from the read to the write. Otherwise two tasks could read the same document, each add
    // its own change, and the second write would erase the first.
    VaskLock guard(mergeLock);
    UpnpStateVariable* table = m_owner->GetStateVariable();
    // GetValue hands back a new array that is freed here. A non-null text also proves that table
    // is non-null, which the later calls through it rely on.
    std::unique_ptr<char[]> current(table != nullptr ? table->GetValue(0) : nullptr);
    if (!current) {
        return UPNP_AV_ERR_NO_MEMORY;
    }
    UpnpAvLastChange doc(DOCUMENT_INSTANCES, m_kind);
    if (doc.Status() != UPNP_AV_OK) {
        return UPNP_AV_ERR_NO_MEMORY;
    }
    int rc = doc.Set(current.get());
    if (rc != UPNP_AV_OK) {
        return rc;
    }
    bool unchanged = false;
    rc = mergeInto(doc, m_instanceID, name, value, &unchanged);
    // An unchanged value returns success without touching the table.
    if (rc != UPNP_AV_OK || unchanged) {
        return rc;
    }
    std::unique_ptr<char[]> text(new (std::nothrow) char[MERGE_SIZE]);
    if (!text) {
        return UPNP_AV_ERR_NO_MEMORY;
    }
    rc = doc.Serialize(text.get(), MERGE_SIZE);
    if (rc == UPNP_AV_ERR_TRUNCATED) {
        // What no longer fits the variable is dropped whole; subscribers learn of later
        // changes only.
        UPNP_LOG(UPNP_LOG_WARN, "LastChange of %s passes %d bytes: reset, %s of instance %u not evented",
                 m_owner->GetServiceType(), static_cast<int>(MERGE_SIZE), name, m_instanceID);
        // InitValue stores the empty document without raising an event. Its result is returned, so
        // the caller may see success although this change was not evented.
        return table->InitValue(0, empty);
    }
    if (rc != UPNP_AV_OK) {
        return rc;
    }
    rc = UpnpDaUtilDeescapeXML(text.get(), text.get(), MERGE_SIZE);
    if (rc != UPNP_AV_OK) {
        return rc;
    }
    return table->SetValue(0, text.get());
}
