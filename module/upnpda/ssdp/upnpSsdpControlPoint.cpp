// SSDP control point: NOTIFY listener thread, blocking searches and the process-wide
// instance behind the C functions.
#include "upnpSsdpControlPoint.h"

#include <arpa/inet.h>
#include <string.h>

#include <memory>
#include <new>

#include "PplInet.h"
#include "PplSocket.h"
#include "UpnpStatus.h"
#include "VaskLock.h"
#include "upnpSsdpMessage.h"

namespace
{

// Listens for advertisements on its own thread and runs searches on the caller's thread, handing
// each parsed record to a callback. Start, Stop and a whole Search hold m_operationLock, so they
// exclude one another, and Stop waits for a running search. Cancel therefore takes only
// m_searchMutex and leaves a flag that the search loop polls. The C functions at the end pass
// their calls to a single instance, which must be initialised before use and finalised afterwards.
constexpr int kThreadPriority = 127;
constexpr int kThreadStack = 1024 * 1024;

// -1 stands for no fixed port; the send socket is then bound to one the system chooses.
bool validPort(int port)
{
    return port == -1 || port == 80 || (port >= 1024 && port <= 65535);
}

// Entries must have an address text and an allowed port, and no two may name one address.
bool validList(const UpnpAddress* list, unsigned int count)
{
    if (list == nullptr || count < 1) {
        return false;
    }
    for (unsigned int i = 0; i < count; ++i) {
        if (list[i].ipAddress == nullptr || !validPort(list[i].port)) {
            return false;
        }
        in_addr a;
        bool aNumeric = PplInetPToN(AF_INET, list[i].ipAddress, &a) == PPL_STATUS_OK;
        // Comparing with earlier entries only covers each pair once.
        for (unsigned int j = 0; j < i; ++j) {
            in_addr b;
            bool bNumeric = PplInetPToN(AF_INET, list[j].ipAddress, &b) == PPL_STATUS_OK;
            // Two numeric addresses are compared by value; if either cannot be parsed, the texts
            // are compared instead.
            bool same = aNumeric && bNumeric ? a.s_addr == b.s_addr
                                             : strcmp(list[i].ipAddress, list[j].ipAddress) == 0;
            if (same) {
                return false;
            }
        }
    }
    return true;
}

// Milliseconds from now to deadline, rounded up; negative once past.
int64_t msUntil(const PplTime& now, const PplTime& deadline)
{
    int64_t us = (deadline.sec - now.sec) * 1000000 + (deadline.usec - now.usec);
    // Rounding up keeps a short remainder from becoming a zero wait that spins: 500 us left gives
    // (500 + 999) / 1000 = 1 ms. Exactly at the deadline the result is 0, and 1 us later it is -1.
    return us >= 0 ? (us + 999) / 1000 : -1;
}

} // namespace

upnpSsdpControlPoint::upnpSsdpControlPoint(UpnpSsdpCallback callback)
    : m_constructed(true), m_started(false), m_callback(callback), m_listener(), m_listenerRunning(false),
      m_searchRunning(false), m_cancelRequested(false), m_physicalUnitInfo(nullptr), m_clientInfo(nullptr),
      m_reserveSocket(-1), m_lastReading{0, 0}, m_lastReadingValid(false)
{
}

// Neither this nor the base destructor joins the listener or closes sockets, so Stop has to come
// first.
upnpSsdpControlPoint::~upnpSsdpControlPoint() {}

int upnpSsdpControlPoint::SetXAvPhysicalUnitInfo(const char* value)
{
    if (!m_constructed) {
        return VASK_ERR_CREATE;
    }
    VaskLock lock(&m_operationLock);
    // The value goes into every search request, so it can change only while the control point is
    // stopped.
    if (m_started) {
        return VASK_ERR_STATE;
    }
    m_physicalUnitInfo = value;
    return VASK_OK;
}

int upnpSsdpControlPoint::SetXAvClientInfo(const char* value)
{
    if (!m_constructed) {
        return VASK_ERR_CREATE;
    }
    VaskLock lock(&m_operationLock);
    if (m_started) {
        return VASK_ERR_STATE;
    }
    m_clientInfo = value;
    return VASK_OK;
}

int upnpSsdpControlPoint::usePort(int port, int* handle)
{
    *handle = -1;
    int fd = -1;
    if (PplSocketOpen(AF_INET, SOCK_DGRAM, 0, &fd) != PPL_STATUS_OK) {
        return VASK_ERR_SOCKET;
    }
    sockaddr_in local;
    memset(&local, 0, sizeof local);
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    local.sin_port = htons(static_cast<uint16_t>(port));
    if (PplBind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != PPL_STATUS_OK) {
        PplSocketClose(fd);
        return VASK_ERR_BIND;
    }
    *handle = fd;
    return VASK_OK;
}

