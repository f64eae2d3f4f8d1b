// SSDP device: advertisement groups on the device's timer, the search thread and its
// pending unicast answers.
#include "upnpSsdpDevice.h"

#include <arpa/inet.h>
#include <stdio.h>
#include <string.h>

#include <new>

#include "PplMisc.h"
#include "PplNetIf.h"
#include "PplSocket.h"
#include "UpnpDevSsdpInfo.h"
#include "UpnpLog.h"
#include "UpnpStatus.h"
#include "VaskAddress.h"
#include "VaskHttpAccessInfo.h"
#include "VaskHttpResponse.h"
#include "VaskLock.h"

namespace
{

// Announces a device by alive and byebye multicasts from timer tasks and answers M-SEARCH requests
// from a thread of its own. Start opens the sockets, builds every alive message once as a trial,
// then starts the timer and the thread. Each pass of the thread takes at most one datagram, queues
// its answers with staggered send times and sends those that are due. Stop joins the thread, lets
// the cancelled periodic task send the byebye group, and closes the sockets last. Settings change
// only while stopped, because both senders read them without m_stateLock.
constexpr int kThreadPriority = 127;
constexpr int kThreadStack = 1024 * 1024;
constexpr int kTimerCapacity = 10;
// Room for a type, ":" and a version, and for a UDN, "::" and such a type (511 characters each).
constexpr size_t kTypeSize = 1100;
// The longest USN needs 511 + 2 + 1023 + 1 = 1537 bytes, the longest type 1024, so snprintf never
// cuts either.
constexpr size_t kTextSize = 1700;

typedef upnpSsdpDescriptionDataList::Node DataNode;

// A decimal text that fits a signed 32-bit integer.
bool readVersion(const char* text, long long* out)
{
    if (*text == '\0') {
        return false;
    }
    long long value = 0;
    int digits = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        // Ten digits at most keep value far inside long long before the range test below.
        // "2147483647" passes, "2147483648" fails there, and a sign or an eleventh digit, even a
        // leading zero, fails here.
        if (*p < '0' || *p > '9' || ++digits > 10) {
            return false;
        }
        value = value * 10 + (*p - '0');
    }
    if (value > 2147483647LL) {
        return false;
    }
    *out = value;
    return true;
}

// ST is the node's type, ':' and a version not above the node's; *requested is that version text.
bool matchesType(const char* st, const DataNode* node, const char** requested)
{
    size_t length = strlen(node->m_type);
    // strncmp has matched length characters, so st is at least that long and st[length] may be
    // read. The ':' test keeps a type that merely begins with the node's type from matching.
    if (strncmp(st, node->m_type, length) != 0 || st[length] != ':' || st[length + 1] == '\0') {
        return false;
    }
    long long asked = 0;
    long long offered = 0;
    // A node of version 3 matches a search for 2 or 3 but not 4. A version that is not a number on
    // either side matches nothing.
    if (!readVersion(st + length + 1, &asked) || !readVersion(node->m_version, &offered) || asked > offered) {
        return false;
    }
    *requested = st + length + 1;
    return true;
}

int64_t msUntil(const PplTime& now, const PplTime& due)
{
    int64_t us = (due.sec - now.sec) * 1000000 + (due.usec - now.usec);
    // Rounded up, so 1500 us gives 2 ms and 1 us gives 1 ms. Rounding down would give 0 during the
    // last millisecond, and the search loop would spin until the answer is due.
    return us > 0 ? (us + 999) / 1000 : 0;
}

} // namespace

