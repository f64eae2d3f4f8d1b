// Assembles the media-server core: the application derives from it and supplies its parts
// through the creators; Initialize builds and starts everything in a fixed order and the
// destructor tears it down in reverse.
#ifndef VASK_IMS_FACTORY_H
#define VASK_IMS_FACTORY_H

#include "MsDBManager.h"
#include "VaskFsmEventDispatcher.h"
#include "VaskFsmEventQueue.h"
#include "VaskHttpNac.h"
#include "VaskImsDeviceDescription.h"
#include "VaskImsDeviceSpec.h"
#include "VaskImsInterface.h"
#include "VaskImsLauncher.h"
#include "VaskImsMediatorFactory.h"
#include "VaskImsNwIfListener.h"
#include "VaskImsNwIfMonitor.h"
#include "VaskImsSSLauncher.h"
#include "VaskImsServiceFactory.h"
#include "vaskImsSpec.h"

// Initialize and the destructor run on the application's thread, never overlapping each
// other or calls into the control interface.
class VaskImsFactory
{
  public:
    // Neither is owned; nac may be null.
    VaskImsFactory(MsDBManager* db, VaskHttpNac* nac);
    // freeInstance.
    virtual ~VaskImsFactory();

    virtual VaskImsDeviceDescription* CreateDeviceDescription() = 0;
    virtual VaskImsDeviceSpec* CreateDeviceSpec() = 0;
    // The stored queue, or a new VaskImsEventQueue(10, false) stored here.
    virtual VaskFsmEventQueue* CreateEventQueue();
    virtual VaskFsmEventDispatcher* CreateEventDispatcher(VaskFsmEventQueue* queue);
    // Null: no streaming server.
    virtual VaskImsSSLauncher* CreateSsLauncher() { return nullptr; }
    virtual VaskImsNwIfMonitor* CreateNwIfMonitor() = 0;
    virtual VaskImsServiceFactory* CreateServiceFactory() = 0;
    // Null: no upload mediator.
    virtual VaskImsMediatorFactory* CreateMediatorFactory(MsDBManager*) { return nullptr; }

    // Database, mediator, specification, description, service factory, streaming launcher,
    // queue and dispatcher, launcher with the dispatch thread, monitor and listener, control
    // interface. 0; 2000 when the database's Create fails (nothing made) or a step makes
    // nothing; else the failing step's code. Every failure tears down what was made.
    int Initialize();
    // Stops the threads and deletes every part in reverse order, each field cleared.
    void freeInstance();

    VaskImsInterface* GetInterface() const { return m_pInterface; }
    VaskImsLauncher* GetLauncher() const { return m_pLauncher; }
    VaskFsmEventDispatcher* GetDispatcher() const { return m_pDispatcher; }

    VaskImsFactory(const VaskImsFactory&) = delete;
    VaskImsFactory& operator=(const VaskImsFactory&) = delete;

  protected:
    MsDBManager* m_pDatabase;
    VaskHttpNac* m_pNac;
    VaskImsDeviceDescription* m_pDescription;
    VaskImsDeviceSpec* m_pDeviceSpec;
    vaskImsSpec* m_pSpec;
    VaskFsmEventQueue* m_pEventQueue;
    VaskFsmEventDispatcher* m_pDispatcher;
    VaskImsLauncher* m_pLauncher;
    VaskImsNwIfMonitor* m_pMonitor;
    VaskImsNwIfListener* m_pListener;
    VaskImsSSLauncher* m_pSsLauncher;
    VaskImsInterface* m_pInterface;
    VaskImsServiceFactory* m_pServiceFactory;
    VaskImsMediatorFactory* m_pMediatorFactory;

  private:
    int build();
    bool m_databaseCreated; // Destroy is due exactly once after a successful Create
};

#endif
