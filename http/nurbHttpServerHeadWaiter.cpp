// The HTTP server's head waiter: accepts, reads request heads of every waiting connection in
// one poll loop, and hands connections with a complete head to the workers in arrival order.
#include "nurbHttpServerHeadWaiter.h"

#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <new>

#include "NurbHttpServerConnection.h"
#include "PplFile.h"
#include "PplSocket.h"
#include "PplTime.h"
#include "VaskHttpUtil.h"
#include "VaskPplMutexLock.h"
#include "VaskStatus.h"

namespace
{

const int kIdleSlice = 1000;    // ms; the loop looks at its state at least this often
const long kRetrySliceUs = 100; // between hand-over tries while a pool thread is on its way
const int kQuickRetries = 50;   // hand-over tries in quick steps before slower ones
const long kSlowRetryMs = 2;
const int kAcceptPause = 100;    // ms without accepting after an accept failure
const int kAcceptsPerRound = 64; // accepts before the waiting connections get their turn
const uint32_t kMaxCapacity = 32768;

const int32_t kPage = 4096; // a read-ahead buffer grows by this much

// What a read-ahead buffer holds beyond its first page.
int64_t largePart(int32_t capacity)
{
    return capacity > kPage ? capacity - kPage : 0;
}

} // namespace

int64_t nurbHttpServerTickMs()
{
    PplTime now{};
    (void)PplGetTickTime(&now);
    return now.sec * 1000 + now.usec / 1000;
}

nurbHttpServerHeadWaiter::HeadState nurbHttpServerHeadWaiter::ScanHead(const char* data, int32_t length,
                                                                       int32_t* headLength)
{
    int32_t i = 0;
    while (i + 1 < length && data[i] == '\r' && data[i + 1] == '\n') {
        i += 2;
    }
    const int32_t start = i;
    int32_t lineStart = i;
    for (; i + 1 < length; ++i) {
        if (data[i] != '\r' || data[i + 1] != '\n') {
            continue;
        }
        if (i - lineStart > m_MAX_LINE) {
            return HEAD_OVERSIZED;
        }
        if (i == lineStart && lineStart > start) {
            if (headLength != nullptr) {
                *headLength = i + 2;
            }
            return i + 2 > m_MAX_HEAD ? HEAD_OVERSIZED : HEAD_COMPLETE;
        }
        lineStart = i + 2;
        ++i;
    }
    if (length - lineStart > m_MAX_LINE + 1 || length > m_MAX_HEAD) {
        return HEAD_OVERSIZED;
    }
    return HEAD_INCOMPLETE;
}

int32_t nurbHttpServerHeadWaiter::BodyEnd(const char* data, int32_t headLength)
{
    int32_t i = 0;
    while (i + 1 < headLength && data[i] == '\r' && data[i + 1] == '\n') {
        i += 2;
    }
    bool requestLine = true;
    int64_t length = -1;
    while (i < headLength) {
        const char* line = data + i;
        const char* end = static_cast<const char*>(memmem(line, size_t(headLength - i), "\r\n", 2));
        if (end == nullptr || end == line) {
            break;
        }
        const size_t n = size_t(end - line);
        i += int32_t(n) + 2;
        if (requestLine) {
            requestLine = false;
            continue;
        }
        if (VaskHttpUtil::IsSpace(line[0])) {
            return 0; // a folded field: left to the worker's parser
        }
        const char* colon = static_cast<const char*>(memchr(line, ':', n));
        if (colon == nullptr) {
            continue;
        }
        const size_t nameLength = size_t(colon - line);
        // A chunked body is the worker's; so is one the client holds back for "100 Continue".
        if ((nameLength == 17 && strncasecmp(line, "Transfer-Encoding", 17) == 0) ||
            (nameLength == 6 && strncasecmp(line, "Expect", 6) == 0)) {
            return 0;
        }
        if (nameLength != 14 || strncasecmp(line, "Content-Length", 14) != 0) {
            continue;
        }
        const char* value = colon + 1;
        while (value < end && VaskHttpUtil::IsSpace(*value)) {
            ++value;
        }
        const char* valueEnd = end;
        while (valueEnd > value && VaskHttpUtil::IsSpace(valueEnd[-1])) {
            --valueEnd;
        }
        int64_t number = 0;
        if (valueEnd == value) {
            return 0;
        }
        for (const char* p = value; p < valueEnd; ++p) {
            if (*p < '0' || *p > '9' || number > m_MAX_BODY) {
                return 0; // malformed or large: the worker answers it
            }
            number = number * 10 + (*p - '0');
        }
        if (number > m_MAX_BODY || (length >= 0 && number != length)) {
            return 0;
        }
        length = number;
    }
    return length > 0 ? headLength + int32_t(length) : 0;
}

