// The control point's access-control table with its listeners and visitors.
#include "CclNacCore.h"

#include "CclNac.h"
#include "CclNacEvent.h"

CclNacCore::CclNacCore(CclNac& owner, VaskMapT<VaskString, void*>& map, int maxAllowed, int maxDenied,
                       int maxPending)
    : VaskNacT<VaskString, CclNacEntry*>(map, maxAllowed, maxDenied, maxPending), m_owner(owner),
      m_listeners(1), m_inOffer(false)
{
}

CclNacCore::~CclNacCore()
{
    removeAll();
}

void CclNacCore::EntryChanged(VaskNacEvent event, VaskString const& key, CclNacEntry* const& entry,
                              VaskNacState newState, VaskNacState oldState)
{
    (void)key;
    const int bit = m_inOffer ? m_MASK_IN_OFFER : m_MASK_OTHER;
    VaskMutexGuard guard(m_listenerMutex);
    for (int i = 0; i < m_listeners.size(); ++i) {
        const CclNacListenerEntry& registered = m_listeners.get(i);
        if ((registered.mask & bit) != 0) {
            CclNacEvent record(event, entry, newState, oldState, this);
            registered.listener->EntryChanged(record);
        }
    }
}

void CclNacCore::ModeChanged(bool autoMode)
{
    VaskMutexGuard guard(m_listenerMutex);
    for (int i = 0; i < m_listeners.size(); ++i) {
        m_listeners.get(i).listener->ModeChanged(autoMode);
    }
}

bool CclNacCore::GetOldestKey(VaskString& key)
{
    return m_owner.GetOldestKey(key);
}

void CclNacCore::Dispose(VaskString const& key, CclNacEntry* const& entry)
{
    (void)key;
    delete entry;
}

int CclNacCore::AcceptVisitor(CclNacVisitor& visitor)
{
    VaskMapT<VaskString, void*>& map = GetMap();
    VaskArrayListT<VaskString> keys(map.size());
    if (!map.getKeys(keys)) {
        return VASK_ERR_FAILURE;
    }
    for (int i = 0; i < keys.size(); ++i) {
        Record* record = findRecord(keys.get(i));
        if (record == nullptr) {
            continue;
        }
        if (!visitor.Visit(keys.get(i), *record->entry, record->state)) {
            break;
        }
    }
    return VASK_OK;
}

int CclNacCore::AcceptVisitor(VaskString const& udn, CclNacVisitor& visitor)
{
    Record* record = findRecord(udn);
    if (record == nullptr) {
        return VASK_ERR_FAILURE;
    }
    (void)visitor.Visit(udn, *record->entry, record->state);
    return VASK_OK;
}

bool CclNacCore::AddNacListener(CclNacListener* listener, int mask)
{
    if (listener == nullptr) {
        return false;
    }
    CclNacListenerEntry entry = {listener, mask};
    VaskMutexGuard guard(m_listenerMutex);
    if (m_listeners.contains(entry)) {
        return false;
    }
    return m_listeners.add(entry);
}

bool CclNacCore::RemoveNacListener(CclNacListener* listener)
{
    if (listener == nullptr) {
        return false;
    }
    CclNacListenerEntry entry = {listener, 0};
    VaskMutexGuard guard(m_listenerMutex);
    return m_listeners.remove(entry);
}
