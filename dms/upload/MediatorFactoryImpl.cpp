// The mediator factory of the media-server application.
#include "MediatorFactoryImpl.h"

#include <new>

#include "MediatorActionImpl.h"

namespace pirldms
{

// Creates the mediator's client, server and launcher and keeps each in a member, so that the
// matching Destroy call can delete it and clear the pointer. The server works through a
// MediatorActionImpl owned here, so CreateServer makes the action first and DestroyServer deletes
// it last. Allocations do not throw: a failed one is returned as null.
MediatorFactoryImpl::~MediatorFactoryImpl()
{
    Finalize();
    delete m_action;
}

VaskImsMediatorClient* MediatorFactoryImpl::CreateClient()
{
    m_client = new (std::nothrow) VaskImsMediatorClient(nullptr, nullptr);
    return m_client;
}

int MediatorFactoryImpl::DestroyClient()
{
    delete m_client;
    m_client = nullptr;
    return 0;
}

VaskImsMediatorServer* MediatorFactoryImpl::CreateServer(vaskImsMediatorUploadList* list)
{
    delete m_action;
    m_action = new (std::nothrow) MediatorActionImpl(m_db);
    if (m_action == nullptr) {
        return nullptr;
    }
    // If this allocation fails, the action stays in m_action until DestroyServer, the next
    // CreateServer or the destructor deletes it.
    m_server = new (std::nothrow) VaskImsMediatorServer(list, m_action);
    return m_server;
}

int MediatorFactoryImpl::DestroyServer()
{
    delete m_server;
    m_server = nullptr;
    delete m_action;
    m_action = nullptr;
    return 0;
}

VaskImsMediatorServerLauncher* MediatorFactoryImpl::CreateLauncher(VaskImsMediatorServer* server)
{
    m_launcher = new (std::nothrow) VaskImsMediatorServerLauncher(server);
    return m_launcher;
}

int MediatorFactoryImpl::DestroyLauncher()
{
    delete m_launcher;
    m_launcher = nullptr;
    return 0;
}

} // namespace pirldms