int nurbHttpServerHeadWaiter::CheckHead(const char* data, int32_t length)
{
    int32_t headLength = 0;
    if (ScanHead(data, length, &headLength) != HEAD_COMPLETE) {
        return 0;
    }
    int32_t i = 0;
    while (i + 1 < headLength && data[i] == '\r' && data[i + 1] == '\n') {
        i += 2;
    }
    bool requestLine = true;
    int hosts = 0;
    while (i < headLength) {
        const char* line = data + i;
        const char* end = static_cast<const char*>(memmem(line, size_t(headLength - i), "\r\n", 2));
        if (end == nullptr || end == line) {
            break;
        }
        const size_t n = size_t(end - line);
        i += int32_t(n) + 2;
        if (requestLine) {
            requestLine = false;
            // The version is the last word: "HTTP/" and the major version before the dot.
            const char* word = end;
            while (word > line && word[-1] != ' ') {
                --word;
            }
            if (end - word > 5 && strncmp(word, "HTTP/", 5) == 0) {
                const char* digit = word + 5;
                long major = 0;
                bool any = false;
                while (digit < end && *digit >= '0' && *digit <= '9' && major < 1000) {
                    major = major * 10 + (*digit - '0');
                    any = true;
                    ++digit;
                }
                if (any && major != 1) {
                    return 505;
                }
            }
            continue;
        }
        if (VaskHttpUtil::IsSpace(line[0])) {
            continue; // a folded line continues the field before it
        }
        const char* colon = static_cast<const char*>(memchr(line, ':', n));
        if (colon == nullptr) {
            continue;
        }
        if (colon > line && VaskHttpUtil::IsSpace(colon[-1])) {
            return 400;
        }
        if (colon - line == 4 && strncasecmp(line, "Host", 4) == 0 && ++hosts > 1) {
            return 400;
        }
    }
    return 0;
}

nurbHttpServerHeadWaiter::nurbHttpServerHeadWaiter()
    : m_sockets(nullptr), m_pool(nullptr), m_maxWorkers(0), m_capacity(0),
      m_handOverTimeout(0), m_wake{-1, -1}, m_waiting(nullptr), m_waitingCount(0), m_pollfds(nullptr),
      m_mutexReady(false), m_ready(nullptr), m_readyStart(0), m_readyCount(0), m_givenBack(nullptr),
      m_closed(false), m_busyWorkers(0), m_held(0), m_prototype(nullptr)
{
    m_mutexReady = PplMutexInit(&m_mutex) == PPL_STATUS_OK;
}

nurbHttpServerHeadWaiter::~nurbHttpServerHeadWaiter()
{
    closeAll();
    for (int& fd : m_wake) {
        if (fd >= 0) {
            (void)PplFileClose(fd);
        }
    }
    delete[] m_waiting;
    delete[] m_pollfds;
    delete[] m_ready;
    if (m_mutexReady) {
        PplMutexDestroy(&m_mutex);
    }
}

