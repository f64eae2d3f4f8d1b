// The UPnP HTTP servers' parameter record and acceptor life cycle.
#include "upnpHttpServer.h"

#include <new>

#include "UpnpStatus.h"

// Used in device mode until SetServerName replaces it; a control point starts with no server name.
const char* const upnpHttpServer::m_DEFAULT_SERVER_NAME = "FedoraCore/2 UPnP/1.0 VASK-X/1.9.1";

upnpHttpServer::upnpHttpServer(const UpnpAddress* addresses, unsigned int count, bool controlPoint,
                               VaskDeviceObserver* observer)
    : m_ready(false), m_observer(observer)
{
    // The early returns leave m_ready false. Start then refuses with VASK_ERR_CREATE, and the
    // setters test their pointers because these objects may not exist.
    if (addresses == nullptr || count == 0) {
        return;
    }
    m_addresses.reset(new (std::nothrow) VaskServerSocketAddress[count]);
    m_param.reset(new (std::nothrow) nurbHttpServerParam());
    m_factory.reset(new (std::nothrow) upnpHttpServerRequestHandlerFactory());
    if (!m_addresses || !m_param || !m_factory) {
        return;
    }
    for (unsigned int i = 0; i < count; ++i) {
        m_addresses[i].address = addresses[i].ipAddress;
        m_addresses[i].port = (uint16_t)addresses[i].port;
        m_addresses[i].backlog = m_BACKLOG;
    }
    nurbHttpServerParam& param = *m_param;
    param.acceptorStackSize = nurbHttpServerParam::m_DEFAULT_STACK_SIZE;
    param.acceptorPriority = nurbHttpServerParam::m_DEFAULT_PRIORITY;
    // The record holds plain pointers to the address array and the factory. This object owns both
    // and has to keep them while an acceptor uses the record.
    param.addresses = m_addresses.get();
    param.addressCount = count;
    param.factory = m_factory.get();
    param.createWithThread = true;
    param.recvTimeout = 5000;
    param.sendTimeout = 5000;
    param.keepAliveTime = 5000;
    param.serverName = controlPoint ? nullptr : m_DEFAULT_SERVER_NAME;
    param.minWorkers = 1;
    param.maxWorkers = m_MAX_WORKERS;
    param.workerIdleTime = -1;
    param.workerStackSize = nurbHttpServerParam::m_DEFAULT_STACK_SIZE;
    param.workerPriority = nurbHttpServerParam::m_DEFAULT_PRIORITY;
    param.role = controlPoint ? NURB_HTTP_ROLE_CLIENT : NURB_HTTP_ROLE_DEVICE;
    // The factory passes the mode on to the handlers, which then accept NOTIFY alone. The observer
    // is dropped, so the acceptor is made with a null one.
    if (controlPoint) {
        m_factory->SetIsControlPoint();
        m_observer = nullptr;
    }
    m_ready = true;
}

upnpHttpServer::~upnpHttpServer()
{
    // The acceptor has to be gone before the members are destroyed: m_factory is declared after
    // m_acceptor and would otherwise be destroyed first, while the acceptor could still use it.
    Stop();
}

int upnpHttpServer::Start()
{
    if (!m_ready) {
        return VASK_ERR_CREATE;
    }
    if (!m_acceptor) {
        // A new acceptor for each start: a failed or stopped one is never restarted.
        m_acceptor.reset(new (std::nothrow) nurbHttpServerMain(m_observer));
        if (!m_acceptor) {
            return VASK_ERR_NO_MEMORY;
        }
    }
    // The acceptor gets the record itself, with whatever the setters have put into it up to now.
    int result = m_acceptor->StartServer(m_param.get());
    if (result != VASK_OK) {
        m_acceptor.reset();
    }
    return result;
}

int upnpHttpServer::Stop()
{
    if (m_acceptor) {
        // The order matters: ask for the stop, join, and only then destroy the acceptor. Without
        // an acceptor there is nothing to do, so a repeated Stop also returns VASK_OK.
        m_acceptor->StopServer(false);
        m_acceptor->JoinServer();
        m_acceptor.reset();
    }
    return VASK_OK;
}

void upnpHttpServer::SetGenaControlPoint(UpnpGenaControlPoint* controlPoint)
{
    if (m_factory) {
        m_factory->SetGenaControlPoint(controlPoint);
    }
}

void upnpHttpServer::SetHttpNac(VaskHttpNac* nac)
{
    if (m_param) {
        m_param->nac = nac;
    }
}

void upnpHttpServer::SetServerName(const char* name)
{
    if (m_param) {
        m_param->serverName = name;
    }
}

void upnpHttpServer::SetRootDirectory(const char* directory)
{
    if (m_factory) {
        // The factory gives the directory to handlers when it creates them.
        m_factory->SetRootDirectory(directory);
    }
}

void upnpHttpServer::SetSoapServer(upnpSoapServer* server)
{
    if (m_factory) {
        m_factory->SetSoapServer(server);
    }
}

void upnpHttpServer::SetPometDeviceInformation(const char* ownInfo, const char* physicalUnitInfo)
{
    if (!m_param) {
        return;
    }
    // The two values are judged separately. Null or empty keeps what the record already holds, so
    // a value cannot be cleared this way.
    if (ownInfo != nullptr && ownInfo[0] != '\0') {
        m_param->xavInfo = ownInfo;
    }
    if (physicalUnitInfo != nullptr && physicalUnitInfo[0] != '\0') {
        m_param->physicalUnitInfo = physicalUnitInfo;
    }
}
