// Builds the upload mediator: the application's client, server and launcher over one upload
// list, bound to the process-wide facade.
#ifndef VASK_IMS_MEDIATOR_FACTORY_H
#define VASK_IMS_MEDIATOR_FACTORY_H

#include <stdint.h>

#include "VaskImsMediatorClient.h"
#include "VaskImsMediatorServer.h"
#include "vaskImsMediatorUploadList.h"

class VaskImsMediatorFactory
{
  public:
    VaskImsMediatorFactory();
    // Deletes the facade when it is bound to this factory.
    virtual ~VaskImsMediatorFactory();

    VaskImsMediatorFactory(const VaskImsMediatorFactory&) = delete;
    VaskImsMediatorFactory& operator=(const VaskImsMediatorFactory&) = delete;

    // The Destroy operations delete what m_client, m_server and m_launcher point to (each may
    // be null); Finalize clears the pointers after them.
    virtual VaskImsMediatorClient* CreateClient() = 0;
    virtual int DestroyClient() = 0;
    virtual uint32_t GetMaxNumOfUploadingList();
    virtual VaskImsMediatorServer* CreateServer(vaskImsMediatorUploadList* uploadList);
    virtual int DestroyServer();
    virtual VaskImsMediatorServerLauncher* CreateLauncher(VaskImsMediatorServer* server);
    virtual int DestroyLauncher();

    // 0; VASK_ERR_FAILURE without a client or for a launcher without a server;
    // VASK_ERR_NO_MEMORY. Every failure finalises what was made.
    int Initialize();
    // Destroys client, server and launcher and deletes the upload list; a second call frees
    // nothing twice. 0.
    int Finalize();
    VaskImsMediatorClient* GetClient() const { return m_client; }
    VaskImsMediatorServerLauncher* GetServerLauncher() const { return m_launcher; }
    vaskImsMediatorUploadList* GetUploadList() const { return m_uploadList; }

  protected:
    VaskImsMediatorClient* m_client;
    VaskImsMediatorServer* m_server;
    VaskImsMediatorServerLauncher* m_launcher;
    vaskImsMediatorUploadList* m_uploadList;
};

#endif