upnpSsdpDevice::upnpSsdpDevice(VaskDeviceObserver* observer)
    : m_ready(false), m_started(false), m_searchThread(), m_searchRunning(false), m_threadFactory(-1, -1),
      m_timer(m_threadFactory, kTimerCapacity, false), m_firstAdvertisementSent(false),
      m_physicalUnitInfo(nullptr), m_serverInfo(nullptr),
      m_serverName(upnpSsdpMessage::m_DEFAULT_SERVER_NAME),
      m_descriptions(new (std::nothrow) upnpSsdpDescriptionHandler),
      m_responses(new (std::nothrow) upnpSsdpSearchResponseList), m_pendingCount(0), m_unicastSocket(-1),
      m_nac(nullptr), m_messagesPerSet(0), m_observer(observer), m_lastTick{0, 0}, m_lastTickValid(false),
      m_seed(0), m_periodicTask{this, false, nullptr, nullptr, nullptr, UPNP_SSDP_NOTIFICATION_ALIVE}
{
    // The constructor cannot return an error, so a failed allocation is kept here and the public
    // calls report it as VASK_ERR_CREATE.
    m_ready = m_descriptions != nullptr && m_responses != nullptr;
    PplTime now;
    PplGetTickTime(&now);
    m_seed = static_cast<unsigned int>(now.usec);
}

upnpSsdpDevice::~upnpSsdpDevice()
{
    // Stop is not called here, so the owner calls it first: the search thread works on this
    // object's members until Stop joins it. The list is null when its allocation failed.
    if (m_responses) {
        m_responses->RemoveAll();
    }
}

// The caller holds m_stateLock, so the answer stays true until its change is made.
int upnpSsdpDevice::checkSettable() const
{
    if (!m_ready) {
        return VASK_ERR_CREATE;
    }
    return m_started ? VASK_ERR_STATE : VASK_OK;
}

int upnpSsdpDevice::SetHttpNac(VaskHttpNac* nac)
{
    VaskLock lock(&m_stateLock);
    int rc = checkSettable();
    if (rc == VASK_OK) {
        // The pointer is kept and the search thread uses it without a lock until Stop. With null,
        // searches skip the access check.
        m_nac = nac;
    }
    return rc;
}

int upnpSsdpDevice::SetXAvPhysicalUnitInfo(const char* value)
{
    VaskLock lock(&m_stateLock);
    int rc = checkSettable();
    if (rc == VASK_OK) {
        // The text is referenced, not copied; messages built during the whole run read through
        // this pointer.
        m_physicalUnitInfo = value;
    }
    return rc;
}

int upnpSsdpDevice::SetXAvServerInfo(const char* value)
{
    VaskLock lock(&m_stateLock);
    int rc = checkSettable();
    if (rc == VASK_OK) {
        m_serverInfo = value;
    }
    return rc;
}

int upnpSsdpDevice::SetServerName(const char* name)
{
    VaskLock lock(&m_stateLock);
    int rc = checkSettable();
    if (rc == VASK_OK) {
        m_serverName = name;
    }
    return rc;
}

int upnpSsdpDevice::SetDeviceDescription(const char* path, const char* text)
{
    VaskLock lock(&m_stateLock);
    int rc = checkSettable();
    if (rc != VASK_OK) {
        return rc;
    }
    // Refused before the registry is reached, which would otherwise drop the current root on a
    // null argument.
    if (path == nullptr || text == nullptr) {
        return VASK_ERR_INVALID;
    }
    return m_descriptions->SetDeviceDescription(path, text);
}

int upnpSsdpDevice::SetServiceDescription(const char* path, const char* text)
{
    VaskLock lock(&m_stateLock);
    int rc = checkSettable();
    if (rc != VASK_OK) {
        return rc;
    }
    if (path == nullptr || text == nullptr) {
        return VASK_ERR_INVALID;
    }
    return m_descriptions->SetServiceDescription(path, text);
}

int upnpSsdpDevice::GetDescription(const char* path, const char** text)
{
    if (!m_ready) {
        return VASK_ERR_CREATE;
    }
    if (path == nullptr || text == nullptr) {
        return VASK_ERR_INVALID;
    }
    // Allowed while started, unlike the setters. The lock keeps a setter from changing the
    // registry meanwhile, and a call made during Stop waits until Stop is done.
    VaskLock lock(&m_stateLock);
    return m_descriptions->GetDescription(path, text);
}

