// SOAP call slots by request id.
#include "upnpSoapClientTable.h"

#include <new>

#include "UpnpStatus.h"
#include "VaskLock.h"

// Keeps a fixed array of SOAP clients and lends them out by request id. Initialize builds every
// client up front; AllocateSoapInstance then marks a free entry with the id and the calling
// thread, and FreeSoapInstance unmarks it without destroying the client. Lookups go through find
// under m_lock, either for any thread or for the owner only. The lock is created last, so its
// presence tells the other methods that the table is ready.
upnpSoapClientTable::upnpSoapClientTable() : m_entries(nullptr), m_size(0) {}

upnpSoapClientTable::~upnpSoapClientTable()
{
    Finalize();
}

int upnpSoapClientTable::Initialize(unsigned int count)
{
    Finalize();
    // The trailing parentheses zero the entries, so Finalize can tell clients not yet created by
    // their null pointer.
    m_entries = new (std::nothrow) Entry[count ? count : 1]();
    if (!m_entries) {
        return VASK_ERR_NO_MEMORY;
    }
    // Set before the loop so that Finalize can clean up a partial table: with count 4 and a
    // failure at index 2, it deletes what exists up to 2 and skips the null at 3.
    m_size = count;
    for (uint32_t i = 0; i < count; ++i) {
        m_entries[i].client = new (std::nothrow) upnpSoapClient();
        int result = m_entries[i].client ? m_entries[i].client->Initialize() : VASK_ERR_NO_MEMORY;
        if (result != VASK_OK) {
            Finalize();
            return result;
        }
    }
    m_lock.reset(new (std::nothrow) VaskLockID());
    if (!m_lock) {
        Finalize();
        return VASK_ERR_NO_MEMORY;
    }
    return VASK_OK;
}

// Destroys the lock too, so no other call may be running on the table.
int upnpSoapClientTable::Finalize()
{
    if (m_entries) {
        for (uint32_t i = 0; i < m_size; ++i) {
            if (m_entries[i].client) {
                m_entries[i].client->Close();
                m_entries[i].client->Finalize();
                delete m_entries[i].client;
            }
        }
        delete[] m_entries;
    }
    m_entries = nullptr;
    m_size = 0;
    m_lock.reset();
    return VASK_OK;
}

// A released entry keeps its old id, so inUse must be tested as well. Ids are unique among entries
// in use, which makes the first match the only one.
upnpSoapClientTable::Entry* upnpSoapClientTable::find(unsigned int id, bool ownOnly)
{
    for (uint32_t i = 0; i < m_size; ++i) {
        Entry& entry = m_entries[i];
        if (entry.inUse && entry.id == id && (!ownOnly || PplThreadEqual(entry.owner, PplThreadSelf()))) {
            return &entry;
        }
    }
    return nullptr;
}

int upnpSoapClientTable::AllocateSoapInstance(unsigned int id, upnpSoapClient** client)
{
    if (!client) {
        return VASK_ERR_INVALID;
    }
    *client = nullptr;
    if (!m_lock || m_size == 0) {
        return VASK_ERR_INVALID;
    }
    VaskLock lock(m_lock.get());
    // Looks at entries of all threads, so two threads cannot hold the same id at once.
    if (find(id, false)) {
        return UPNP_ERR_SOAP_ID_IN_USE;
    }
    for (uint32_t i = 0; i < m_size; ++i) {
        Entry& entry = m_entries[i];
        if (!entry.inUse) {
            entry.inUse = true;
            entry.id = id;
            entry.owner = PplThreadSelf();
            *client = entry.client;
            return VASK_OK;
        }
    }
    return VASK_ERR_INVALID;
}

// The lock covers the lookup only; the returned client is used outside it.
int upnpSoapClientTable::GetSoapInstance(unsigned int id, upnpSoapClient** client)
{
    if (!client || !m_lock) {
        return VASK_ERR_INVALID;
    }
    VaskLock lock(m_lock.get());
    Entry* entry = find(id, false);
    *client = entry ? entry->client : nullptr;
    return entry ? VASK_OK : VASK_ERR_INVALID;
}

int upnpSoapClientTable::GetOwnSoapInstance(unsigned int id, upnpSoapClient** client)
{
    if (!client || !m_lock) {
        return VASK_ERR_INVALID;
    }
    VaskLock lock(m_lock.get());
    Entry* entry = find(id, true);
    *client = entry ? entry->client : nullptr;
    return entry ? VASK_OK : VASK_ERR_INVALID;
}

int upnpSoapClientTable::FreeSoapInstance(unsigned int id)
{
    if (!m_lock) {
        return VASK_ERR_INVALID;
    }
    VaskLock lock(m_lock.get());
    Entry* entry = find(id, true);
    if (!entry) {
        return VASK_ERR_INVALID;
    }
    entry->inUse = false;
    return VASK_OK;
}

int upnpSoapClientTable::CancelSoapInstance(unsigned int id)
{
    if (!m_lock) {
        return VASK_ERR_INVALID;
    }
    VaskLock lock(m_lock.get());
    Entry* entry = find(id, false);
    // Cancel runs under the lock, so the entry cannot be released and reserved for another id in
    // between.
    return entry ? entry->client->Cancel() : VASK_ERR_INVALID;
}

int upnpSoapClientTable::CancelAll()
{
    if (!m_lock) {
        return VASK_OK;
    }
    VaskLock lock(m_lock.get());
    for (uint32_t i = 0; i < m_size; ++i) {
        if (m_entries[i].inUse) {
            m_entries[i].client->Cancel();
        }
    }
    return VASK_OK;
}
