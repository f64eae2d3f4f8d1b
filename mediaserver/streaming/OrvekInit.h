// The configuration of the streaming HTTP layer (addresses, port, Server value, document
// root, worker pool, give-up limits, device information, access control, content-handler
// factory) and the maker of its HTTP server object.
#ifndef ORVEK_INIT_H
#define ORVEK_INIT_H

#include <stdint.h>

#include "NurbHttpServer.h"
#include "OrvekContentHandler.h"
#include "OrvekHttpServerParam.h"
#include "OrvekHttpServerRequestHandler.h"
#include "PometDeviceInformation.h"
#include "VaskDeviceObserver.h"
#include "VaskHttpNac.h"

// Results are 0 or ORVEK_ERR_FAILURE unless stated. Set up on one thread; while the server
// runs its workers only read it.
class OrvekInit
{
  public:
    explicit OrvekInit(VaskDeviceObserver* observer);
    // Deletes the HTTP server object first: its workers give their handlers back through
    // the request-handler factory, which goes after it.
    virtual ~OrvekInit();

    OrvekInit(const OrvekInit&) = delete;
    OrvekInit& operator=(const OrvekInit&) = delete;

    // Copies the record (addresses and texts); the port becomes the first address's. Fails
    // when a record or a port is set already, and for a record without addresses.
    int SetHttpServerParam(const OrvekHttpServerParam* param);
    // The same without addresses: the values are stored first, then it fails when a port is
    // set already.
    int SetHttpServerParam(uint16_t port, const char* serverName, const char* documentRoot, bool flag,
                           uint32_t maxWorkers, uint32_t minWorkers, int32_t idle, uint32_t stackSize,
                           uint32_t workerPriority, uint32_t acceptorPriority, int32_t sendTimeout1,
                           int32_t sendTimeout2);
    // Null or empty means "eth0"; fails when one is set already.
    int SetInterface(const char* name);
    // Keeps copies of the seven texts (null ones stay null); fails when set already.
    int SetDeviceInformation(const char* av, const char* hn, const char* cn, const char* mn, const char* mv,
                             const char* pa, const char* pl);
    void SetContentHandlerFactory(OrvekContentHandlerFactory* factory) { m_contentHandlerFactory = factory; }
    OrvekContentHandlerFactory* GetContentHandlerFactory() const { return m_contentHandlerFactory; }
    void SetHttpNac(VaskHttpNac* nac) { m_nac = nac; }
    VaskHttpNac* GetHttpNac() const { return m_nac; }
    const char* GetDocRoot() const { return m_documentRoot; }
    const OrvekHttpServerParam* GetHttpServerParam() const { return m_param; }
    uint16_t GetHttpPort() const { return m_port; }
    // The port as "%d" text in at most 8 characters.
    int GetHttpPort(char* out) const;
    const char* GetInterface() const { return m_interface != nullptr ? m_interface : "eth0"; }
    // Deletes the previous factory and keeps f.
    void SetHttpServerRequestHandlerFactory(OrvekHttpServerRequestHandlerFactory* f);

    // The interface's address; an empty text and ORVEK_ERR_FAILURE when it has none.
    int GetIpAddress(char* out, int length) const;
    // The same into a buffer of the calling thread (100 bytes).
    const char* GetIpAddress() const;
    int GetNetmask(char* out, int length) const;
    // The netmask configured for the address ip (exact text; the last match wins); an empty
    // text and ORVEK_ERR_FAILURE when none is.
    int GetNetmask(const char* ip, char* out, int length) const;
    // The give-up limits of stalled sends, in seconds: stalling allowed, and all others. 0.
    int GetTimeoutValue(int* t1, int* t2) const;
    // Replaces the interface when given and the port when not 0.
    int ChangeParameter(const char* interfaceName, uint16_t port);

    // A new server object with the request-handler factory, the device information, the
    // Server value and the worker attributes; null when memory runs out.
    virtual NurbHttpServer* CreatexHttpInstance();
    // Deletes the previous server object and keeps a new one.
    NurbHttpServer* GetxHttpInstance();

  private:
    void freeParam();

    char* m_interface;
    uint16_t m_port;
    char* m_serverName;
    char* m_documentRoot;
    bool m_flag;
    PometDeviceInformation m_deviceInfo;
    bool m_deviceInfoSet;
    NurbHttpServer* m_server;
    uint32_t m_maxWorkers;
    uint32_t m_minWorkers;
    int32_t m_idleTime;
    uint32_t m_stackSize;
    uint32_t m_workerPriority;
    uint32_t m_acceptorPriority;
    int32_t m_sendTimeout1;
    int32_t m_sendTimeout2;
    OrvekHttpServerRequestHandlerFactory* m_requestHandlerFactory;
    OrvekContentHandlerFactory* m_contentHandlerFactory;
    OrvekHttpServerParam* m_param;
    VaskHttpNac* m_nac;
    VaskDeviceObserver* m_observer;
};

#endif