int upnpSsdpDevice::randomMs(int range)
{
    // A draw of 32767 gives range itself; 16384 with range 99 gives 49. m_seed has no lock: Start
    // draws before the search thread exists, and afterwards only that thread does.
    double r = PplRand(&m_seed) / 32767.0;
    return static_cast<int>(r * range);
}

upnpSsdpMessageFields upnpSsdpDevice::fields(unsigned int index, const char* type, const char* usn) const
{
    upnpSsdpMessageFields f;
    // Address and port differ by interface, so a message is built anew for each one. index has to
    // be below GetInterfaceCount().
    f.ipAddress = GetInterfaceIp(index);
    f.port = GetInterfacePort(index);
    f.path = m_descriptions->GetRootPath();
    f.server = m_serverName;
    f.type = type;
    f.usn = usn;
    f.physicalUnitInfo = m_physicalUnitInfo;
    f.serverInfo = m_serverInfo;
    return f;
}

namespace
{

// Calls visit(nt, usn) for each message of one advertisement set in order, with pause(ms)
// before every message but the first; stops at the first failure.
template <typename Visit, typename Pause>
int forEachMessage(const upnpSsdpDescriptionHandler& descriptions, Visit visit, Pause pause)
{
    const DataNode* root = descriptions.GetDevices().First();
    // An empty list counts as success without a single visit.
    if (root == nullptr) {
        return VASK_OK;
    }
    char nt[kTypeSize];
    char usn[kTextSize];
    // readDevice adds a device before its embedded ones, so the first node is the root device.
    snprintf(usn, sizeof usn, "%s::upnp:rootdevice", root->m_udn);
    int rc = visit("upnp:rootdevice", usn);
    // The loop starts at the root again, which therefore gets three messages: root device, UDN and
    // type. Two devices and three services make 1 + 4 + 3 = 8 messages, the number MessagesPerSet
    // gives.
    for (const DataNode* d = root; rc == VASK_OK && d != nullptr; d = d->m_next) {
        pause();
        if ((rc = visit(d->m_udn, d->m_udn)) != VASK_OK) {
            break;
        }
        pause();
        snprintf(nt, sizeof nt, "%s:%s", d->m_type, d->m_version);
        // nt is written first because the USN ends with it. Both buffers are reused for the next
        // message, so visit must not keep the pointers.
        snprintf(usn, sizeof usn, "%s::%s", d->m_udn, nt);
        rc = visit(nt, usn);
    }
    for (const DataNode* s = descriptions.GetServices().First(); rc == VASK_OK && s != nullptr;
         s = s->m_next) {
        pause();
        snprintf(nt, sizeof nt, "%s:%s", s->m_type, s->m_version);
        snprintf(usn, sizeof usn, "%s::%s", s->m_udn, nt);
        rc = visit(nt, usn);
    }
    return rc;
}

} // namespace

int upnpSsdpDevice::buildAll()
{
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[m_SEND_BUFFER_SIZE]);
    if (!buffer) {
        return VASK_ERR_NO_MEMORY;
    }
    // A trial run of the alive messages without sending: one that cannot be built makes Start fail
    // instead of a later timer task. It needs the interface list, so it comes after
    // initSocketList. Headers given to Notify are not part of the trial.
    return forEachMessage(
        *m_descriptions,
        [&](const char* nt, const char* usn) {
            for (unsigned int i = 0; i < GetInterfaceCount(); ++i) {
                int rc = upnpSsdpMessage::BuildAlive(fields(i, nt, usn), nullptr, buffer.get());
                if (rc != VASK_OK) {
                    return rc;
                }
            }
            // The cast gives both returns of the lambda the same type, which its deduced return
            // type requires.
            return static_cast<int>(VASK_OK);
        },
        [] {});
}

