// The streaming-server launcher of the media server.
#include "SSLauncherImpl.h"

#include <stdio.h>
#include <string.h>

#include <new>

#include "PirlDmsServerTexts.h"
#include "VaskStatus.h"
#include "VaskUtil.h"

namespace
{
// Init gathers the header, parameters, handler factory, contents root and device information in
// members, and Start builds a new server over pointers to them. Init must therefore succeed before
// Start, and the members must stay in place while a server exists, which is why Init and the
// destructor stop it first. Stop deletes only the server, so Start can follow again without
// another Init.
bool empty(const char* text)
{
    return text == nullptr || text[0] == '\0';
}
} // namespace

SSLauncherImpl::SSLauncherImpl() : m_hasInfo(false), m_nac(nullptr) {}

SSLauncherImpl::~SSLauncherImpl()
{
    Stop();
    // The information is freed only after the server that was given a pointer to it is gone.
    PirlDmsServerTexts::FreeInfo(&m_info);
}

void SSLauncherImpl::BuildServerHeader(const char* serverOs, const char* serverOsVersion,
                                       const char* productName, const char* productVersion, char* out)
{
    // "Linux", "5", "App" and "2" give "Linux/5 UPnP/1.0 App/2". One empty half keeps the slash:
    // the version "5" alone gives "/5 UPnP/1.0".
    if (empty(serverOs) && empty(serverOsVersion)) {
        snprintf(out, SERVER_HEADER_SIZE, "UPnP/1.0");
    } else {
        snprintf(out, SERVER_HEADER_SIZE, "%s/%s UPnP/1.0", serverOs != nullptr ? serverOs : "",
                 serverOsVersion != nullptr ? serverOsVersion : "");
    }
    if (!empty(productName) || !empty(productVersion)) {
        // snprintf ends the text within the buffer, so used is at most SERVER_HEADER_SIZE - 1 and
        // the remaining size is at least 1: a long product text is cut, not written past the end.
        size_t used = strlen(out);
        snprintf(out + used, SERVER_HEADER_SIZE - used, " %s/%s", productName != nullptr ? productName : "",
                 productVersion != nullptr ? productVersion : "");
    }
}

int SSLauncherImpl::Init(const char* serverOs, const char* serverOsVersion, const char* productName,
                         const char* productVersion, const PometDeviceInformation* info,
                         const char* contentsRoot, VaskHttpNac* nac)
{
    Stop(); // a running server uses the parameters and the factory replaced below
    m_serverHeader.reset(new (std::nothrow) char[SERVER_HEADER_SIZE]);
    m_contentsRoot.reset(vaskUtilStrDup(contentsRoot != nullptr ? contentsRoot : ""));
    m_param.reset(new (std::nothrow) OrvekHttpServerParam());
    m_factory.reset(new (std::nothrow) IntegratedContentHandlerFactoryImpl);
    // CopyInfo runs only when the four allocations succeeded. For a null info it empties m_info
    // and succeeds, and m_hasInfo below records the absence.
    if (!m_serverHeader || !m_contentsRoot || !m_param || !m_factory ||
        PirlDmsServerTexts::CopyInfo(info, &m_info) != VASK_OK) {
        return VASK_ERR_NO_MEMORY;
    }
    BuildServerHeader(serverOs, serverOsVersion, productName, productVersion, m_serverHeader.get());
    m_param->flag = false;
    m_param->maxWorkers = 8;
    m_param->minWorkers = 1;
    m_param->idleTime = -1;
    m_param->stackSize = 0x100000;
    m_param->workerPriority = 127;
    m_param->acceptorPriority = 127;
    m_param->sendTimeout1 = -1;
    m_param->sendTimeout2 = 300;
    m_hasInfo = info != nullptr;
    m_nac = nac;
    return VASK_OK;
}

int SSLauncherImpl::Start(const VaskImsNwAddress* addresses, unsigned int count)
{
    if (!m_param || !m_factory) {
        return VASK_ERR_FAILURE;
    }
    Stop();
    m_server.reset(new (std::nothrow) VaskImsStreamingServer);
    if (!m_server) {
        return VASK_ERR_NO_MEMORY;
    }
    // The server gets null, not an empty record, when Init was given no information.
    const PometDeviceInformation* info = m_hasInfo ? &m_info : nullptr;
    int rc = m_server->Init(m_param.get(), m_factory.get(), m_nac, m_serverHeader.get(), info,
                            m_contentsRoot.get(), addresses, count, BACKLOG);
    if (rc == VASK_OK) {
        rc = m_server->Start();
    }
    // A server that failed to initialise or start is not kept, so GetServer gives null after a
    // failed Start.
    if (rc != VASK_OK) {
        m_server.reset();
    }
    return rc;
}

int SSLauncherImpl::Stop()
{
    // Without a server there is nothing to do, and the call still succeeds; this lets the other
    // methods call Stop unconditionally.
    if (m_server) {
        m_server->Stop();
        m_server.reset();
    }
    return VASK_OK;
}
