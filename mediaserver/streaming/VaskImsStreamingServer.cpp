// Set-up of the streaming server from the launcher's record.
#include "VaskImsStreamingServer.h"

#include <string.h>

#include <memory>
#include <new>

#include "OrvekInit.h"
#include "OrvekStatus.h"
#include "VaskStatus.h"
#include "VaskUtil.h"

namespace
{
// Builds the streaming layer's configuration from the launcher's values and drives the Orvek
// singleton made over it. Init must succeed before Start, and Start comes before Stop. Stop, or a
// failed Start, destroys the singleton, after which Init is needed again. The private copies
// outlive that and are released by the next Init or the destructor.
const size_t kNetmaskSize = 16;
}

VaskImsStreamingServer::VaskImsStreamingServer()
    : m_initialized(false), m_param(), m_factory(nullptr), m_serverName(nullptr), m_documentRoot(nullptr),
      m_addresses(nullptr), m_addressCount(0), m_orvek(nullptr)
{
}

VaskImsStreamingServer::~VaskImsStreamingServer()
{
    // The pointer is set only by a successful Init, so an object whose Init was refused does not
    // destroy a singleton that runs for another configuration.
    if (m_orvek != nullptr) {
        Orvek::Destroy();
    }
    freeCopies();
}

void VaskImsStreamingServer::freeCopies()
{
    for (unsigned int i = 0; i < m_addressCount; ++i) {
        delete[] m_addresses[i].ip;
        delete[] m_addresses[i].netmask;
    }
    delete[] m_addresses;
    m_addresses = nullptr;
    m_addressCount = 0;
    delete[] m_serverName;
    m_serverName = nullptr;
    delete[] m_documentRoot;
    m_documentRoot = nullptr;
    // The record holds bare pointers to the texts and addresses just deleted, so it is cleared
    // with them.
    m_param = OrvekHttpServerParam();
}

// Drops the pointer without deleting anything; callers run Orvek::Destroy first. The copies stay.
void VaskImsStreamingServer::forget()
{
    m_orvek = nullptr;
    m_initialized = false;
}

int VaskImsStreamingServer::Init(OrvekHttpServerParam* param, OrvekContentHandlerFactory* factory,
                                 VaskHttpNac* nac, const char* serverName, const PometDeviceInformation* info,
                                 const char* documentRoot, const VaskImsNwAddress* addresses,
                                 unsigned int count, unsigned int backlog)
{
    // An initialised object is refused before anything changes, so the running configuration keeps
    // its copies.
    if (m_initialized || param == nullptr || addresses == nullptr || count == 0) {
        return VASK_ERR_FAILURE;
    }
    // Releases what an earlier Init left, since Stop keeps the copies.
    freeCopies();
    m_param = *param;
    m_factory = factory;
    bool ok = true;
    if (serverName != nullptr) {
        ok = (m_serverName = vaskUtilStrDup(serverName)) != nullptr;
    }
    if (ok && documentRoot != nullptr) {
        ok = (m_documentRoot = vaskUtilStrDup(documentRoot)) != nullptr;
    }
    if (ok) {
        m_addresses = new (std::nothrow) OrvekHttpServerAddress[count]();
        ok = m_addresses != nullptr;
        // The count is set before the texts are copied; with the entries zeroed, freeCopies can
        // then clean up after a failure at any index.
        m_addressCount = ok ? count : 0;
    }
    for (unsigned int i = 0; ok && i < count; ++i) {
        OrvekHttpServerAddress& to = m_addresses[i];
        to.port = uint16_t(addresses[i].port);
        to.backlog = backlog;
        if (addresses[i].ipAddress != nullptr) {
            ok = (to.ip = vaskUtilStrDup(addresses[i].ipAddress)) != nullptr;
        }
        if (ok && addresses[i].netmask != nullptr) {
            ok = (to.netmask = vaskUtilStrDup(addresses[i].netmask, kNetmaskSize - 1)) != nullptr;
        }
    }
    if (!ok) {
        freeCopies();
        return VASK_ERR_FAILURE;
    }
    // The separate arguments replace these four fields of the caller's record, even where a name
    // or root is null.
    m_param.addresses = m_addresses;
    m_param.count = count;
    m_param.serverName = m_serverName;
    m_param.documentRoot = m_documentRoot;

    // Until release, each failing return deletes this configuration through the pointer.
    std::unique_ptr<OrvekInit> init(new (std::nothrow) OrvekInit(nullptr));
    if (!init || init->SetHttpServerParam(&m_param) != ORVEK_OK ||
        (info != nullptr && init->SetDeviceInformation(info->av, info->hn, info->cn, info->mn, info->mv,
                                                       info->pa, info->pl) != ORVEK_OK)) {
        freeCopies();
        return VASK_ERR_FAILURE;
    }
    init->SetContentHandlerFactory(factory);
    init->SetHttpNac(nac);
    Orvek* orvek = Orvek::Init(init.get());
    // Comparing the pointers shows whose configuration the singleton uses; a non-null result alone
    // does not prove that this one was taken.
    if (orvek == nullptr || orvek->GetDevInit() != init.get()) {
        // Another configuration runs: this one was not taken over.
        freeCopies();
        return VASK_ERR_FAILURE;
    }
    init.release(); // the singleton owns it now
    m_orvek = orvek;
    m_initialized = true;
    return VASK_OK;
}

int VaskImsStreamingServer::Start()
{
    if (!m_initialized || m_orvek == nullptr) {
        return VASK_ERR_FAILURE;
    }
    if (m_orvek->StartHttpServer() != ORVEK_OK) {
        Orvek::Destroy();
        forget();
        return VASK_ERR_FAILURE;
    }
    return VASK_OK;
}

int VaskImsStreamingServer::Stop()
{
    if (!m_initialized || m_orvek == nullptr) {
        return VASK_ERR_FAILURE;
    }
    // The result is kept because the singleton is gone before it is returned; a failure here still
    // leaves the object uninitialised.
    int stopped = m_orvek->StopHttpServer();
    // Also after a failed stop: a singleton left alive would make the next start listen on
    // the old addresses, port and document root.
    Orvek::Destroy();
    forget();
    return stopped == ORVEK_OK ? VASK_OK : VASK_ERR_FAILURE;
}
