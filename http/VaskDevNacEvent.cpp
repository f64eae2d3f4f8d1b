// A change of the device access control's table, as listeners see it.
#include "VaskDevNacEvent.h"

#include "VaskDevNacCore.h"

int VaskDevNacEvent::AcceptVisitor(VaskDevNacVisitor& visitor)
{
    return m_core != nullptr ? m_core->AcceptVisitor(visitor) : VASK_ERR_FAILURE;
}

int VaskDevNacEvent::NumOfEntries() const
{
    return m_core != nullptr ? m_core->NumOfEntries() : 0;
}