int upnpSsdpControlPoint::Start(const UpnpAddress* list, unsigned int count, unsigned int ttl)
{
    if (!m_constructed) {
        return VASK_ERR_CREATE;
    }
    VaskLock lock(&m_operationLock);
    if (m_started) {
        return VASK_ERR_STATE;
    }
    // Checked before any socket is opened, so a refusal here has nothing to undo.
    if (!validList(list, count) || ttl > m_MAX_TTL) {
        return VASK_ERR_INVALID;
    }
    // The reserve socket only holds the port; a port already taken is no error.
    int rc = usePort(m_RESERVE_PORT, &m_reserveSocket);
    // Only a failure to open the socket ends the start. A failed bind leaves the handle at -1, and
    // the start goes on without the reservation.
    if (rc == VASK_ERR_SOCKET) {
        return rc;
    }
    rc = initSocketList(list, count, ttl);
    if (rc == VASK_OK) {
        askSearchReceiveBuffer();
    }
    if (rc == VASK_OK && m_callback != nullptr) {
        {
            VaskMutexGuard guard(m_listenerMutex);
            // Set before the thread exists, because the listener tests it first and would
            // otherwise leave at once.
            m_listenerRunning = true;
        }
        if (PplThreadCreate(&m_listener, listenerMain, this, kThreadPriority, kThreadStack) !=
            PPL_STATUS_OK) {
            VaskMutexGuard guard(m_listenerMutex);
            m_listenerRunning = false;
            rc = VASK_ERR_CREATE;
        }
    }
    // One clean-up for every failure after the reservation. m_started stays false, so Start can be
    // tried again.
    if (rc != VASK_OK) {
        closeSocketList();
        if (m_reserveSocket >= 0) {
            PplSocketClose(m_reserveSocket);
            m_reserveSocket = -1;
        }
        return rc;
    }
    m_started = true;
    return VASK_OK;
}

int upnpSsdpControlPoint::Stop()
{
    if (!m_constructed) {
        return VASK_ERR_CREATE;
    }
    VaskLock lock(&m_operationLock);
    if (!m_started) {
        return VASK_ERR_STATE;
    }
    int rc = VASK_OK;
    if (m_callback != nullptr) {
        {
            // The guard must be released before the join, since the listener takes the same mutex
            // to read the flag and would never finish. The listener's callback must not call Stop,
            // because that would join its own thread.
            VaskMutexGuard guard(m_listenerMutex);
            m_listenerRunning = false;
        }
        if (PplThreadJoin(&m_listener) != PPL_STATUS_OK) {
            rc = VASK_ERR_CREATE;
        }
    }
    // Closed only after the join, as the listener may still be waiting on these sockets.
    closeSocketList();
    if (m_reserveSocket >= 0) {
        PplSocketClose(m_reserveSocket);
        m_reserveSocket = -1;
    }
    m_started = false;
    return rc;
}