int upnpSsdpDevice::sendToAll(bool alive, const char* nt, const char* usn, const upnpSsdpHeaderMap* extra)
{
    char buffer[m_SEND_BUFFER_SIZE];
    for (unsigned int i = 0; i < GetInterfaceCount(); ++i) {
        upnpSsdpMessageFields f = fields(i, nt, usn);
        int rc = alive ? upnpSsdpMessage::BuildAlive(f, extra, buffer)
                       : upnpSsdpMessage::BuildByebye(f, extra, buffer);
        if (rc == VASK_OK) {
            rc = sendMessage(GetSendSocket(i), buffer, &multicastDestination());
        }
        // The first failure ends the message, and through forEachMessage the set: later interfaces
        // and messages get nothing in this round.
        if (rc != VASK_OK) {
            return rc;
        }
    }
    return VASK_OK;
}

int upnpSsdpDevice::sendSet(bool alive, const upnpSsdpHeaderMap* extra)
{
    // Blocks its thread for one pause fewer than there are messages: 8 messages take 7 pauses.
    return forEachMessage(
        *m_descriptions, [&](const char* nt, const char* usn) { return sendToAll(alive, nt, usn, extra); },
        [] { PplThreadSleep(m_MESSAGE_SPACING_MS); });
}

int upnpSsdpDevice::sendGroup(bool alive, const upnpSsdpHeaderMap* extra)
{
    int rc = sendSet(alive, extra);
    PplThreadSleep(m_SET_SPACING_MS);
    // UDP may lose datagrams, so the set goes out twice. The second round runs even when the first
    // failed, and the first error is the one reported.
    int second = sendSet(alive, extra);
    return rc != VASK_OK ? rc : second;
}

void upnpSsdpDevice::onTask(void* arg, PplTime const&)
{
    AdvertisementTask* task = static_cast<AdvertisementTask*>(arg);
    upnpSsdpDevice* device = task->m_device;
    int rc;
    if (task->m_type == UPNP_SSDP_NOTIFICATION_ALIVE) {
        // Peers may still hold an earlier run of this device: clear it before the first alive.
        if (!device->m_firstAdvertisementSent) {
            // The result is not looked at and the flag is set either way, so a failed byebye does
            // not hold back the alive group and is not repeated in this run.
            device->sendGroup(false, task->m_headers);
            device->m_firstAdvertisementSent = true;
        }
        rc = device->sendGroup(true, task->m_headers);
    } else {
        rc = device->sendGroup(false, task->m_headers);
    }
    // Called after both sets, with the result of the wanted group. The headers pointer comes back
    // with it, as the task does not use the headers any more.
    if (task->m_callback != nullptr) {
        task->m_callback(task->m_userData, rc, task->m_headers);
    }
    // Notify allocates its tasks, so they end here; the periodic task is a member of the device
    // and must not be deleted.
    if (task->m_oneShot) {
        delete task;
    }
}

void upnpSsdpDevice::onCancel(void* arg, PplTime const&)
{
    AdvertisementTask* task = static_cast<AdvertisementTask*>(arg);
    // Cancelling the periodic task is how Stop says goodbye; a failed Start sends nothing.
    if (!task->m_oneShot && task->m_device->m_started) {
        task->m_device->sendGroup(false, nullptr);
    }
    // A one-shot task cancelled before it ran still reports to its caller, with
    // VASK_ERR_CANCELLED, and is then freed.
    if (task->m_callback != nullptr) {
        task->m_callback(task->m_userData, VASK_ERR_CANCELLED, task->m_headers);
    }
    if (task->m_oneShot) {
        delete task;
    }
}

void upnpSsdpDevice::closeAll()
{
    // Serves Stop and every failed Start past initSocketList. The search thread must not be
    // running, since it uses these sockets, the list and the netmasks without a lock.
    closeSocketList();
    if (m_unicastSocket >= 0) {
        PplSocketClose(m_unicastSocket);
        m_unicastSocket = -1;
    }
    // Pending responses point into the interface list just freed.
    m_responses->RemoveAll();
    m_pendingCount = 0;
    m_netmasks.reset();
    m_netmaskKnown.reset();
}

