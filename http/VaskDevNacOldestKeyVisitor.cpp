// The oldest pending entry of the device access control's table.
#include "VaskDevNacOldestKeyVisitor.h"

// Keeps the pending entry with the smallest access sequence while a table walk calls Visit;
// GetOldestKey afterwards copies out its MAC, or leaves key untouched when no pending entry was
// seen.
bool VaskDevNacOldestKeyVisitor::Visit(VaskString const& mac, VaskDevNacEntry const& entry,
                                       VaskNacState state)
{
    if (state != VASK_NAC_STATE_PENDING) {
        return true;
    }
    if (!m_found || entry.GetAccessSequence() < m_sequence) {
        m_found = true;
        m_sequence = entry.GetAccessSequence();
        m_key = mac;
    }
    return true;
}

bool VaskDevNacOldestKeyVisitor::GetOldestKey(VaskString& key) const
{
    if (!m_found) {
        return false;
    }
    key = m_key;
    return true;
}
