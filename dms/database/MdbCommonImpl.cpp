// The common part's operations over the database, each under the database mutex. The texts
// handed out stay in the capability list's own buffers.
#include "MdbCommonImpl.h"

#include <new>

#include "CapabilitiesList.h"
#include "MsDBManagerImpl.h"
#include "PirlDmsResult.h"
#include "ProtocolInfoList.h"
#include "SystemUpdateID.h"

namespace pirldms
{

// Gives the core access to the database's shared lists and values. Each operation but
// ReleasePInfoHandle locks the database mutex, fetches the part it needs from m_db and answers
// PIRL_DMS_MISSING, or a null text, when that part does not exist. m_db is used unchecked and must
// not be null. The protocolInfo strings are read through a handle: GetPInfoHandle, then
// GetNextPInfo until PIRL_DMS_NO_MORE, then ReleasePInfoHandle.
int MdbCommonImpl::AddCB_SystemUpdateID(MdbSystemUpdateIdCallback fn, void* context)
{
    VaskMutexGuard lock(m_db->GetMutex());
    SystemUpdateIDCBList* list = m_db->GetSystemUpdateIDCBList();
    return list != nullptr ? list->Add(fn, context) : PIRL_DMS_MISSING;
}

int MdbCommonImpl::RemoveCB_SystemUpdateID(MdbSystemUpdateIdCallback fn)
{
    VaskMutexGuard lock(m_db->GetMutex());
    SystemUpdateIDCBList* list = m_db->GetSystemUpdateIDCBList();
    return list != nullptr ? list->Remove(fn) : PIRL_DMS_MISSING;
}

int MdbCommonImpl::AddCB_PInfo(MdbPInfoCallback fn, void* context)
{
    VaskMutexGuard lock(m_db->GetMutex());
    ProtocolInfoCBList* list = m_db->GetProtocolInfoCBList();
    return list != nullptr ? list->Add(fn, context) : PIRL_DMS_MISSING;
}

int MdbCommonImpl::RemoveCB_PInfo(MdbPInfoCallback fn)
{
    VaskMutexGuard lock(m_db->GetMutex());
    ProtocolInfoCBList* list = m_db->GetProtocolInfoCBList();
    return list != nullptr ? list->Remove(fn) : PIRL_DMS_MISSING;
}

// The lock covers only the lookup; the caller reads the returned text after it is released.
char const* MdbCommonImpl::GetSortCapabilities(MdbUserData*)
{
    VaskMutexGuard lock(m_db->GetMutex());
    CapabilitiesList* caps = m_db->GetCapabilitiesList();
    return caps != nullptr ? caps->GetSortCapabilities() : nullptr;
}

char const* MdbCommonImpl::GetSearchCapabilities(MdbUserData*)
{
    VaskMutexGuard lock(m_db->GetMutex());
    CapabilitiesList* caps = m_db->GetCapabilitiesList();
    return caps != nullptr ? caps->GetSearchCapabilities() : nullptr;
}

int MdbCommonImpl::GetSystemUpdateID(unsigned int* id, MdbUserData*)
{
    VaskMutexGuard lock(m_db->GetMutex());
    SystemUpdateID* value = m_db->GetSystemUpdateID();
    if (value == nullptr || id == nullptr) {
        return PIRL_DMS_MISSING;
    }
    *id = value->Get();
    return PIRL_DMS_OK;
}

// The count is taken under the same lock that covers the handler's creation, so both describe the
// same state of the list. On failure neither out-value is written, so the caller must check the
// code before using the handle.
int MdbCommonImpl::GetPInfoHandle(int* count, void** handle, MdbUserData*)
{
    VaskMutexGuard lock(m_db->GetMutex());
    ProtocolInfoList* list = m_db->GetProtocolInfoList();
    if (list == nullptr || count == nullptr || handle == nullptr) {
        return PIRL_DMS_MISSING;
    }
    ProtocolInfoHandler* handler = new (std::nothrow) ProtocolInfoHandler(list);
    if (handler == nullptr) {
        return PIRL_DMS_MISSING;
    }
    *count = static_cast<int>(list->GetSize());
    *handle = handler;
    return PIRL_DMS_OK;
}

int MdbCommonImpl::GetNextPInfo(void* handle, unsigned char (*entry)[MDB_TEXT_SIZE], MdbUserData*)
{
    VaskMutexGuard lock(m_db->GetMutex());
    if (handle == nullptr || entry == nullptr) {
        return PIRL_DMS_MISSING;
    }
    ProtocolInfoHandler* handler = static_cast<ProtocolInfoHandler*>(handle);
    // Any result other than 0 is reported as the end of the list. The parameter's array type
    // guarantees the MDB_TEXT_SIZE bytes passed as the limit.
    if (handler->GetNext(reinterpret_cast<char*>(*entry), MDB_TEXT_SIZE) != 0) {
        return PIRL_DMS_NO_MORE;
    }
    return PIRL_DMS_OK;
}

// Takes no database mutex; a null handle is accepted and does nothing.
int MdbCommonImpl::ReleasePInfoHandle(void* handle, MdbUserData*)
{
    delete static_cast<ProtocolInfoHandler*>(handle);
    return PIRL_DMS_OK;
}

} // namespace pirldms
