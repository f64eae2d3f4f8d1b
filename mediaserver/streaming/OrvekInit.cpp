// The streaming layer's configuration and its HTTP server object.
#include "OrvekInit.h"

#include <stdio.h>
#include <string.h>

#include <new>

#include "OrvekStatus.h"
#include "PplNetIf.h"
#include "VaskUtil.h"

namespace
{

// Holds the streaming server's settings and builds the HTTP server object from them. Settings
// arrive either as a whole record, which is deep-copied, or as single values; both ways fill the
// same members, and a nonzero m_port marks the object as configured. The setters copy the texts
// they are given, so callers keep their own. CreatexHttpInstance reads those members when it runs,
// so settings must be in place before it is called. The address getters ask the platform about the
// chosen interface, except the netmask lookup by IP, which searches the copied record.
void setEmpty(char* out, int length)
{
    if (out != nullptr && length > 0) {
        out[0] = '\0';
    }
}

void copyBounded(const char* text, char* out, int length)
{
    size_t n = strlen(text);
    if (n >= size_t(length)) {
        n = size_t(length) - 1;
    }
    memcpy(out, text, n);
    out[n] = '\0';
}

// A copy of a text that may be null; false only when memory ran out.
bool dupOptional(const char* text, char** out)
{
    *out = nullptr;
    // A null text is a valid "not set" and counts as success with a null copy.
    if (text == nullptr) {
        return true;
    }
    *out = vaskUtilStrDup(text);
    return *out != nullptr;
}

void freeDeviceInfo(PometDeviceInformation* info)
{
    char** fields[] = {&info->av, &info->hn, &info->cn, &info->mn, &info->mv, &info->pa, &info->pl};
    for (char** field : fields) {
        // Setting each field to null afterwards makes a repeated call harmless.
        delete[] * field;
        *field = nullptr;
    }
}

} // namespace

OrvekInit::OrvekInit(VaskDeviceObserver* observer)
    : m_interface(nullptr), m_port(0), m_serverName(nullptr), m_documentRoot(nullptr), m_flag(false),
      m_deviceInfo(), m_deviceInfoSet(false), m_server(nullptr), m_maxWorkers(8), m_minWorkers(1),
      m_idleTime(-1), m_stackSize(0), m_workerPriority(0), m_acceptorPriority(0), m_sendTimeout1(0),
      m_sendTimeout2(0), m_requestHandlerFactory(nullptr), m_contentHandlerFactory(nullptr), m_param(nullptr),
      m_nac(nullptr), m_observer(observer)
{
}

OrvekInit::~OrvekInit()
{
    // The server was handed the factory and the address of m_deviceInfo, so it goes before both.
    delete m_server;
    delete m_requestHandlerFactory;
    freeParam();
    delete[] m_interface;
    delete[] m_serverName;
    delete[] m_documentRoot;
    freeDeviceInfo(&m_deviceInfo);
}

// Leaves the record's serverName and documentRoot alone: they are the same pointers as
// m_serverName and m_documentRoot, and freeing them here would free them twice.
void OrvekInit::freeParam()
{
    if (m_param == nullptr) {
        return;
    }
    if (m_param->addresses != nullptr) {
        for (uint32_t i = 0; i < m_param->count; ++i) {
            delete[] m_param->addresses[i].ip;
            delete[] m_param->addresses[i].netmask;
        }
        delete[] m_param->addresses;
    }
    delete m_param;
    m_param = nullptr;
}

