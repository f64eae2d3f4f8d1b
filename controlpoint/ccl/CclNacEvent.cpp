// A change of the control point's access-control table, as listeners see it.
#include "CclNacEvent.h"

#include "CclNacCore.h"

int CclNacEvent::AcceptVisitor(CclNacVisitor& visitor)
{
    return m_core != nullptr ? m_core->AcceptVisitor(visitor) : VASK_ERR_FAILURE;
}

int CclNacEvent::NumOfEntries() const
{
    return m_core != nullptr ? m_core->NumOfEntries() : 0;
}