int upnpSsdpDevice::Start(const UpnpAddress* addresses, unsigned int count, unsigned int ttl)
{
    if (!m_ready) {
        return VASK_ERR_CREATE;
    }
    VaskLock lock(&m_stateLock);
    // Without a root description there is nothing to announce and no path for the messages.
    if (m_started || m_descriptions->GetRootPath() == nullptr) {
        return VASK_ERR_STATE;
    }
    if (addresses == nullptr && count > 0) {
        return VASK_ERR_INVALID;
    }
    unsigned int messages = m_descriptions->MessagesPerSet();
    if (messages > m_MAX_MESSAGES_PER_SET) {
        return VASK_ERR_STATE;
    }
    // Kept for handleSearch, which fits a whole set of answers into its time window.
    m_messagesPerSet = messages;
    m_firstAdvertisementSent = false;
    m_lastTickValid = false;
    int rc = initSocketList(addresses, count, ttl);
    // Nothing else is open yet, so this failure returns without closeAll; the later ones need it.
    if (rc != VASK_OK) {
        return rc;
    }
    sockaddr_in any;
    memset(&any, 0, sizeof any);
    // The port stays 0, so the system picks a free one; search answers leave from there.
    any.sin_family = AF_INET;
    if (PplSocketOpen(AF_INET, SOCK_DGRAM, 0, &m_unicastSocket) != PPL_STATUS_OK ||
        PplBind(m_unicastSocket, reinterpret_cast<const sockaddr*>(&any), sizeof any) != PPL_STATUS_OK) {
        closeAll();
        return VASK_ERR_SOCKET;
    }
    // Searches are answered only from the receiving interface's own subnet.
    m_netmasks.reset(new (std::nothrow) uint32_t[count > 0 ? count : 1]);
    // With count 0 one element is still allocated, so a null pointer means lack of memory and
    // nothing else.
    m_netmaskKnown.reset(new (std::nothrow) bool[count > 0 ? count : 1]);
    if (!m_netmasks || !m_netmaskKnown) {
        closeAll();
        return VASK_ERR_NO_MEMORY;
    }
    for (unsigned int i = 0; i < count; ++i) {
        char text[16];
        in_addr mask;
        m_netmaskKnown[i] = PplGetNetmaskOfAddress(GetInterfaceIp(i), text, sizeof text) == PPL_STATUS_OK &&
                            inet_pton(AF_INET, text, &mask) == 1;
        // The 0 is only a filler. As a mask it would match every sender, so fromSubnet asks
        // m_netmaskKnown first.
        m_netmasks[i] = m_netmaskKnown[i] ? mask.s_addr : 0;
        if (!m_netmaskKnown[i]) {
            UPNP_LOG(UPNP_LOG_WARN, "no netmask for %s: its searches are not answered", GetInterfaceIp(i));
        }
    }
    if ((rc = buildAll()) != VASK_OK) {
        closeAll();
        return rc;
    }
    if ((rc = m_timer.Start()) != VASK_OK) {
        closeAll();
        return rc;
    }
    m_periodicTask = AdvertisementTask{this, false, nullptr, nullptr, nullptr, UPNP_SSDP_NOTIFICATION_ALIVE};
    // The first group starts 1 to 100 ms from now, so devices started together do not all send at
    // once; after that it repeats every m_PERIOD_MS.
    rc = m_timer.Schedule(onTask, &m_periodicTask, 1 + randomMs(99), onCancel, m_PERIOD_MS);
    if (rc == VASK_OK) {
        {
            VaskMutexGuard guard(m_searchMutex);
            // Set before the thread exists, because searchLoop ends as soon as it reads false.
            m_searchRunning = true;
        }
        if (PplThreadCreate(&m_searchThread, searchMain, this, kThreadPriority, kThreadStack) !=
            PPL_STATUS_OK) {
            VaskMutexGuard guard(m_searchMutex);
            m_searchRunning = false;
            rc = VASK_ERR_CREATE;
        }
    }
    if (rc != VASK_OK) {
        // m_started is still false, so the cancelled periodic task sends no byebye.
        m_timer.Stop();
        closeAll();
        return rc;
    }
    m_started = true;
    return VASK_OK;
}

