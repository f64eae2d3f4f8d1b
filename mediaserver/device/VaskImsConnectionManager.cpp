// The media server's ConnectionManager over the database's protocolInfo list.
#include "VaskImsConnectionManager.h"

#include <string.h>

#include <memory>
#include <new>

#include "VaskImsStatus.h"
#include "VaskStatus.h"

// Keeps the SourceProtocolInfo state variable equal to the comma-joined protocolInfo entries of
// the media database. The constructor reads the list once, and Init then registers
// UpdateProtocolInfo, through which the database reports changes; each report reads the whole list
// again. Updates are stored only while m_initialised is set, which needs both a first list and a
// registered callback. RemoveCallback undoes the registration and is run by the destructor as
// well, so the database does not keep a pointer to a destroyed service.
VaskImsConnectionManager::VaskImsConnectionManager(MsDBManager* db)
    : UpnpConnectionManager(m_CONTROL_URL, m_EVENT_SUB_URL), m_pDatabase(db), m_initialised(false),
      m_callbackAdded(false), m_baseReady(false), m_listRead(false)
{
    if (!IsReady() || m_pDatabase == nullptr) {
        return;
    }
    std::unique_ptr<char[]> list(new (std::nothrow) char[PROTOCOL_INFO_SIZE]);
    bool ok = list && getProtocolInfo(PROTOCOL_INFO_SIZE, list.get());
    m_listRead = ok && m_pStateVariable->InitValue(SOURCE_PROTOCOL_INFO, list.get()) == 0;
    m_baseReady = true;
}

int VaskImsConnectionManager::Init()
{
    // Registered only once the object is complete (see the ContentDirectory).
    MdbCommon* common = m_baseReady && !m_callbackAdded ? m_pDatabase->GetCommon() : nullptr;
    if (common != nullptr) {
        // m_baseReady is set only past the constructor's null check, so m_pDatabase is valid here.
        // The result is VASK_OK even if the registration fails; IsInitialised tells the
        // difference.
        m_callbackAdded = common->AddCB_PInfo(UpdateProtocolInfo, this) == MDB_OK;
        m_initialised = m_listRead && m_callbackAdded;
    }
    return VASK_OK;
}

VaskImsConnectionManager::~VaskImsConnectionManager()
{
    RemoveCallback();
}

void VaskImsConnectionManager::RemoveCallback()
{
    if (m_callbackAdded) {
        // Cleared before the removal, so an update that checks the flag from here on stores
        // nothing. m_callbackAdded makes a second call do nothing.
        m_initialised = false;
        m_pDatabase->GetCommon()->RemoveCB_PInfo(UpdateProtocolInfo);
        m_callbackAdded = false;
    }
}

void VaskImsConnectionManager::UpdateProtocolInfo(void* self)
{
    VaskImsConnectionManager* service = static_cast<VaskImsConnectionManager*>(self);
    if (service == nullptr) {
        return;
    }
    std::unique_ptr<char[]> list(new (std::nothrow) char[PROTOCOL_INFO_SIZE]);
    if (list && service->getProtocolInfo(PROTOCOL_INFO_SIZE, list.get()) && service->m_initialised.load()) {
        service->m_pStateVariable->SetValue(SOURCE_PROTOCOL_INFO, list.get());
    }
}

bool VaskImsConnectionManager::getProtocolInfo(unsigned size, char* buffer)
{
    if (buffer == nullptr || size == 0) {
        return false;
    }
    buffer[0] = '\0';
    MdbCommon* common = m_pDatabase != nullptr ? m_pDatabase->GetCommon() : nullptr;
    int count = 0;
    void* handle = nullptr;
    if (common == nullptr || common->GetPInfoHandle(&count, &handle, nullptr) != MDB_OK) {
        return false;
    }
    bool complete = false;
    size_t used = 0;
    // A count of zero or less skips the loop and leaves complete false, so the call fails.
    for (int i = 0; count > 0; ++i) {
        if (i == count) {
            complete = true;
            break;
        }
        unsigned char entry[MDB_TEXT_SIZE];
        entry[0] = '\0';
        int rc = common->GetNextPInfo(handle, &entry, nullptr);
        // The list may end before the announced count; that is still a complete list, and an empty
        // one if it happens at once.
        if (rc == MDB_END_OF_LIST) {
            complete = true;
            break;
        }
        if (rc != MDB_OK) {
            break;
        }
        entry[MDB_TEXT_SIZE - 1] = '\0';
        const size_t length = strlen(reinterpret_cast<const char*>(entry));
        // Room is needed for the entry, its comma and the terminator. A list that does not fit is
        // given up as a whole, not cut.
        if (used + length + 1 >= size) {
            break;
        }
        memcpy(buffer + used, entry, length);
        buffer[used + length] = ',';
        used += length + 1;
        buffer[used] = '\0';
    }
    common->ReleasePInfoHandle(handle, nullptr);
    if (!complete) {
        buffer[0] = '\0';
        return false;
    }
    if (used > 0) {
        // Drops the last comma: "a" and "b" were written as "a,b," with used = 4, and index 3
        // becomes the terminator.
        buffer[used - 1] = '\0';
    }
    return true;
}
