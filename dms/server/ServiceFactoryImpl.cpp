// The media server's service factory.
#include "ServiceFactoryImpl.h"

#include <new>

#include "CdsActionFactoryImpl.h"
#include "VaskImsConnectionManager.h"
#include "VaskImsContentDirectory.h"
#include "VaskStatus.h"

// Builds the two services over the given database. The ContentDirectory receives the action
// factory, so that is created and initialised first, and a failure at either step gives null. The
// ConnectionManager needs nothing but the database.
VaskImsContentDirectory* ServiceFactoryImpl::Create_ContentDirectory(MsDBManager* db)
{
    m_pCdsActionFactory = new (std::nothrow) CdsActionFactoryImpl(this);
    if (m_pCdsActionFactory == nullptr || m_pCdsActionFactory->Initialize(db) != VASK_OK) {
        return nullptr;
    }
    return new (std::nothrow) VaskImsContentDirectory(db, m_pCdsActionFactory);
}

VaskImsConnectionManager* ServiceFactoryImpl::Create_ConnectionManager(MsDBManager* db)
{
    return new (std::nothrow) VaskImsConnectionManager(db);
}