int upnpSsdpDevice::Stop()
{
    if (!m_ready) {
        return VASK_ERR_CREATE;
    }
    VaskLock lock(&m_stateLock);
    if (!m_started) {
        return VASK_ERR_STATE;
    }
    {
        VaskMutexGuard guard(m_searchMutex);
        // The thread sees this at its next pass; its wait is at most m_SEARCH_SLICE_MS. Answers
        // still queued then are dropped by closeAll.
        m_searchRunning = false;
    }
    // A failed join is remembered, but the rest is still shut down.
    int rc = PplThreadJoin(&m_searchThread) == PPL_STATUS_OK ? VASK_OK : VASK_ERR_CREATE;
    // Cancels the periodic task (which sends the byebye group) and every one-shot task.
    if (m_timer.Stop() != VASK_OK) {
        rc = VASK_ERR_CREATE;
    }
    // Only now, as the byebye group sent during m_timer.Stop() needs the sockets. m_started is
    // cleared after that too, because onCancel reads it to tell Stop from a failed Start.
    closeAll();
    m_started = false;
    return rc;
}

int upnpSsdpDevice::Notify(UpnpSsdpNotifyCallback callback, void* userData, UpnpSsdpNotificationType type,
                           const upnpSsdpHeaderMap* headers)
{
    if (!m_ready) {
        return VASK_ERR_CREATE;
    }
    VaskLock lock(&m_stateLock);
    if (!m_started) {
        return VASK_ERR_STATE;
    }
    AdvertisementTask* task =
        new (std::nothrow) AdvertisementTask{this, true, callback, userData, headers, type};
    if (task == nullptr) {
        return VASK_ERR_NO_MEMORY;
    }
    // Period 0 asks for a single run; a repeat would use the task after onTask has deleted it.
    int rc = m_timer.Schedule(onTask, task, 1, onCancel, 0);
    if (rc != VASK_OK) {
        delete task;
    }
    return rc;
}

// ---- search thread ----

void* upnpSsdpDevice::searchMain(void* self)
{
    static_cast<upnpSsdpDevice*>(self)->searchLoop();
    return nullptr;
}

bool upnpSsdpDevice::searchRunning()
{
    VaskMutexGuard guard(m_searchMutex);
    return m_searchRunning;
}

void upnpSsdpDevice::searchLoop()
{
    // Without the buffer the loop only sleeps until Stop: the device goes on advertising but
    // answers no search.
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[m_RECEIVE_BUFFER_SIZE]);
    while (searchRunning()) {
        PplTime now;
        if (!buffer || PplGetTickTime(&now) != PPL_STATUS_OK ||
            (m_lastTickValid && PplTimeCmp(&now, &m_lastTick) < 0)) {
            // A skipped pass neither receives nor sends, and must not spin.
            PplThreadSleep(m_SEARCH_SLICE_MS);
            continue;
        }
        // Moved only on accepted passes. After the clock jumps back, passes are skipped until it
        // reaches this reading again, so send times are not compared with a clock that has gone
        // back.
        m_lastTick = now;
        m_lastTickValid = true;
        int wait = m_SEARCH_SLICE_MS;
        const upnpSsdpSearchResponseList::Node* first = m_responses->First();
        if (first != nullptr) {
            int64_t left = msUntil(now, first->m_sendTime);
            // The wait ends when the first answer is due, or after one slice so that Stop is
            // noticed. The limit is applied before the cast, so a large left cannot overflow int.
            // Only the head counts here and in sendDue, so the list has to be in send time order.
            wait = left < m_SEARCH_SLICE_MS ? static_cast<int>(left) : m_SEARCH_SLICE_MS;
        }
        sockaddr_in from;
        const char* interfaceIp = nullptr;
        int interfacePort = -1;
        if (receiveMulticastMessage(buffer.get(), m_RECEIVE_BUFFER_SIZE, wait, &from, &interfaceIp,
                                    &interfacePort) == VASK_OK) {
            handleSearch(buffer.get(), from, interfaceIp, interfacePort);
        }
        // On every pass: under a steady stream of datagrams the wait never times out.
        sendDue();
    }
}

