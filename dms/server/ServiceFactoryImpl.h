// The media server's service factory: the ContentDirectory with the application's CDS action
// factory, the ConnectionManager, and no X_ScheduledRecording.
#ifndef SERVICE_FACTORY_IMPL_H
#define SERVICE_FACTORY_IMPL_H

#include "VaskImsServiceFactory.h"

class ServiceFactoryImpl : public VaskImsServiceFactory
{
  public:
    // Keeps the action factory even when its initialisation fails (it goes with the service
    // factory's clean-up); null then.
    VaskImsContentDirectory* Create_ContentDirectory(MsDBManager* db) override;
    VaskImsConnectionManager* Create_ConnectionManager(MsDBManager* db) override;
    VaskImsXScheduledRecording* Create_XScheduledRecording() override { return nullptr; }
};

#endif