void upnpSsdpControlPoint::askSearchReceiveBuffer()
{
    // Answers to a search arrive together (every device of a network at once); whatever size
    // the kernel grants is used, and a refusal leaves the default.
    int size = m_SEARCH_RECEIVE_BUFFER;
    for (unsigned int i = 0; i < GetInterfaceCount(); ++i) {
        // The send sockets are the ones enlarged because search answers come back to the port the
        // request left from.
        PplSetSockOpt(GetSendSocket(i), SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    }
}

void* upnpSsdpControlPoint::listenerMain(void* self)
{
    static_cast<upnpSsdpControlPoint*>(self)->listen();
    return nullptr;
}

bool upnpSsdpControlPoint::listenerRunning()
{
    VaskMutexGuard guard(m_listenerMutex);
    return m_listenerRunning;
}

void upnpSsdpControlPoint::listen()
{
    // The flag is read between waits, so a stop is noticed after at most one slice plus the time a
    // callback takes.
    while (listenerRunning()) {
        std::unique_ptr<char[]> buffer(new (std::nothrow) char[m_RECEIVE_BUFFER_SIZE]);
        if (!buffer) {
            PplThreadSleep(m_LISTEN_SLICE_MS); // try again, without spinning
            continue;
        }
        sockaddr_in from;
        if (receiveMulticastMessage(buffer.get(), m_RECEIVE_BUFFER_SIZE, m_LISTEN_SLICE_MS, &from, nullptr,
                                    nullptr) != VASK_OK) {
            continue;
        }
        std::unique_ptr<UpnpCpSsdpInfo> record(
            UpnpCpSsdpInfo::ParseAdvertisement(buffer.get(), from, nullptr));
        if (record) {
            // The record is freed as soon as the callback returns, so the callback must copy what
            // it wants to keep. User data is null because no search asked for this message.
            m_callback(record.get(), nullptr);
        }
    }
}

// Only marks the request; the search itself ends at its next look at the flag. A second cancel of
// the same search gets VASK_ERR_CANCELLED, and one with no search running gets VASK_ERR_FAILURE.
int upnpSsdpControlPoint::Cancel()
{
    VaskMutexGuard guard(m_searchMutex);
    if (!m_searchRunning) {
        return VASK_ERR_FAILURE;
    }
    if (m_cancelRequested) {
        return VASK_ERR_CANCELLED;
    }
    m_cancelRequested = true;
    return VASK_OK;
}

int upnpSsdpControlPoint::createSearchRequest(const char* target, int mx, char* buffer)
{
    return upnpSsdpMessage::BuildSearchRequest(target, mx, m_physicalUnitInfo, m_clientInfo, buffer);
}

void upnpSsdpControlPoint::discardStale(char* buffer)
{
    // A zero timeout takes only what is already queued, such as late answers to an earlier search.
    // The limit keeps a steady stream of datagrams from delaying the new search without end.
    for (int i = 0; i < m_MAX_DISCARDED; ++i) {
        if (receiveResponseMessage(buffer, m_RECEIVE_BUFFER_SIZE, 0, nullptr, nullptr, nullptr) != VASK_OK) {
            return;
        }
    }
}

void upnpSsdpControlPoint::endSearch()
{
    // A cancel that came too late for this search must not end the next one.
    VaskMutexGuard guard(m_searchMutex);
    m_searchRunning = false;
    m_cancelRequested = false;
}

int upnpSsdpControlPoint::Search(const char* target, int mx, void* userData, UpnpSsdpCallback callback)
{
    if (!m_constructed) {
        return VASK_ERR_CREATE;
    }
    if (target == nullptr || mx < m_MIN_MX || mx > m_MAX_MX) {
        return VASK_ERR_INVALID;
    }
    VaskLock lock(&m_operationLock);
    if (!m_started) {
        return VASK_ERR_STATE;
    }
    {
        // Marked only once the operation lock is held, so a cancel reaches the search that is
        // running and not one still waiting for its turn.
        VaskMutexGuard guard(m_searchMutex);
        m_searchRunning = true;
    }
    int rc = searchLocked(target, mx, userData, callback != nullptr ? callback : m_callback);
    // searchLocked has many ways out; resetting the flags here covers them all.
    endSearch();
    return rc;
}

int upnpSsdpControlPoint::searchLocked(const char* target, int mx, void* userData, UpnpSsdpCallback callback)
{
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[m_RECEIVE_BUFFER_SIZE]);
    if (!buffer) {
        return VASK_ERR_NO_MEMORY;
    }
    discardStale(buffer.get());
    int rc = createSearchRequest(target, mx, buffer.get());
    if (rc == VASK_OK) {
        rc = sendMulticastMessage(buffer.get());
    }
    if (rc != VASK_OK) {
        return rc;
    }
    // The request stays in its own buffer for the later sends: answers are read into another
    // from the first send on, so that a burst of them does not overflow the socket while the
    // sends are spaced.
    std::unique_ptr<char[]> request(new (std::nothrow) char[m_RECEIVE_BUFFER_SIZE]);
    if (!request) {
        return VASK_ERR_NO_MEMORY;
    }
    memcpy(request.get(), buffer.get(), m_RECEIVE_BUFFER_SIZE);
    PplTime now;
    if (PplGetTickTime(&now) != PPL_STATUS_OK) {
        return VASK_ERR_CREATE;
    }
    m_lastReading = now;
    m_lastReadingValid = true;
    int sends = 1;
    PplTime nextSend = now;
    PplTimeAddMSec(&nextSend, m_SEND_SPACING_MS);
    // A placeholder until the last send sets the real deadline. This relies on m_SEND_COUNT being
    // above 1; with 1 the search would end almost at once.
    PplTime deadline = now;
    for (;;) {
        {
            VaskMutexGuard guard(m_searchMutex);
            if (m_cancelRequested) {
                return VASK_ERR_CANCELLED;
            }
        }
        if (PplGetTickTime(&now) != PPL_STATUS_OK) {
            return VASK_ERR_CREATE;
        }
        // The send times and the deadline were worked out from earlier readings, so a clock that
        // steps back would stretch the search.
        if (PplTimeCmp(&now, &m_lastReading) < 0) {
            return VASK_ERR_CLOCK_BACKWARDS;
        }
        m_lastReading = now;
        if (sends < m_SEND_COUNT && msUntil(now, nextSend) <= 0) {
            rc = sendMulticastMessage(request.get());
            if (rc != VASK_OK) {
                return rc;
            }
            ++sends;
            // Advanced from the planned time, not from now, so a late send does not push back the
            // ones after it.
            PplTimeAddMSec(&nextSend, m_SEND_SPACING_MS);
            if (sends == m_SEND_COUNT) {
                // The MX window counts from the last send.
                deadline = now;
                // For an MX of 3 this is 3000 ms plus the extra allowance.
                PplTimeAddMSec(&deadline, static_cast<unsigned int>(mx * 1000 + m_SEARCH_EXTRA_MS));
            }
            continue;
        }
        int64_t left = msUntil(now, sends < m_SEND_COUNT ? nextSend : deadline);
        // Only a time strictly past the deadline ends the search; at exactly 0 one more receive
        // without waiting is made.
        if (sends == m_SEND_COUNT && left < 0) {
            return VASK_OK;
        }
        // The cap lets a cancel be noticed during a long window. The value is never negative,
        // which the wait would take as no limit.
        int wait = left > m_SEARCH_SLICE_MS ? m_SEARCH_SLICE_MS : static_cast<int>(left < 0 ? 0 : left);
        sockaddr_in from;
        if (receiveResponseMessage(buffer.get(), m_RECEIVE_BUFFER_SIZE, wait, &from, nullptr, nullptr) !=
            VASK_OK) {
            // A timeout and a failed receive are treated alike: the loop goes on, and only the
            // deadline, a cancel, a failed send or a clock problem ends it.
            continue;
        }
        std::unique_ptr<UpnpCpSsdpInfo> record(
            UpnpCpSsdpInfo::ParseSearchResponse(buffer.get(), from, nullptr));
        // Repeats are not filtered, so a device that answers several of the sends is reported each
        // time. The callback runs with m_operationLock held but not m_searchMutex, so it may call
        // Cancel. Parsing has already happened even when there is no callback.
        if (record && callback != nullptr) {
            callback(record.get(), userData);
        }
    }
}