bool upnpSsdpDevice::fromSubnet(const char* interfaceIp, const sockaddr_in& from) const
{
    for (unsigned int i = 0; i < GetInterfaceCount(); ++i) {
        // Compares pointers, not texts: interfaceIp has to be the interface list's own string, and
        // an equal copy would match nothing.
        if (GetInterfaceIp(i) != interfaceIp) {
            continue;
        }
        in_addr local;
        if (!m_netmaskKnown[i] || inet_pton(AF_INET, interfaceIp, &local) != 1) {
            return false;
        }
        return (local.s_addr & m_netmasks[i]) == (from.sin_addr.s_addr & m_netmasks[i]);
    }
    return false;
}

void upnpSsdpDevice::handleSearch(char* text, const sockaddr_in& from, const char* interfaceIp,
                                  int interfacePort)
{
    std::unique_ptr<UpnpDevSsdpInfo> info(UpnpDevSsdpInfo::ParseSearchRequest(text, from, nullptr));
    // A datagram that does not parse as a search is dropped without an answer.
    if (!info || interfaceIp == nullptr) {
        return;
    }
    if (m_nac != nullptr) {
        VaskAddress client;
        VaskAddress local;
        if (client.SetIpAddress(info->GetIpAddress()) != VASK_OK ||
            local.SetIpAddress(interfaceIp) != VASK_OK) {
            return;
        }
        client.SetPort(info->GetPort());
        local.SetPort(m_SSDP_PORT);
        VaskHttpResponse response;
        VaskHttpAccessInfo access(&info->GetRequest(), &response, &client, &local);
        // Only an explicit allow lets the search through, as on the HTTP server.
        if (m_nac->CheckAccess(access) != VASK_ACCESS_ALLOWED) {
            return;
        }
    }
    uint32_t source = ntohl(from.sin_addr.s_addr);
    int port = ntohs(from.sin_port);
    // A control point may search from any port, 1900 included; the privileged ports stay refused.
    if ((source & 0xE0000000u) == 0xE0000000u || port <= 1023 || !fromSubnet(interfaceIp, from)) {
        return;
    }
    PplTime due;
    if (PplGetTickTime(&due) != PPL_STATUS_OK) {
        return;
    }
    // The whole set goes out in the first half of min(MX, 5) seconds, well inside the window of a
    // searcher that stops listening before MX ends.
    const int mx = info->GetMX() < m_MAX_ANSWER_MX ? info->GetMX() : m_MAX_ANSWER_MX;
    // The last answer starts (messages - 1) spacings after the first, so that much is taken off
    // the half window. MX 3 and 8 messages leave 1500 ms less 7 spacings for the random delay; MX
    // 120 counts as 5 and starts from 2500. If nothing is left, the first answer is due at once.
    int span = mx * 1000 / 2 - m_RESPONSE_SPACING_MS * (static_cast<int>(m_messagesPerSet) - 1);
    PplTimeAddMSec(&due, static_cast<unsigned int>(randomMs(span > 0 ? span : 0)));
    const char* st = info->GetHeader("ST");
    if (st != nullptr) {
        addResponses(st, interfaceIp, interfacePort, from, &due);
    }
    m_pendingCount = m_responses->Count();
}

int upnpSsdpDevice::addResponse(const char* st, const char* usn, const char* interfaceIp, int interfacePort,
                                const sockaddr_in& to, PplTime* due)
{
    int rc = m_responses->Add(interfaceIp, interfacePort, st, usn, to, *due);
    // Moves the caller's time on, so the answers of one search are due one spacing apart: t, t +
    // s, t + 2s. It moves even when Add failed.
    PplTimeAddMSec(due, m_RESPONSE_SPACING_MS);
    return rc;
}

