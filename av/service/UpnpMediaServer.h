// A hosted MediaServer root device: the device with its ContentDirectory, ConnectionManager
// and a third service (the media server's scheduled recording), which the derived media
// server creates and this class deletes.
#ifndef UPNP_MEDIA_SERVER_H
#define UPNP_MEDIA_SERVER_H

#include "UpnpConnectionManager.h"
#include "UpnpContentDirectory.h"
#include "UpnpDevice.h"

class UpnpMediaServer : public UpnpDevice
{
  public:
    // The texts are referenced, not copied (see UpnpDevice).
    UpnpMediaServer(const char* ipAddress, const char* ssdpPortNumber, const char* descriptionDirectory,
                    const char* descriptionUrl, const char* description, VaskDeviceObserver* observer);
    UpnpMediaServer(const UpnpAddress* addresses, unsigned int count, const char* descriptionDirectory,
                    const char* descriptionUrl, const char* description, VaskDeviceObserver* observer);
    // Finishes the device layer first, so no worker still runs inside a service, waits (at
    // most 5 s) for moderated events still due, then deletes the ContentDirectory, the
    // ConnectionManager and the third service.
    ~UpnpMediaServer() override;

  protected:
    UpnpContentDirectory* m_pContentDirectory;   // owned
    UpnpConnectionManager* m_pConnectionManager; // owned
    UpnpService* m_pThirdService;                // owned

  private:
    UpnpMediaServer(const UpnpMediaServer&) = delete;
    UpnpMediaServer& operator=(const UpnpMediaServer&) = delete;
};

#endif
