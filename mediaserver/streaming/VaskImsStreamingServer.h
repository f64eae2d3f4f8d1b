// The streaming server as the application's launcher builds it: copies the configuration,
// makes the streaming layer's singleton over it, and starts and stops it.
#ifndef VASK_IMS_STREAMING_SERVER_H
#define VASK_IMS_STREAMING_SERVER_H

#include "Orvek.h"
#include "OrvekContentHandler.h"
#include "OrvekHttpServerParam.h"
#include "PometDeviceInformation.h"
#include "VaskHttpNac.h"
#include "VaskImsNwAddress.h"

// Results are 0 or VASK_ERR_FAILURE.
class VaskImsStreamingServer
{
  public:
    VaskImsStreamingServer();
    // Destroys the singleton when it still holds it.
    virtual ~VaskImsStreamingServer();

    VaskImsStreamingServer(const VaskImsStreamingServer&) = delete;
    VaskImsStreamingServer& operator=(const VaskImsStreamingServer&) = delete;

    // Fails when initialised already, on memory, or when a singleton with another
    // configuration exists (the new configuration is then freed).
    virtual int Init(OrvekHttpServerParam* param, OrvekContentHandlerFactory* factory, VaskHttpNac* nac,
                     const char* serverName, const PometDeviceInformation* info, const char* documentRoot,
                     const VaskImsNwAddress* addresses, unsigned int count, unsigned int backlog);
    // A failed start destroys the singleton: the object is no longer initialised.
    virtual int Start();
    // Always destroys the singleton; fails when not initialised or when the server was not
    // running.
    virtual int Stop();

    bool IsInitialized() const { return m_initialized; }
    Orvek* GetOrvek() const { return m_orvek; }

  private:
    void freeCopies();
    void forget();

    bool m_initialized;
    OrvekHttpServerParam m_param;
    OrvekContentHandlerFactory* m_factory;
    char* m_serverName;
    char* m_documentRoot;
    OrvekHttpServerAddress* m_addresses;
    unsigned int m_addressCount;
    Orvek* m_orvek;
};

#endif
