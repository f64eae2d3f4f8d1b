// The service factory's creation order and tear-down.
#include "VaskImsServiceFactory.h"

#include "VaskImsCdsActionFactory.h"
#include "VaskImsConnectionManager.h"
#include "VaskImsContentDirectory.h"
#include "VaskImsXScheduledRecording.h"
#include "VaskStatus.h"

// Builds one set of services, rc letting each step run only while the earlier ones succeeded. The
// fields keep their pointers after success, although the device then deletes the services, so
// freeInstance serves only a failed start. Initialize overwrites the fields without deleting, so
// the previous set must be gone first.
int VaskImsServiceFactory::Initialize(MsDBManager* db)
{
    m_pContentDirectory = Create_ContentDirectory(db);
    int rc = m_pContentDirectory == nullptr ? (int)VASK_ERR_NO_MEMORY : m_pContentDirectory->Init();
    if (rc == VASK_OK) {
        m_pConnectionManager = Create_ConnectionManager(db);
        rc = m_pConnectionManager == nullptr ? (int)VASK_ERR_NO_MEMORY : m_pConnectionManager->Init();
    }
    // A null from the creator leaves rc at VASK_OK, so the start succeeds without this service.
    if (rc == VASK_OK && (m_pXScheduledRecording = Create_XScheduledRecording()) != nullptr) {
        rc = m_pXScheduledRecording->Init();
    }
    if (rc != VASK_OK) {
        freeInstance();
    }
    return rc;
}

void VaskImsServiceFactory::freeInstance()
{
    delete m_pXScheduledRecording;
    m_pXScheduledRecording = nullptr;
    if (m_pConnectionManager != nullptr) {
        m_pConnectionManager->RemoveCallback();
    }
    delete m_pConnectionManager;
    m_pConnectionManager = nullptr;
    if (m_pContentDirectory != nullptr) {
        m_pContentDirectory->RemoveCallback();
    }
    delete m_pContentDirectory;
    m_pContentDirectory = nullptr;
    // Goes after the ContentDirectory, which holds an unowned pointer to it.
    delete m_pCdsActionFactory;
    m_pCdsActionFactory = nullptr;
}

void VaskImsServiceFactory::DestroyCdsActionFactoryInstance()
{
    delete m_pCdsActionFactory;
    m_pCdsActionFactory = nullptr;
    // Cleared without delete: the device already deleted the services through its own copies of
    // these pointers.
    m_pContentDirectory = nullptr;
    m_pConnectionManager = nullptr;
    m_pXScheduledRecording = nullptr;
}
