// The process-wide face of the upload mediator: the client that the CDS actions and the
// content handlers send through, and the start and stop of its server.
#ifndef VASK_IMS_MEDIATOR_FACADE_H
#define VASK_IMS_MEDIATOR_FACADE_H

#include <atomic>

#include "VaskImsMediatorClient.h"

class VaskImsMediatorFactory;

// Made and bound on the media server's start-up thread; read by workers afterwards.
class VaskImsMediatorFacade
{
  public:
    // Creates the facade once and (re)binds the factory; null when memory runs out.
    static VaskImsMediatorFacade* getInstance(VaskImsMediatorFactory& factory);
    // The facade, or null.
    static VaskImsMediatorFacade* GetInstance();
    static void deleteInstance();

    VaskImsMediatorClient* GetClient() const;
    VaskImsMediatorFactory* GetFactory() const { return m_factory.load(); }
    // The launcher's Start and Stop; 0 without a launcher.
    int StartServer();
    int StopServer();

    VaskImsMediatorFacade(const VaskImsMediatorFacade&) = delete;
    VaskImsMediatorFacade& operator=(const VaskImsMediatorFacade&) = delete;

  private:
    VaskImsMediatorFacade() : m_factory(nullptr) {}

    std::atomic<VaskImsMediatorFactory*> m_factory;
    static std::atomic<VaskImsMediatorFacade*> s_instance;
};

#endif