int nurbHttpServerHeadWaiter::Open(VaskServerSocket* sockets, VaskThreadPool* pool, uint32_t maxWorkers,
                                   uint32_t capacity, int handOverTimeoutMs,
                                   const nurbHttpServerConnectionInfo* prototype)
{
    if (!m_mutexReady) {
        return VASK_ERR_NO_MEMORY;
    }
    m_sockets = sockets;
    m_pool = pool;
    m_maxWorkers = maxWorkers;
    m_handOverTimeout = handOverTimeoutMs;
    m_prototype = prototype;
    if (capacity == 0) {
        capacity = m_MIN_CAPACITY;
        rlimit limit{};
        if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
            limit.rlim_cur > rlim_t(m_MIN_CAPACITY + m_RESERVED_DESCRIPTORS)) {
            capacity = uint32_t(limit.rlim_cur > kMaxCapacity ? kMaxCapacity : limit.rlim_cur) -
                       m_RESERVED_DESCRIPTORS;
        } else if (limit.rlim_cur == RLIM_INFINITY) {
            capacity = kMaxCapacity;
        }
    }
    m_capacity = capacity;
    m_waiting = new (std::nothrow) Waiting[capacity];
    m_ready = new (std::nothrow) Ready[capacity];
    m_pollfds = new (std::nothrow) pollfd[capacity + sockets->GetCount() + 1];
    if (m_waiting == nullptr || m_ready == nullptr || m_pollfds == nullptr) {
        return VASK_ERR_NO_MEMORY;
    }
    if (pipe2(m_wake, O_NONBLOCK | O_CLOEXEC) != 0) {
        m_wake[0] = m_wake[1] = -1;
        return VASK_ERR_NO_MEMORY;
    }
    return VASK_OK;
}

void nurbHttpServerHeadWaiter::Wake()
{
    if (m_wake[1] >= 0) {
        char c = 1;
        int written = 0;
        // A full pipe has a wake-up pending already.
        (void)PplFileWrite(m_wake[1], &c, 1, &written);
    }
}

void nurbHttpServerHeadWaiter::GiveBack(nurbHttpServerConnectionInfo* info)
{
    {
        VaskPplMutexLock guard(&m_mutex);
        if (!m_closed) {
            info->next = m_givenBack;
            m_givenBack = info;
            info = nullptr;
        }
    }
    if (info != nullptr) {
        closeConnection(info);
        return;
    }
    Wake();
}

nurbHttpServerConnectionInfo* nurbHttpServerHeadWaiter::TakeReady()
{
    if (m_readyCount.load() == 0) {
        return nullptr;
    }
    VaskPplMutexLock guard(&m_mutex);
    if (m_closed || m_readyCount.load() == 0) {
        return nullptr;
    }
    nurbHttpServerConnectionInfo* info = m_ready[m_readyStart].info;
    m_readyStart = (m_readyStart + 1) % m_capacity;
    m_readyCount.fetch_sub(1);
    return info;
}

uint32_t nurbHttpServerHeadWaiter::GetHeldCount()
{
    return m_held.load();
}

void nurbHttpServerHeadWaiter::closeConnection(nurbHttpServerConnectionInfo* info)
{
    if (info->socket >= 0) {
        (void)PplSocketClose(info->socket);
    }
    delete info;
}

void nurbHttpServerHeadWaiter::refuse(nurbHttpServerConnectionInfo* info)
{
    char date[VaskHttpUtil::m_DATE_LENGTH + 3];
    if (VaskHttpUtil::CreateDateString(date, int(sizeof date)) != VASK_OK) {
        date[0] = '\0';
    }
    char head[512];
    int n = snprintf(
        head, sizeof head,
        "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nConnection: close\r\n%s%s%s%s%s%s\r\n",
        date[0] != '\0' ? "Date: " : "", date, date[0] != '\0' ? "\r\n" : "",
        info->serverName != nullptr ? "Server: " : "", info->serverName != nullptr ? info->serverName : "",
        info->serverName != nullptr ? "\r\n" : "");
    if (n > 0 && n < int(sizeof head)) {
        // One try: a client that does not even take this much is closed all the same.
        // The descriptor is non-blocking since its accept.
        size_t ignored = 0;
        (void)PplSend(info->socket, head, size_t(n), &ignored);
    }
    closeConnection(info);
}

