// Building and tearing down the upload mediator.
#include "VaskImsMediatorFactory.h"

#include <new>

#include "VaskImsMediatorFacade.h"
#include "VaskStatus.h"

// Builds the client, the upload list and an optional server with its launcher, then publishes
// itself through the facade. Finalize takes the parts down again and also serves as the undo of a
// half-done Initialize. The server and launcher makers here return null, so a subclass must
// override them to get a server.
VaskImsMediatorFactory::VaskImsMediatorFactory()
    : m_client(nullptr), m_server(nullptr), m_launcher(nullptr), m_uploadList(nullptr)
{
}

VaskImsMediatorFactory::~VaskImsMediatorFactory()
{
    VaskImsMediatorFacade* facade = VaskImsMediatorFacade::GetInstance();
    // A facade since bound to another factory is left alone. The client, server and launcher are
    // not destroyed here, so Finalize must run before the destructor.
    if (facade != nullptr && facade->GetFactory() == this) {
        VaskImsMediatorFacade::deleteInstance();
    }
    delete m_uploadList;
}

uint32_t VaskImsMediatorFactory::GetMaxNumOfUploadingList()
{
    return 10;
}
VaskImsMediatorServer* VaskImsMediatorFactory::CreateServer(vaskImsMediatorUploadList*)
{
    return nullptr;
}
int VaskImsMediatorFactory::DestroyServer()
{
    return VASK_OK;
}
VaskImsMediatorServerLauncher* VaskImsMediatorFactory::CreateLauncher(VaskImsMediatorServer*)
{
    return nullptr;
}
int VaskImsMediatorFactory::DestroyLauncher()
{
    return VASK_OK;
}

int VaskImsMediatorFactory::Initialize()
{
    m_client = CreateClient();
    if (m_client == nullptr) {
        Finalize();
        return VASK_ERR_FAILURE;
    }
    uint32_t max = GetMaxNumOfUploadingList();
    // An override that returns 0 gets a client alone, with no list, server or launcher.
    if (max != 0) {
        m_uploadList = new (std::nothrow) vaskImsMediatorUploadList(max);
        if (m_uploadList == nullptr) {
            Finalize();
            return VASK_ERR_NO_MEMORY;
        }
        m_server = CreateServer(m_uploadList);
        m_launcher = CreateLauncher(m_server);
        // A launcher needs a server to run; a server without a launcher, or neither, is accepted.
        if (m_launcher != nullptr && m_server == nullptr) {
            Finalize();
            return VASK_ERR_FAILURE;
        }
    }
    // Comes last, so the facade is bound to this factory only once its parts exist.
    if (VaskImsMediatorFacade::getInstance(*this) == nullptr) {
        Finalize();
        return VASK_ERR_NO_MEMORY;
    }
    return VASK_OK;
}

int VaskImsMediatorFactory::Finalize()
{
    // The launcher and the server go before the list their thread reads.
    DestroyLauncher();
    m_launcher = nullptr;
    DestroyServer();
    m_server = nullptr;
    DestroyClient();
    m_client = nullptr;
    // Before the delete, so that no mediator end can fetch a pointer to a freed list.
    VaskImsMediator::Unbind(m_uploadList, nullptr);
    delete m_uploadList;
    m_uploadList = nullptr;
    return VASK_OK;
}
