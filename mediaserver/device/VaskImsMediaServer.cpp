// The media server's MediaServer device and the ownership of its services.
#include "VaskImsMediaServer.h"

#include "UpnpDeviceShared.h"
#include "VaskImsConnectionManager.h"
#include "VaskImsContentDirectory.h"
#include "VaskImsXScheduledRecording.h"
#include "VaskStatus.h"
#include "VaskTimerImpl.h"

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
    // A moderated event may still wait on the device timer and would call into a service being
    // destroyed: the timer's Stop joins its worker and cancels what is queued. Only the device
    // that made the timer may stop it (the media server is the process's one root device).
    if ((m_created & CREATED_TIMER) != 0 && g_ptimer != nullptr) {
        g_ptimer->Stop();
    }
    delete m_pThirdService;
    m_pThirdService = nullptr;
    if (m_pConnectionManager != nullptr) {
        static_cast<VaskImsConnectionManager*>(m_pConnectionManager)->RemoveCallback();
    }
    delete m_pConnectionManager;
    m_pConnectionManager = nullptr;
    if (m_pContentDirectory != nullptr) {
        static_cast<VaskImsContentDirectory*>(m_pContentDirectory)->RemoveCallback();
    }
    delete m_pContentDirectory;
    m_pContentDirectory = nullptr;
    if (m_pServiceFactory != nullptr) {
        m_pServiceFactory->DestroyCdsActionFactoryInstance();
    }
}