void upnpSsdpDevice::addResponses(const char* st, const char* interfaceIp, int interfacePort,
                                  const sockaddr_in& to, PplTime* due)
{
    const DataNode* root = m_descriptions->GetDevices().First();
    if (root == nullptr) {
        return;
    }
    auto add = [&](const char* type, const char* usn) {
        return addResponse(type, usn, interfaceIp, interfacePort, to, due);
    };
    int rc = VASK_OK;
    if (strcmp(st, "upnp:rootdevice") == 0 || strcmp(st, "ssdp:all") == 0) {
        char usn[kTextSize];
        snprintf(usn, sizeof usn, "%s::upnp:rootdevice", root->m_udn);
        rc = add("upnp:rootdevice", usn);
        // The root device answer is already queued, so the walk below passes over it. One device
        // with two services gets 1 + 2 + 2 = 5 answers.
        if (strcmp(st, "ssdp:all") == 0 && rc == VASK_OK) {
            rc = forEachMessage(
                *m_descriptions,
                [&](const char* nt, const char* u) {
                    return strcmp(nt, "upnp:rootdevice") == 0 ? static_cast<int>(VASK_OK) : add(nt, u);
                },
                [] {});
        }
    } else {
        char type[kTypeSize];
        char usn[kTextSize];
        const char* requested = nullptr;
        // There is no early exit on a match: each device of the wanted type answers with its own
        // USN.
        for (const DataNode* d = root; rc == VASK_OK && d != nullptr; d = d->m_next) {
            if (strcmp(st, d->m_udn) == 0) {
                rc = add(d->m_udn, d->m_udn);
            } else if (matchesType(st, d, &requested)) {
                // The answer carries the version asked for, not the node's: a version 3 device
                // answers a search for version 2 as version 2. requested points into st.
                snprintf(type, sizeof type, "%s:%s", d->m_type, requested);
                snprintf(usn, sizeof usn, "%s::%s", d->m_udn, type);
                rc = add(type, usn);
            }
        }
        for (const DataNode* s = m_descriptions->GetServices().First(); rc == VASK_OK && s != nullptr;
             s = s->m_next) {
            if (matchesType(st, s, &requested)) {
                snprintf(type, sizeof type, "%s:%s", s->m_type, requested);
                snprintf(usn, sizeof usn, "%s::%s", s->m_udn, type);
                rc = add(type, usn);
            }
        }
    }
    // The first failure ends the queueing, but answers already queued are still sent.
    if (rc != VASK_OK) {
        UPNP_LOG(UPNP_LOG_DEBUG, "search response not queued: %d", rc);
    }
}

void upnpSsdpDevice::sendDue()
{
    PplTime now;
    if (m_responses->First() == nullptr || PplGetTickTime(&now) != PPL_STATUS_OK) {
        return;
    }
    char buffer[m_SEND_BUFFER_SIZE];
    const upnpSsdpSearchResponseList::Node* node;
    // now is read once, so an answer that becomes due during this loop waits for the next pass.
    // One due exactly now waits as well.
    while ((node = m_responses->First()) != nullptr && PplTimeCmp(&node->m_sendTime, &now) < 0) {
        upnpSsdpMessageFields f;
        // The node holds the interface the search came in on, so the answer names that one and
        // fields() with its index is not needed.
        f.ipAddress = node->m_interfaceIp;
        f.port = node->m_interfacePort;
        f.path = m_descriptions->GetRootPath();
        f.server = m_serverName;
        f.type = node->m_st;
        f.usn = node->m_usn;
        f.physicalUnitInfo = m_physicalUnitInfo;
        f.serverInfo = m_serverInfo;
        // A response that cannot be built is dropped.
        if (upnpSsdpMessage::BuildSearchResponse(f, buffer) == VASK_OK) {
            // The result is not looked at; a failed answer is not tried again.
            sendMessage(m_unicastSocket, buffer, &node->m_searcher);
        }
        // Runs after a failure too, so one bad answer cannot block those behind it. node is
        // invalid from here on.
        m_responses->RemoveFirst();
    }
    m_pendingCount = m_responses->Count();
}
