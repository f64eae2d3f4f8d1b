// The CDS action factory's ownership of its actions.
#include "VaskImsCdsActionFactory.h"

#include "VaskImsCdsBrowse.h"

VaskImsCdsActionFactory::~VaskImsCdsActionFactory()
{
    delete m_pBrowse;
}