// Takes a record only once, and only while no port is set; it needs at least one address. A failed
// copy leaves the earlier settings as they were.
int OrvekInit::SetHttpServerParam(const OrvekHttpServerParam* param)
{
    if (param == nullptr || m_param != nullptr || m_port != 0 || param->addresses == nullptr ||
        param->count == 0) {
        return ORVEK_ERR_FAILURE;
    }
    // The member-wise copy still points at the caller's array and texts, so those three pointers
    // are replaced before freeParam could ever reach them.
    OrvekHttpServerParam* copy = new (std::nothrow) OrvekHttpServerParam(*param);
    if (copy == nullptr) {
        return ORVEK_ERR_FAILURE;
    }
    // The trailing () zeroes the entries, so after a partial copy freeParam finds null in the
    // unfilled ones, which delete[] accepts.
    copy->addresses = new (std::nothrow) OrvekHttpServerAddress[param->count]();
    copy->serverName = nullptr;
    copy->documentRoot = nullptr;
    m_param = copy;
    bool ok = copy->addresses != nullptr;
    if (!ok) {
        // Keeps the count in step with the missing array.
        copy->count = 0;
    }
    for (uint32_t i = 0; ok && i < param->count; ++i) {
        const OrvekHttpServerAddress& from = param->addresses[i];
        OrvekHttpServerAddress& to = copy->addresses[i];
        to.port = from.port;
        to.backlog = from.backlog;
        ok = dupOptional(from.ip, &to.ip) && dupOptional(from.netmask, &to.netmask);
    }
    char* serverName = nullptr;
    char* documentRoot = nullptr;
    ok = ok && dupOptional(param->serverName, &serverName) && dupOptional(param->documentRoot, &documentRoot);
    if (!ok) {
        delete[] serverName;
        delete[] documentRoot;
        freeParam();
        return ORVEK_ERR_FAILURE;
    }
    delete[] m_serverName;
    delete[] m_documentRoot;
    // The record copy and this object share the two texts; this object frees them.
    m_serverName = copy->serverName = serverName;
    m_documentRoot = copy->documentRoot = documentRoot;
    m_flag = param->flag;
    m_maxWorkers = param->maxWorkers;
    m_minWorkers = param->minWorkers;
    m_idleTime = param->idleTime;
    m_stackSize = param->stackSize;
    m_workerPriority = param->workerPriority;
    m_acceptorPriority = param->acceptorPriority;
    m_sendTimeout1 = param->sendTimeout1;
    m_sendTimeout2 = param->sendTimeout2;
    // Only the first address supplies m_port; the ports of further addresses stay in the record
    // copy.
    m_port = param->addresses[0].port;
    return ORVEK_OK;
}

// The flag, worker and timeout values are taken on every call, while the port and the two texts
// are accepted only as long as m_port is 0. This form builds no address record.
int OrvekInit::SetHttpServerParam(uint16_t port, const char* serverName, const char* documentRoot, bool flag,
                                  uint32_t maxWorkers, uint32_t minWorkers, int32_t idle, uint32_t stackSize,
                                  uint32_t workerPriority, uint32_t acceptorPriority, int32_t sendTimeout1,
                                  int32_t sendTimeout2)
{
    m_flag = flag;
    m_maxWorkers = maxWorkers;
    m_minWorkers = minWorkers;
    m_idleTime = idle;
    m_stackSize = stackSize;
    m_workerPriority = workerPriority;
    m_acceptorPriority = acceptorPriority;
    m_sendTimeout1 = sendTimeout1;
    m_sendTimeout2 = sendTimeout2;
    if (m_port != 0) {
        return ORVEK_ERR_FAILURE;
    }
    char* name = nullptr;
    char* root = nullptr;
    // Both copies are made before the old texts are released, so running out of memory keeps the
    // old pair.
    if (!dupOptional(serverName, &name) || !dupOptional(documentRoot, &root)) {
        delete[] name;
        delete[] root;
        return ORVEK_ERR_FAILURE;
    }
    delete[] m_serverName;
    delete[] m_documentRoot;
    m_serverName = name;
    m_documentRoot = root;
    m_port = port;
    return ORVEK_OK;
}

// Can set the name only once; a later change goes through ChangeParameter. Null or empty selects
// "eth0".
int OrvekInit::SetInterface(const char* name)
{
    if (m_interface != nullptr) {
        return ORVEK_ERR_FAILURE;
    }
    m_interface = vaskUtilStrDup(name != nullptr && name[0] != '\0' ? name : "eth0");
    return m_interface != nullptr ? ORVEK_OK : ORVEK_ERR_FAILURE;
}

int OrvekInit::SetDeviceInformation(const char* av, const char* hn, const char* cn, const char* mn,
                                    const char* mv, const char* pa, const char* pl)
{
    if (m_deviceInfoSet) {
        return ORVEK_ERR_FAILURE;
    }
    PometDeviceInformation info;
    if (!dupOptional(av, &info.av) || !dupOptional(hn, &info.hn) || !dupOptional(cn, &info.cn) ||
        !dupOptional(mn, &info.mn) || !dupOptional(mv, &info.mv) || !dupOptional(pa, &info.pa) ||
        !dupOptional(pl, &info.pl)) {
        // All or nothing: one failed copy drops the fields already copied, and m_deviceInfoSet
        // stays false so the call can be repeated.
        freeDeviceInfo(&info);
        return ORVEK_ERR_FAILURE;
    }
    // Copying the structure hands the texts over to the member, so the local one must not be freed
    // after this.
    m_deviceInfo = info;
    m_deviceInfoSet = true;
    return ORVEK_OK;
}

int OrvekInit::GetHttpPort(char* out) const
{
    if (out == nullptr) {
        return ORVEK_ERR_FAILURE;
    }
    // The caller's buffer must hold 9 bytes. The largest port, 65535, uses 6 with its NUL.
    snprintf(out, 9, "%d", int(m_port));
    return ORVEK_OK;
}