bool nurbHttpServerHeadWaiter::addWaiting(nurbHttpServerConnectionInfo* info, int64_t now)
{
    if (m_waitingCount + m_readyCount.load() >= m_capacity) {
        if (m_waitingCount == 0) {
            closeConnection(info);
            return false;
        }
        closeLongestIdle();
    }
    Waiting& w = m_waiting[m_waitingCount++];
    w.info = info;
    w.deadline = info->keepAliveTime >= 0 ? now + info->keepAliveTime : INT64_MAX;
    w.lastActivity = now;
    w.bodyEnd = 0;
    w.headLength = 0;
    w.bodyStart = 0;
    m_largeBytes += largePart(info->readAheadCapacity);
    return true;
}

void nurbHttpServerHeadWaiter::removeWaiting(uint32_t index)
{
    m_largeBytes -= largePart(m_waiting[index].info->readAheadCapacity);
    m_waiting[index] = m_waiting[--m_waitingCount];
}

void nurbHttpServerHeadWaiter::closeLongestIdle()
{
    uint32_t oldest = 0;
    for (uint32_t i = 1; i < m_waitingCount; ++i) {
        if (m_waiting[i].lastActivity < m_waiting[oldest].lastActivity) {
            oldest = i;
        }
    }
    nurbHttpServerConnectionInfo* info = m_waiting[oldest].info;
    removeWaiting(oldest);
    closeConnection(info);
}

void nurbHttpServerHeadWaiter::pushReady(nurbHttpServerConnectionInfo* info, int64_t now)
{
    {
        VaskPplMutexLock guard(&m_mutex);
        if (!m_closed && m_readyCount.load() < m_capacity) {
            Ready& r = m_ready[(m_readyStart + m_readyCount.load()) % m_capacity];
            r.info = info;
            r.deadline = m_handOverTimeout >= 0 ? now + m_handOverTimeout : INT64_MAX;
            m_readyCount.fetch_add(1);
            return;
        }
    }
    refuse(info);
}

void nurbHttpServerHeadWaiter::setBodyDeadline(Waiting& w, int64_t now)
{
    const int64_t timeout = w.info->recvTimeout;
    const int64_t bytes = int64_t(w.info->readAheadLength) - w.headLength;
    const int64_t whole =
        w.bodyStart + timeout * (1 + (bytes > 0 ? bytes : 0) / NurbHttpServerConnection::m_MIN_BODY_RATE);
    const int64_t each = now + timeout;
    w.deadline = whole < each ? whole : each;
}

bool nurbHttpServerHeadWaiter::headComplete(uint32_t index, int64_t now)
{
    Waiting& w = m_waiting[index];
    nurbHttpServerConnectionInfo* info = w.info;
    int32_t headLength = 0;
    (void)ScanHead(info->readAhead, info->readAheadLength, &headLength);
    // Without a receive time the worker reads the body as it always has.
    const int32_t end = info->recvTimeout >= 0 ? BodyEnd(info->readAhead, headLength) : 0;
    if (end > info->readAheadLength) {
        w.bodyEnd = end;
        w.headLength = headLength;
        w.bodyStart = now;
        setBodyDeadline(w, now);
        return true;
    }
    removeWaiting(index);
    pushReady(info, now);
    return false;
}

