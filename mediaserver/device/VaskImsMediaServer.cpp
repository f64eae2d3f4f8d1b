// The media server's MediaServer device and the ownership of its services.
#include "VaskImsMediaServer.h"

#include "VaskImsConnectionManager.h"
#include "VaskImsContentDirectory.h"
#include "VaskImsXScheduledRecording.h"
#include "VaskStatus.h"

VaskImsMediaServer::VaskImsMediaServer(const UpnpAddress* addresses, unsigned count, const char* documentRoot,
                                       const char* descriptionPath, const char* descriptionBuffer,
                                       VaskImsServiceFactory* factory, MsDBManager* db)
    : UpnpMediaServer(addresses, count, documentRoot, descriptionPath, descriptionBuffer, nullptr),
      m_pServiceFactory(factory), m_pDatabase(db), m_initResult(VASK_ERR_FAILURE)
{
    m_initResult = init(addresses, count);
}

int VaskImsMediaServer::init(const UpnpAddress* addresses, unsigned count)
{
    if (m_pServiceFactory == nullptr) {
        return VASK_ERR_FAILURE;
    }
    int rc = m_pServiceFactory->Initialize(m_pDatabase);
    if (rc != VASK_OK) {
        return rc;
    }
    VaskImsContentDirectory* cds = m_pServiceFactory->GetContentDirectory();
    m_pContentDirectory = cds;
    m_pConnectionManager = m_pServiceFactory->GetConnectionManager();
    m_pThirdService = m_pServiceFactory->GetXScheduledRecording();
    return cds->SetIPAddress(addresses, count);
}

VaskImsMediaServer::~VaskImsMediaServer()
{
    FinishDevice();
    delete m_pThirdService;
    m_pThirdService = nullptr;
    delete m_pConnectionManager;
    m_pConnectionManager = nullptr;
    delete m_pContentDirectory;
    m_pContentDirectory = nullptr;
    if (m_pServiceFactory != nullptr) {
        m_pServiceFactory->DestroyCdsActionFactoryInstance();
    }
}
