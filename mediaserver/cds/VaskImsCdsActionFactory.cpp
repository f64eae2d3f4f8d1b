// The CDS action factory's ownership of its actions.
#include "VaskImsCdsActionFactory.h"

#include "VaskImsCdsBrowse.h"
#include "VaskImsCdsCreateObject.h"
#include "VaskImsCdsSearch.h"

VaskImsCdsActionFactory::~VaskImsCdsActionFactory()
{
    delete m_pCreateObject;
    delete m_pSearch;
    delete m_pBrowse;
}
