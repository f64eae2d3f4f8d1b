// The media server's UPnP MediaServer device: made by the launcher at every start, with a fresh
// set of services from the service factory, and deleted at every stop.
#ifndef VASK_IMS_MEDIA_SERVER_H
#define VASK_IMS_MEDIA_SERVER_H

#include "MsDBManager.h"
#include "UpnpMediaServer.h"
#include "VaskImsServiceFactory.h"

class VaskImsMediaServer : public UpnpMediaServer
{
  public:
    // The texts are kept by pointer (see UpnpDevice); the addresses are copied. Neither the
    // factory nor the database is owned. Check GetInitResult and IsMemoryAllocated.
    VaskImsMediaServer(const UpnpAddress* addresses, unsigned count, const char* documentRoot,
                       const char* descriptionPath, const char* descriptionBuffer,
                       VaskImsServiceFactory* factory, MsDBManager* db);
    // Finishes the device layer (no worker runs in a service any more), deletes
    // X_ScheduledRecording, ConnectionManager and ContentDirectory, then the action factory.
    ~VaskImsMediaServer() override;

    // 0 when the services were made; else the service factory's code.
    int GetInitResult() const { return m_initResult; }

  private:
    int init(const UpnpAddress* addresses, unsigned count);

    VaskImsServiceFactory* m_pServiceFactory;
    MsDBManager* m_pDatabase;
    int m_initResult;
};

#endif
