// A UPnP HTTP server over the HTTP server framework: one per device stack (device mode) and
// one per GENA control point (control-point mode, NOTIFY only). Backlog 8, one to eight
// workers, 5000 ms time-outs; the request meaning is upnpHttpServerRequestHandler's.
#ifndef UPNP_HTTP_SERVER_H
#define UPNP_HTTP_SERVER_H

#include <memory>

#include "NurbHttpServerCommon.h"
#include "UpnpAddress.h"
#include "VaskDeviceObserver.h"
#include "VaskHttpNac.h"
#include "nurbHttpServerMain.h"
#include "upnpHttpServerRequestHandler.h"

class upnpSoapServer;
class UpnpGenaControlPoint;

class upnpHttpServer
{
  public:
    static constexpr uint32_t m_BACKLOG = 8;
    static constexpr uint32_t m_MAX_WORKERS = 8;
    static const char* const m_DEFAULT_SERVER_NAME;

    // The address texts are borrowed: the caller keeps them alive while the server exists.
    upnpHttpServer(const UpnpAddress* addresses, unsigned int count, bool controlPoint,
                   VaskDeviceObserver* observer);
    virtual ~upnpHttpServer(); // stops a running server

    bool IsReady() const { return m_ready; }

    // 2001 when not ready; 2002 when the acceptor cannot be made; else the framework's start.
    // A failed start releases the acceptor; the next start builds a new one.
    virtual int Start();
    virtual int Stop(); // 0
    virtual void SetGenaControlPoint(UpnpGenaControlPoint* controlPoint);

    // Texts referenced, not copied; they act on the next start.
    void SetHttpNac(VaskHttpNac* nac);
    void SetServerName(const char* name);
    void SetRootDirectory(const char* directory);
    void SetSoapServer(upnpSoapServer* server);
    // Non-empty values replace the own-information and physical-unit values.
    void SetPometDeviceInformation(const char* ownInfo, const char* physicalUnitInfo);

  private:
    upnpHttpServer(const upnpHttpServer&) = delete;
    upnpHttpServer& operator=(const upnpHttpServer&) = delete;

    bool m_ready;
    std::unique_ptr<VaskServerSocketAddress[]> m_addresses;
    std::unique_ptr<nurbHttpServerParam> m_param;
    VaskDeviceObserver* m_observer;
    std::unique_ptr<nurbHttpServerMain> m_acceptor; // null until a start, after a stop or a failed start
    std::unique_ptr<upnpHttpServerRequestHandlerFactory> m_factory;
};

#endif
