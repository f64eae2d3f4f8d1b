// The CDS action factory's ownership of its actions.
#include "VaskImsCdsActionFactory.h"

#include "VaskImsCdsBrowse.h"
#include "VaskImsCdsCreateObject.h"
#include "VaskImsCdsSearch.h"
#include "VaskImsCdsX_GetTrovelInfo.h"
#include "VaskImsContentDirectory.h"
#include "VaskImsServiceFactory.h"
#include "VaskStatus.h"

// Creates and initialises the actions one after another, stopping at the first failure, and tears
// them down in reverse order. Initialize and the destructor share freeInstance for this.
VaskImsCdsActionFactory::~VaskImsCdsActionFactory()
{
    freeInstance();
}

void VaskImsCdsActionFactory::freeInstance()
{
    // Each pointer is cleared after its delete, so the destructor can run this again after a
    // failed Initialize without deleting twice.
    delete m_pXGetTrovelInfo;
    m_pXGetTrovelInfo = nullptr;
    delete m_pCreateObject;
    m_pCreateObject = nullptr;
    delete m_pSearch;
    m_pSearch = nullptr;
    delete m_pBrowse;
    m_pBrowse = nullptr;
}

int VaskImsCdsActionFactory::Initialize(MsDBManager* db)
{
    int rc = VASK_OK;
    m_pBrowse = Create_Browse(this, db);
    rc = m_pBrowse == nullptr ? (int)VASK_ERR_NO_MEMORY : m_pBrowse->Init();
    // The creator runs only while rc is VASK_OK, and a null from it leaves rc unchanged.
    if (rc == VASK_OK && (m_pSearch = Create_Search(this, db)) != nullptr) {
        rc = m_pSearch->Init();
    }
    if (rc == VASK_OK && (m_pCreateObject = Create_CreateObject(this, db)) != nullptr) {
        rc = m_pCreateObject->Init();
    }
    if (rc == VASK_OK && (m_pXGetTrovelInfo = Create_X_GetTrovelInfo(this, db)) != nullptr) {
        rc = m_pXGetTrovelInfo->Init();
    }
    if (rc != VASK_OK) {
        freeInstance();
    }
    return rc;
}

UpnpService* VaskImsCdsActionFactory::Get_Service()
{
    return m_pOwner != nullptr ? m_pOwner->GetContentDirectory() : nullptr;
}
