// The oldest pending entry of the control point's access-control table.
#include "cclOldestKeyVisitor.h"

bool cclOldestKeyVisitor::Visit(VaskString const& udn, CclNacEntry const& entry, VaskNacState state)
{
    if (state != VASK_NAC_STATE_PENDING) {
        return true;
    }
    // Unsigned comparison: after the stamp wraps, new entries look oldest for one round.
    if (!m_found || entry.GetAccessSequence() < m_sequence) {
        m_found = true;
        m_sequence = entry.GetAccessSequence();
        m_key = udn;
    }
    return true;
}

bool cclOldestKeyVisitor::GetOldestKey(VaskString& key) const
{
    if (!m_found) {
        return false;
    }
    key = m_key;
    return true;
}