bool nurbHttpServerHeadWaiter::readHead(uint32_t index, int64_t now)
{
    nurbHttpServerConnectionInfo* info = m_waiting[index].info;
    // While a body is read the buffer may grow to hold head and body.
    const int32_t limit =
        m_waiting[index].bodyEnd > m_READ_AHEAD_LIMIT ? m_waiting[index].bodyEnd : m_READ_AHEAD_LIMIT;
    if (info->readAheadCapacity - info->readAheadLength < 1024 && info->readAheadCapacity < limit) {
        // Grows by pages as bytes come: an idle connection holds no buffer at all.
        int32_t capacity = info->readAheadLength + kPage;
        if (capacity > limit) {
            capacity = limit;
        }
        const int64_t growth = largePart(capacity) - largePart(info->readAheadCapacity);
        if (m_largeBytes + growth > m_MAX_LARGE_HEAD_BYTES) {
            // Large heads in the waiter's hands take too much memory as a whole: this one,
            // still growing, is not taken.
            removeWaiting(index);
            closeConnection(info);
            return false;
        }
        char* grown = new (std::nothrow) char[size_t(capacity)];
        if (grown == nullptr) {
            removeWaiting(index);
            closeConnection(info);
            return false;
        }
        if (info->readAheadLength > 0) {
            memcpy(grown, info->readAhead, size_t(info->readAheadLength));
        }
        delete[] info->readAhead;
        info->readAhead = grown;
        info->readAheadCapacity = capacity;
        m_largeBytes += growth;
    }
    size_t count = 0;
    PplStatus status = PplRecv(info->socket, info->readAhead + info->readAheadLength,
                               size_t(info->readAheadCapacity - info->readAheadLength), &count);
    if (status == PPL_STATUS_WOULD_BLOCK) {
        return true;
    }
    if (status != PPL_STATUS_OK || count == 0) {
        // The client closed or the connection failed before a whole head came: no answer.
        removeWaiting(index);
        closeConnection(info);
        return false;
    }
    info->readAheadLength += int32_t(count);
    m_waiting[index].lastActivity = now;
    if (m_waiting[index].bodyEnd > 0) {
        if (info->readAheadLength < m_waiting[index].bodyEnd) {
            setBodyDeadline(m_waiting[index], now);
            return true;
        }
        removeWaiting(index);
        pushReady(info, now);
        return false;
    }
    const HeadState state = ScanHead(info->readAhead, info->readAheadLength, nullptr);
    if (state == HEAD_INCOMPLETE && info->readAheadLength < info->readAheadCapacity) {
        return true;
    }
    if (state == HEAD_COMPLETE) {
        return headComplete(index, now);
    }
    removeWaiting(index);
    pushReady(info, now);
    return false;
}

void nurbHttpServerHeadWaiter::accept(int64_t now)
{
    for (int i = 0; i < kAcceptsPerRound; ++i) {
        int descriptor = -1;
        sockaddr_in peer{};
        int result = m_sockets->Accept(&descriptor, &peer, 0);
        if (result == VASK_ERR_TIMEOUT) {
            return;
        }
        if (result != VASK_OK) {
            // Out of descriptors, most likely: the connection idle longest makes room.
            if (m_waitingCount > 0) {
                closeLongestIdle();
            }
            m_acceptPausedUntil = now + kAcceptPause;
            return;
        }
        nurbHttpServerConnectionInfo* info = new (std::nothrow) nurbHttpServerConnectionInfo();
        if (info == nullptr) {
            (void)PplSocketClose(descriptor);
            continue;
        }
        (void)PplSocketSetNonBlocking(descriptor);
        info->socket = descriptor;
        info->peerAddress = peer;
        info->serverName = m_prototype->serverName;
        info->recvTimeout = m_prototype->recvTimeout;
        info->sendTimeout = m_prototype->sendTimeout;
        info->keepAliveTime = m_prototype->keepAliveTime;
        info->xavInfo = m_prototype->xavInfo;
        info->physicalUnitInfo = m_prototype->physicalUnitInfo;
        info->role = m_prototype->role;
        info->waiter = this;
        PplGetTickTime(&info->acceptTime);
        // Most clients send their head with the connection: it is read at once.
        if (addWaiting(info, now)) {
            (void)readHead(m_waitingCount - 1, now);
        }
    }
}

