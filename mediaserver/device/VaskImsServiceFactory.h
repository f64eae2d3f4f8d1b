// Makes the MediaServer device's services: the application overrides the creators, and every
// start of the device asks for a fresh set. The services and the CDS action factory made by a
// successful Initialize belong to the device that called it.
#ifndef VASK_IMS_SERVICE_FACTORY_H
#define VASK_IMS_SERVICE_FACTORY_H

#include "MsDBManager.h"

class VaskImsCdsActionFactory;
class VaskImsContentDirectory;
class VaskImsConnectionManager;
class VaskImsXScheduledRecording;

class VaskImsServiceFactory
{
  public:
    VaskImsServiceFactory()
        : m_pCdsActionFactory(nullptr), m_pContentDirectory(nullptr), m_pConnectionManager(nullptr),
          m_pXScheduledRecording(nullptr)
    {
    }
    // Deletes nothing: what a successful Initialize made is the device's.
    virtual ~VaskImsServiceFactory() {}

    // The application's ContentDirectory creator makes the CDS action factory with this factory
    // as owner, stores it in m_pCdsActionFactory and initialises it before it makes the service.
    virtual VaskImsContentDirectory* Create_ContentDirectory(MsDBManager* db) = 0;
    virtual VaskImsConnectionManager* Create_ConnectionManager(MsDBManager* db) = 0;
    virtual VaskImsXScheduledRecording* Create_XScheduledRecording() { return nullptr; }

    // ContentDirectory, ConnectionManager (both required: 2002), then the optional
    // X_ScheduledRecording, each initialised. The first failure deletes everything made
    // (freeInstance) and returns its code.
    int Initialize(MsDBManager* db);
    // Deletes X_ScheduledRecording, ConnectionManager, ContentDirectory and the action factory.
    void freeInstance();
    // From the device's destructor after it deleted the services: deletes the action factory
    // and clears all four fields, so that Get_Service never sees a deleted service.
    void DestroyCdsActionFactoryInstance();

    VaskImsCdsActionFactory* GetCdsActionFactory() const { return m_pCdsActionFactory; }
    VaskImsContentDirectory* GetContentDirectory() const { return m_pContentDirectory; }
    VaskImsConnectionManager* GetConnectionManager() const { return m_pConnectionManager; }
    VaskImsXScheduledRecording* GetXScheduledRecording() const { return m_pXScheduledRecording; }

    VaskImsServiceFactory(const VaskImsServiceFactory&) = delete;
    VaskImsServiceFactory& operator=(const VaskImsServiceFactory&) = delete;

  protected:
    VaskImsCdsActionFactory* m_pCdsActionFactory;
    VaskImsContentDirectory* m_pContentDirectory;
    VaskImsConnectionManager* m_pConnectionManager;
    VaskImsXScheduledRecording* m_pXScheduledRecording;
};

#endif