// ---- the process-wide instance ----

namespace
{
// Created and deleted by the discovery daemon while its own lock is held.
upnpSsdpControlPoint* g_controlPoint = nullptr;
} // namespace

extern "C" {

int UpnpSsdpControlPointInitialize(UpnpSsdpCallback callback)
{
    if (g_controlPoint != nullptr) {
        return VASK_ERR_STATE;
    }
    g_controlPoint = new (std::nothrow) upnpSsdpControlPoint(callback);
    return g_controlPoint != nullptr ? VASK_OK : VASK_ERR_NO_MEMORY;
}

int UpnpSsdpControlPointFinalize()
{
    if (g_controlPoint == nullptr) {
        return VASK_ERR_STATE;
    }
    // Required before the delete, since the destructor stops nothing; the result is dropped
    // because an instance that was never started is no error here. No cancel is sent first, so
    // this waits for a running search to finish.
    g_controlPoint->Stop();
    delete g_controlPoint;
    g_controlPoint = nullptr;
    return VASK_OK;
}

int UpnpSsdpControlPointSetXAvPhysicalUnitInfo(const char* value)
{
    return g_controlPoint != nullptr ? g_controlPoint->SetXAvPhysicalUnitInfo(value) : VASK_ERR_STATE;
}

int UpnpSsdpControlPointSetXAvClientInfo(const char* value)
{
    return g_controlPoint != nullptr ? g_controlPoint->SetXAvClientInfo(value) : VASK_ERR_STATE;
}

int UpnpSsdpControlPointStart(const UpnpAddress* list, unsigned int count, unsigned int ttl)
{
    return g_controlPoint != nullptr ? g_controlPoint->Start(list, count, ttl) : VASK_ERR_STATE;
}

int UpnpSsdpControlPointStop()
{
    if (g_controlPoint == nullptr) {
        return VASK_ERR_STATE;
    }
    // Without the cancel, Stop would wait for the operation lock until the search window had run
    // out. Having no search to cancel is normal, so the result is ignored.
    g_controlPoint->Cancel();
    return g_controlPoint->Stop();
}

int UpnpSsdpSearch(const char* target, int mx, void* userData)
{
    // The null makes Search fall back to the callback given at initialisation.
    return g_controlPoint != nullptr ? g_controlPoint->Search(target, mx, userData, nullptr) : VASK_ERR_STATE;
}

int UpnpSsdpSearchCancel()
{
    return g_controlPoint != nullptr ? g_controlPoint->Cancel() : VASK_ERR_STATE;
}

} // extern "C"