void nurbHttpServerHeadWaiter::takeGivenBack(int64_t now)
{
    nurbHttpServerConnectionInfo* list;
    {
        VaskPplMutexLock guard(&m_mutex);
        list = m_givenBack;
        m_givenBack = nullptr;
    }
    while (list != nullptr) {
        nurbHttpServerConnectionInfo* info = list;
        list = info->next;
        info->next = nullptr;
        const HeadState state = ScanHead(info->readAhead, info->readAheadLength, nullptr);
        if (state == HEAD_OVERSIZED) {
            pushReady(info, now);
        } else if (addWaiting(info, now) && state == HEAD_COMPLETE) {
            (void)headComplete(m_waitingCount - 1, now);
        }
    }
}

// True when connections wait for a worker that none is free to take.
bool nurbHttpServerHeadWaiter::dispatch(int64_t now)
{
    m_nextHandOverCheck = INT64_MAX;
    for (;;) {
        nurbHttpServerConnectionInfo* info = nullptr;
        bool expired = false;
        {
            VaskPplMutexLock guard(&m_mutex);
            if (m_readyCount.load() == 0) {
                return false;
            }
            expired = m_ready[m_readyStart].deadline <= now;
            if (expired) {
                info = m_ready[m_readyStart].info;
                m_readyStart = (m_readyStart + 1) % m_capacity;
                m_readyCount.fetch_sub(1);
            }
        }
        if (expired) {
            refuse(info);
            continue;
        }
        // A thread that is neither waiting nor inside a connection is starting, or on its way
        // back to the pool: it takes a connection soon, so no thread is added meanwhile.
        const int waiting = m_pool->GetWaitingThreadCount();
        if (waiting <= 0) {
            const int threads = int(m_pool->GetThreadCount());
            if (threads - m_busyWorkers.load() > 0) {
                return true; // soon waiting
            }
            if (threads >= int(m_maxWorkers)) {
                // Every worker is inside a connection: the first to finish takes the next
                // ready one itself. Only the hand-over bound needs the loop.
                VaskPplMutexLock guard(&m_mutex);
                if (m_readyCount.load() > 0) {
                    m_nextHandOverCheck = m_ready[m_readyStart].deadline;
                }
                return false;
            }
        }
        int64_t deadline = 0;
        {
            VaskPplMutexLock guard(&m_mutex);
            if (m_closed || m_readyCount.load() == 0) {
                return false;
            }
            info = m_ready[m_readyStart].info;
            deadline = m_ready[m_readyStart].deadline;
            m_readyStart = (m_readyStart + 1) % m_capacity;
            m_readyCount.fetch_sub(1);
        }
        int result = m_pool->Execute(info, 0);
        if (result == VASK_OK) {
            continue;
        }
        if (result == VASK_ERR_TIMEOUT) {
            // Back to the front: it stays the next one served.
            VaskPplMutexLock guard(&m_mutex);
            if (!m_closed) {
                m_readyStart = (m_readyStart + m_capacity - 1) % m_capacity;
                m_ready[m_readyStart].info = info;
                m_ready[m_readyStart].deadline = deadline;
                m_readyCount.fetch_add(1);
                info = nullptr;
            }
        }
        if (info != nullptr) {
            closeConnection(info); // the pool is stopping
            continue;
        }
        return true;
    }
}

void nurbHttpServerHeadWaiter::closeAll()
{
    nurbHttpServerConnectionInfo* list = nullptr;
    {
        if (!m_mutexReady) {
            return;
        }
        VaskPplMutexLock guard(&m_mutex);
        m_closed = true;
        list = m_givenBack;
        m_givenBack = nullptr;
        while (m_readyCount.load() > 0) {
            nurbHttpServerConnectionInfo* info = m_ready[m_readyStart].info;
            m_readyStart = (m_readyStart + 1) % m_capacity;
            m_readyCount.fetch_sub(1);
            info->next = list;
            list = info;
        }
    }
    while (list != nullptr) {
        nurbHttpServerConnectionInfo* info = list;
        list = info->next;
        closeConnection(info);
    }
    while (m_waitingCount > 0) {
        closeConnection(m_waiting[m_waitingCount - 1].info);
        --m_waitingCount;
    }
    m_held.store(0);
}

