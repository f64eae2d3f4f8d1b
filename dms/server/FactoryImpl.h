// The media server's factory: hands the core the description, the specification over the
// configuration, the streaming launcher, the interface monitor, the services and the upload
// mediator of this application.
#ifndef FACTORY_IMPL_H
#define FACTORY_IMPL_H

#include "PirlDmsDeviceSpec.h"
#include "VaskImsFactory.h"

class FactoryImpl : public VaskImsFactory
{
  public:
    enum { MONITOR_POLL_MS = 1000 };

    // None is owned; nac may be null.
    FactoryImpl(MsDBManager* db, VaskHttpNac* nac, PirlDmsDeviceSpec* spec)
        : VaskImsFactory(db, nac), m_pSpec(spec)
    {
    }

    VaskImsDeviceDescription* CreateDeviceDescription() override;
    VaskImsDeviceSpec* CreateDeviceSpec() override;
    VaskImsSSLauncher* CreateSsLauncher() override;
    VaskImsNwIfMonitor* CreateNwIfMonitor() override;
    VaskImsServiceFactory* CreateServiceFactory() override;
    VaskImsMediatorFactory* CreateMediatorFactory(MsDBManager* db) override;

    // The monitor's AddNwIf / RemoveNwIf; VASK_ERR_FAILURE before Initialize made it.
    int AddMonitor(const char* name);
    int RemoveMonitor(const char* name);

  private:
    PirlDmsDeviceSpec* m_pSpec; // not owned
};

#endif