void OrvekInit::SetHttpServerRequestHandlerFactory(OrvekHttpServerRequestHandlerFactory* f)
{
    // Setting the factory already held must not delete it. This object owns whichever factory it
    // holds and deletes it when replaced or at destruction.
    if (f != m_requestHandlerFactory) {
        delete m_requestHandlerFactory;
    }
    m_requestHandlerFactory = f;
}

int OrvekInit::GetIpAddress(char* out, int length) const
{
    if (out == nullptr || length <= 0) {
        return ORVEK_ERR_FAILURE;
    }
    if (PplGetLocalIpAddress(GetInterface(), out, unsigned(length)) != PPL_STATUS_OK) {
        setEmpty(out, length);
        return ORVEK_ERR_FAILURE;
    }
    return ORVEK_OK;
}

const char* OrvekInit::GetIpAddress() const
{
    // One buffer per thread, so threads don't disturb each other, but the next call on the same
    // thread overwrites the text. It is empty when the lookup failed.
    static thread_local char buffer[100];
    (void)GetIpAddress(buffer, int(sizeof buffer));
    return buffer;
}

int OrvekInit::GetNetmask(char* out, int length) const
{
    if (out == nullptr || length <= 0) {
        return ORVEK_ERR_FAILURE;
    }
    if (PplGetLocalNetmask(GetInterface(), out, unsigned(length)) != PPL_STATUS_OK) {
        setEmpty(out, length);
        return ORVEK_ERR_FAILURE;
    }
    return ORVEK_OK;
}

// Answers from the addresses given with the configuration record, so it fails when none was taken.
// The output is emptied first and stays empty on failure.
int OrvekInit::GetNetmask(const char* ip, char* out, int length) const
{
    if (out == nullptr || length <= 0) {
        return ORVEK_ERR_FAILURE;
    }
    setEmpty(out, length);
    if (ip == nullptr || m_param == nullptr || m_param->addresses == nullptr) {
        return ORVEK_ERR_FAILURE;
    }
    const char* netmask = nullptr;
    bool found = false;
    for (uint32_t i = 0; i < m_param->count; ++i) {
        const OrvekHttpServerAddress& a = m_param->addresses[i];
        if (a.ip != nullptr && strcmp(a.ip, ip) == 0) {
            // The search runs on after a match, so with a duplicate IP the last entry's netmask
            // counts.
            netmask = a.netmask;
            found = true;
        }
    }
    if (!found || netmask == nullptr) {
        return ORVEK_ERR_FAILURE;
    }
    copyBounded(netmask, out, length);
    return ORVEK_OK;
}

int OrvekInit::GetTimeoutValue(int* t1, int* t2) const
{
    if (t1 != nullptr) {
        *t1 = m_sendTimeout1;
    }
    if (t2 != nullptr) {
        *t2 = m_sendTimeout2;
    }
    return ORVEK_OK;
}

// Null and 0 mean "leave as it is". If the name can't be copied, the old name stays and the port
// is not touched either.
int OrvekInit::ChangeParameter(const char* interfaceName, uint16_t port)
{
    if (interfaceName != nullptr) {
        char* copy = vaskUtilStrDup(interfaceName);
        if (copy == nullptr) {
            return ORVEK_ERR_FAILURE;
        }
        delete[] m_interface;
        m_interface = copy;
    }
    if (port != 0) {
        m_port = port;
    }
    return ORVEK_OK;
}

// The caller gets a new server to delete, or null. The factory stays with this object, so a
// default one made here is used again for the next server, even if this call fails later.
NurbHttpServer* OrvekInit::CreatexHttpInstance()
{
    NurbHttpServer* server = new (std::nothrow) NurbHttpServer(m_observer);
    if (server == nullptr) {
        return nullptr;
    }
    if (m_requestHandlerFactory == nullptr) {
        m_requestHandlerFactory = new (std::nothrow) OrvekHttpServerRequestHandlerFactory;
        if (m_requestHandlerFactory == nullptr) {
            delete server;
            return nullptr;
        }
    }
    server->SetRequestHandlerFactory(m_requestHandlerFactory, true);
    if (m_deviceInfoSet) {
        server->SetPometDeviceInformation(&m_deviceInfo);
    }
    if (server->SetServerName(m_serverName) != 0) {
        delete server;
        return nullptr;
    }
    server->SetWorkerThreadAttr(m_minWorkers, m_maxWorkers, m_idleTime, int(m_stackSize),
                                int(m_workerPriority));
    server->SetThreadPriority(int(m_acceptorPriority));
    return server;
}

NurbHttpServer* OrvekInit::GetxHttpInstance()
{
    // The previous server is destroyed before the new one is built, so pointers from earlier calls
    // become invalid even when this returns null. The new server still belongs to this object.
    delete m_server;
    m_server = CreatexHttpInstance();
    return m_server;
}