void nurbHttpServerHeadWaiter::Run(const std::atomic<int>* running)
{
    int64_t now = nurbHttpServerTickMs();
    const uint32_t listening = m_sockets->GetCount();
    while (running->load() != 0) {
        takeGivenBack(now);
        const bool blocked = dispatch(now);

        // The poll: the wake-up pipe, the listening sockets, every waiting connection.
        nfds_t count = 0;
        m_pollfds[count++] = {m_wake[0], POLLIN, 0};
        const bool accepting = now >= m_acceptPausedUntil;
        for (uint32_t i = 0; i < listening; ++i) {
            m_pollfds[count++] = {m_sockets->GetSocket(i), short(accepting ? POLLIN : 0), 0};
        }
        int64_t next = now + kIdleSlice;
        for (uint32_t i = 0; i < m_waitingCount; ++i) {
            m_pollfds[count++] = {m_waiting[i].info->socket, POLLIN, 0};
            if (m_waiting[i].deadline < next) {
                next = m_waiting[i].deadline;
            }
        }
        if (!accepting && m_acceptPausedUntil < next) {
            next = m_acceptPausedUntil;
        }
        if (m_nextHandOverCheck < next) {
            next = m_nextHandOverCheck;
        }
        m_held.store(m_waitingCount + m_readyCount.load());
        int64_t wait = next - now;
        timespec slice{};
        m_blockedRounds = blocked ? m_blockedRounds + 1 : 0;
        if (blocked && m_blockedRounds <= kQuickRetries) {
            // A pool thread is on its way to its wait; the hand-over is tried again shortly.
            slice.tv_nsec = kRetrySliceUs * 1000L;
        } else if (blocked) {
            // It takes longer (a handler being made for it, say): no need to spin.
            slice.tv_nsec = kSlowRetryMs * 1000000L;
        } else if (wait > 0) {
            slice.tv_sec = time_t(wait / 1000);
            slice.tv_nsec = long(wait % 1000) * 1000000L;
        }
        // ppoll, not PplPoll: the quick hand-over retries wait less than a millisecond.
        (void)ppoll(m_pollfds, count, &slice, nullptr);
        now = nurbHttpServerTickMs();
        if (running->load() == 0) {
            break;
        }

        if (m_pollfds[0].revents != 0) {
            // A short read empties the pipe: no further read to learn that it is empty.
            char drain[64];
            int count = 0;
            while (PplFileRead(m_wake[0], drain, sizeof drain, &count) == PPL_STATUS_OK &&
                   count == int(sizeof drain)) {
            }
        }
        // The waiting connections first (the table is in poll order until it changes):
        // walking backwards keeps the indices of those not yet visited.
        const nfds_t first = 1 + listening;
        for (uint32_t i = uint32_t(count - first); i-- > 0;) {
            const pollfd& p = m_pollfds[first + i];
            if (i >= m_waitingCount || m_waiting[i].info->socket != p.fd) {
                continue;
            }
            if ((p.revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
                if (!readHead(i, now)) {
                    continue;
                }
            }
            if (m_waiting[i].deadline <= now) {
                // No head within the keep-alive time, or a body slower than the minimum rate:
                // closed without an answer.
                nurbHttpServerConnectionInfo* info = m_waiting[i].info;
                removeWaiting(i);
                closeConnection(info);
            }
        }
        bool acceptNow = false;
        for (uint32_t i = 0; i < listening; ++i) {
            acceptNow = acceptNow || (m_pollfds[1 + i].revents & POLLIN) != 0;
        }
        if (acceptNow) {
            accept(now);
        }
    }
    closeAll();
}
