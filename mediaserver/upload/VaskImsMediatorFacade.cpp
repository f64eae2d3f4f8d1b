// The mediator facade singleton.
#include "VaskImsMediatorFacade.h"

#include <new>

#include "VaskImsMediatorFactory.h"
#include "VaskStatus.h"

// Keeps the single facade and forwards its calls to the factory bound last. The getInstance that
// takes a factory must run first, since the other accessor creates nothing and gives null until
// then.
std::atomic<VaskImsMediatorFacade*> VaskImsMediatorFacade::s_instance{nullptr};

VaskImsMediatorFacade* VaskImsMediatorFacade::getInstance(VaskImsMediatorFactory& factory)
{
    VaskImsMediatorFacade* facade = s_instance.load();
    // Load and store are separate steps, so creation has to stay on one thread.
    if (facade == nullptr) {
        facade = new (std::nothrow) VaskImsMediatorFacade;
        if (facade == nullptr) {
            return nullptr;
        }
        s_instance.store(facade);
    }
    facade->m_factory.store(&factory);
    return facade;
}

VaskImsMediatorFacade* VaskImsMediatorFacade::GetInstance()
{
    return s_instance.load();
}

void VaskImsMediatorFacade::deleteInstance()
{
    // The pointer is cleared before the delete, so later callers get null and a second call
    // deletes nothing.
    delete s_instance.exchange(nullptr);
}

VaskImsMediatorClient* VaskImsMediatorFacade::GetClient() const
{
    VaskImsMediatorFactory* factory = m_factory.load();
    return factory != nullptr ? factory->GetClient() : nullptr;
}

int VaskImsMediatorFacade::StartServer()
{
    VaskImsMediatorFactory* factory = m_factory.load();
    // A mediator without a launcher has no server to start, which counts as success.
    VaskImsMediatorServerLauncher* launcher = factory != nullptr ? factory->GetServerLauncher() : nullptr;
    return launcher != nullptr ? launcher->Start() : VASK_OK;
}

int VaskImsMediatorFacade::StopServer()
{
    VaskImsMediatorFactory* factory = m_factory.load();
    VaskImsMediatorServerLauncher* launcher = factory != nullptr ? factory->GetServerLauncher() : nullptr;
    return launcher != nullptr ? launcher->Stop() : VASK_OK;
}
