// The application's upload mediator factory: the core's client, server and launcher, with
// MediatorActionImpl as the server's action over the media database.
#ifndef PIRL_MEDIATOR_FACTORY_IMPL_H
#define PIRL_MEDIATOR_FACTORY_IMPL_H

#include "MsDBManager.h"
#include "VaskImsMediatorFactory.h"

namespace pirldms
{

class MediatorActionImpl;

class MediatorFactoryImpl : public VaskImsMediatorFactory
{
  public:
    MediatorFactoryImpl() = default;
    explicit MediatorFactoryImpl(MsDBManager* db) : m_db(db) {}
    ~MediatorFactoryImpl() override;

    VaskImsMediatorClient* CreateClient() override;
    int DestroyClient() override;
    VaskImsMediatorServer* CreateServer(vaskImsMediatorUploadList* list) override;
    int DestroyServer() override;
    VaskImsMediatorServerLauncher* CreateLauncher(VaskImsMediatorServer* server) override;
    int DestroyLauncher() override;

    MediatorActionImpl* GetAction() const { return m_action; }
    VaskImsMediatorServer* GetServer() const { return m_server; }

  private:
    MsDBManager* m_db = nullptr;            // not owned
    MediatorActionImpl* m_action = nullptr; // owned, with the server
};

} // namespace pirldms

#endif
