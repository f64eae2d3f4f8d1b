// The media-server core's assembly and tear-down.
#include "VaskImsFactory.h"

#include <new>

#include "VaskImsEventDispatcher.h"
#include "VaskImsEventQueue.h"
#include "VaskImsMediatorFacade.h"
#include "VaskStatus.h"

namespace
{
// Builds the media server part by part and takes it down again. Initialize creates the database
// and calls build, which stores each part in its field as soon as it exists and returns at the
// first failure. Then freeInstance releases whatever the non-null fields show was made. The
// launcher, the listener and the control interface share one dispatcher, so it is running before
// the last two are built. The destructor calls the same freeInstance, which finds cleared fields
// if it already ran.
const int kEventQueueCapacity = 10;
const int kDispatchStackSize = 1048576;
const int kDispatchPriority = 127;
} // namespace

VaskImsFactory::VaskImsFactory(MsDBManager* db, VaskHttpNac* nac)
    : m_pDatabase(db), m_pNac(nac), m_pDescription(nullptr), m_pDeviceSpec(nullptr), m_pSpec(nullptr),
      m_pEventQueue(nullptr), m_pDispatcher(nullptr), m_pLauncher(nullptr), m_pMonitor(nullptr),
      m_pListener(nullptr), m_pSsLauncher(nullptr), m_pInterface(nullptr), m_pServiceFactory(nullptr),
      m_pMediatorFactory(nullptr), m_databaseCreated(false)
{
}

VaskImsFactory::~VaskImsFactory()
{
    freeInstance();
}

VaskFsmEventQueue* VaskImsFactory::CreateEventQueue()
{
    if (m_pEventQueue == nullptr) {
        m_pEventQueue = new (std::nothrow) VaskImsEventQueue(kEventQueueCapacity, false);
    }
    return m_pEventQueue;
}

VaskFsmEventDispatcher* VaskImsFactory::CreateEventDispatcher(VaskFsmEventQueue* queue)
{
    return new (std::nothrow) VaskImsEventDispatcher(queue, kDispatchStackSize, kDispatchPriority);
}

int VaskImsFactory::Initialize()
{
    // Without a database this step is skipped. A failed Create returns before anything else
    // exists, so there is nothing to free and no Destroy is due.
    if (m_pDatabase != nullptr) {
        if (m_pDatabase->Create() != 0) {
            return VASK_ERR_FAILURE;
        }
        m_databaseCreated = true;
    }
    int rc = build();
    if (rc != VASK_OK) {
        freeInstance();
    }
    return rc;
}

int VaskImsFactory::build()
{
    m_pMediatorFactory = CreateMediatorFactory(m_pDatabase);
    if (m_pMediatorFactory != nullptr) {
        int rc = m_pMediatorFactory->Initialize();
        VaskImsMediatorFacade* facade = rc == VASK_OK ? VaskImsMediatorFacade::GetInstance() : nullptr;
        if (rc == VASK_OK && facade == nullptr) {
            rc = VASK_ERR_FAILURE;
        }
        if (rc == VASK_OK) {
            rc = facade->StartServer();
        }
        if (rc != VASK_OK) {
            // freeInstance finalises the mediator factory.
            return rc;
        }
    }

    m_pDeviceSpec = CreateDeviceSpec();
    // The proxy is made from the device specification and is in place before the later creators
    // run.
    if (m_pDeviceSpec == nullptr || (m_pSpec = vaskImsSpec::GetInstance(m_pDeviceSpec)) == nullptr) {
        return VASK_ERR_FAILURE;
    }
    if ((m_pDescription = CreateDeviceDescription()) == nullptr ||
        (m_pServiceFactory = CreateServiceFactory()) == nullptr) {
        return VASK_ERR_FAILURE;
    }
    m_pSsLauncher = CreateSsLauncher();
    VaskFsmEventQueue* queue = CreateEventQueue();
    // An overriding creator may return its queue without storing it; this assignment makes sure
    // freeInstance deletes it.
    m_pEventQueue = queue;
    if (queue == nullptr || (m_pDispatcher = CreateEventDispatcher(queue)) == nullptr) {
        return VASK_ERR_FAILURE;
    }

    m_pLauncher = new (std::nothrow)
        VaskImsLauncher(m_pDatabase, m_pNac, m_pDispatcher, m_pDescription, m_pServiceFactory, m_pSsLauncher);
    if (m_pLauncher == nullptr) {
        return VASK_ERR_FAILURE;
    }
    // The order is fixed: Init initialises only machines already registered, and StartDispatch
    // needs the thread object and semaphore that Init creates.
    int rc = m_pDispatcher->AddFsm(m_pLauncher);
    if (rc == VASK_OK) {
        rc = m_pDispatcher->Init();
    }
    if (rc == VASK_OK) {
        rc = m_pDispatcher->StartDispatch();
    }
    if (rc != VASK_OK) {
        return rc;
    }

    if ((m_pMonitor = CreateNwIfMonitor()) == nullptr) {
        return VASK_ERR_FAILURE;
    }
    m_pListener = new (std::nothrow) VaskImsNwIfListener(m_pDispatcher, m_pMonitor);
    // The short circuit lets the monitor's Init run only once the listener exists.
    if (m_pListener == nullptr || m_pMonitor->Init() != VASK_OK) {
        return VASK_ERR_FAILURE;
    }
    m_pInterface = new (std::nothrow) VaskImsInterface(m_pDispatcher, m_pListener);
    return m_pInterface != nullptr ? (int)VASK_OK : (int)VASK_ERR_FAILURE;
}

void VaskImsFactory::freeInstance()
{
    delete m_pListener;
    m_pListener = nullptr;
    delete m_pMonitor;
    m_pMonitor = nullptr;
    if (m_pDispatcher != nullptr) {
        // The default dispatcher joins its thread here, so no event is being handled when the
        // launcher is unregistered and deleted below.
        m_pDispatcher->StopDispatch();
        if (m_pLauncher != nullptr) {
            m_pDispatcher->RemoveFsm(m_pLauncher);
        }
    }
    // The launcher stops a running device and streaming server and notifies the stop while the
    // control interface still holds the application's callbacks.
    delete m_pLauncher;
    m_pLauncher = nullptr;
    // The dispatcher keeps a plain pointer to the queue, so it goes first.
    delete m_pDispatcher;
    m_pDispatcher = nullptr;
    delete m_pEventQueue;
    m_pEventQueue = nullptr;
    delete m_pSsLauncher;
    m_pSsLauncher = nullptr;
    delete m_pInterface;
    m_pInterface = nullptr;
    delete m_pServiceFactory;
    m_pServiceFactory = nullptr;
    delete m_pDescription;
    m_pDescription = nullptr;
    if (m_pSpec != nullptr) {
        vaskImsSpec::DeleteInstance();
        m_pSpec = nullptr;
    }
    delete m_pDeviceSpec;
    m_pDeviceSpec = nullptr;
    if (m_pMediatorFactory != nullptr) {
        // Looked up again because build may have failed before there was a facade.
        VaskImsMediatorFacade* facade = VaskImsMediatorFacade::GetInstance();
        if (facade != nullptr) {
            facade->StopServer();
        }
        m_pMediatorFactory->Finalize();
        delete m_pMediatorFactory;
        m_pMediatorFactory = nullptr;
    }
    if (m_databaseCreated) {
        // Cleared before Destroy, so that a failed Initialize followed by the destructor destroys
        // the database once, not twice.
        m_databaseCreated = false;
        m_pDatabase->Destroy();
    }
}
