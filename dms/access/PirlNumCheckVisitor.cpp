// The two visitors of the client natives.
#include "PirlNumCheckVisitor.h"

#include <new>

#include "PirlClientInfoUtil.h"
#include "PirlGetEntryVisitor.h"
#include "VaskStatus.h"

bool PirlNumCheckVisitor::Visit(VaskString const& mac, VaskDevNacEntry const& entry, VaskNacState state)
{
    (void)mac;
    (void)entry;
    if (PirlClientInfoUtil::IsAccessModeAll(m_state) || state == m_state) {
        ++m_count;
    }
    // The walk always goes on, as a count needs the whole table.
    return true;
}

bool PirlGetEntryVisitor::Visit(VaskString const& mac, VaskDevNacEntry const& entry, VaskNacState state)
{
    if (!PirlClientInfoUtil::IsAccessModeAll(m_state) && state != m_state) {
        return true;
    }
    // Only clients in the wanted state reach this line, so the index counts matches, not table
    // rows. For index 2 the first two matches see 0 and 1 and are passed over, and the third is
    // taken.
    if (m_passed++ != m_index) {
        return true;
    }
    // The copy is filled in a local and kept only when all four texts were stored, so a failure
    // looks to the caller like an entry not found.
    std::unique_ptr<VaskDevNacEntryImpl> copy(new (std::nothrow) VaskDevNacEntryImpl);
    auto text = [](const char* s) { return s != nullptr ? s : ""; };
    // An entry without a MAC of its own is known by its key.
    const char* key = entry.GetMacAddress() != nullptr ? entry.GetMacAddress() : mac.CStr();
    if (copy && copy->SetMacAddress(text(key)) == VASK_OK &&
        copy->SetIpAddress(text(entry.GetIpAddress())) == VASK_OK &&
        copy->SetPhysicalUnitInfo(text(entry.GetPhysicalUnitInfo())) == VASK_OK &&
        copy->SetClientInfo(text(entry.GetClientInfo())) == VASK_OK) {
        m_entry = std::move(copy);
        m_foundState = state;
    }
    // Stops the walk even when the copy failed, so no later client is taken for this index.
    return false;
}
