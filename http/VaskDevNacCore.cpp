// The device access control's table with its listeners and visitors.
#include "VaskDevNacCore.h"

#include "VaskDevNac.h"
#include "VaskDevNacEvent.h"

VaskDevNacCore::VaskDevNacCore(VaskDevNac& owner, VaskMapT<VaskString, void*>& map, int maxAllowed,
                               int maxDenied, int maxPending)
    : VaskNacT<VaskString, VaskDevNacEntry*>(map, maxAllowed, maxDenied, maxPending), m_owner(owner),
      m_listeners(1), m_inOffer(false)
{
}

VaskDevNacCore::~VaskDevNacCore()
{
    removeAll();
}

void VaskDevNacCore::EntryChanged(VaskNacEvent event, VaskString const& key, VaskDevNacEntry* const& entry,
                                  VaskNacState newState, VaskNacState oldState)
{
    (void)key;
    const int bit = m_inOffer ? m_MASK_IN_OFFER : m_MASK_OTHER;
    VaskMutexGuard guard(m_listenerMutex);
    for (int i = 0; i < m_listeners.size(); ++i) {
        const VaskNacListenerEntry& registered = m_listeners.get(i);
        if ((registered.mask & bit) != 0) {
            VaskDevNacEvent record(event, entry, newState, oldState, this);
            registered.listener->EntryChanged(record);
        }
    }
}

void VaskDevNacCore::ModeChanged(bool autoMode)
{
    VaskMutexGuard guard(m_listenerMutex);
    for (int i = 0; i < m_listeners.size(); ++i) {
        m_listeners.get(i).listener->ModeChanged(autoMode);
    }
}

bool VaskDevNacCore::GetOldestKey(VaskString& key)
{
    return m_owner.GetOldestKey(key);
}

void VaskDevNacCore::Dispose(VaskString const& key, VaskDevNacEntry* const& entry)
{
    (void)key;
    delete entry;
}

int VaskDevNacCore::AcceptVisitor(VaskDevNacVisitor& visitor)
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

int VaskDevNacCore::AcceptVisitor(VaskString const& key, VaskDevNacVisitor& visitor)
{
    Record* record = findRecord(key);
    if (record == nullptr) {
        return VASK_ERR_FAILURE;
    }
    (void)visitor.Visit(key, *record->entry, record->state);
    return VASK_OK;
}

int VaskDevNacCore::AddNacListener(VaskDevNacListener* listener, int mask)
{
    if (listener == nullptr) {
        return VASK_OK;
    }
    VaskNacListenerEntry entry = {listener, mask};
    VaskMutexGuard guard(m_listenerMutex);
    if (m_listeners.contains(entry)) {
        return VASK_ERR_INVALID;
    }
    return m_listeners.add(entry) ? VASK_OK : VASK_ERR_LISTENER;
}

int VaskDevNacCore::RemoveNacListener(VaskDevNacListener* listener)
{
    VaskNacListenerEntry entry = {listener, 0};
    VaskMutexGuard guard(m_listenerMutex);
    return m_listeners.remove(entry) ? VASK_OK : VASK_ERR_FAILURE;
}
