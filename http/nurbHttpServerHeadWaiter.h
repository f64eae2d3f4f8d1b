// The HTTP server's head waiter: one poll loop on the acceptor's thread that accepts
// connections and holds every connection that waits for a request head, the first one and
// each later one on a kept-alive connection. A connection goes to a worker only with a
// complete head in hand, in arrival order, so slow and idle clients hold no worker.
#ifndef NURB_HTTP_SERVER_HEAD_WAITER_H
#define NURB_HTTP_SERVER_HEAD_WAITER_H

#include <stdint.h>

#include <atomic>

#include "NurbHttpServerCommon.h"
#include "PplThread.h"
#include "VaskServerSocket.h"
#include "VaskThreadPool.h"

// Milliseconds of the tick clock; the server's deadlines are kept in it.
int64_t nurbHttpServerTickMs();

// Lock order: the waiter's mutex is taken alone (never while a worker's mutex is held by the
// same thread around it, nor the pool's).
class nurbHttpServerHeadWaiter
{
  public:
    // A head is read ahead while at most this many bytes are held; past it the connection goes
    // to a worker, whose head receive refuses it as it refuses any head over its limit.
    static constexpr int32_t m_READ_AHEAD_LIMIT = 65536 + 4096;
    // The longest line the head receive takes (its 4096-byte buffer with the CR LF).
    static constexpr int32_t m_MAX_LINE = 4094;
    static constexpr int32_t m_MAX_HEAD = 65536;
    // A request body of at most this many bytes (by its Content-Length) is read here as well,
    // so that a worker gets it whole; larger bodies, chunked ones and those the client sends
    // only after "100 Continue" are read by the worker.
    static constexpr int32_t m_MAX_BODY = 65536;
    // At least this many connections are held, more when the descriptor limit allows.
    static constexpr uint32_t m_MIN_CAPACITY = 1024;
    // Descriptors kept free of the waiter's share: listening sockets, workers, the rest of the
    // process.
    static constexpr uint32_t m_RESERVED_DESCRIPTORS = 256;
    // Read-ahead bytes beyond the first 4 KiB of each waiting connection, all together: a
    // head that would grow past it is not taken (its connection is closed).
    static constexpr int64_t m_MAX_LARGE_HEAD_BYTES = 32 * 1024 * 1024;

    enum HeadState { HEAD_INCOMPLETE, HEAD_COMPLETE, HEAD_OVERSIZED };
    // Where a request head stands in the bytes read so far. Empty lines before the start line
    // are skipped as the head receive skips them; *headLength (may be null) is the length of a
    // complete head.
    static HeadState ScanHead(const char* data, int32_t length, int32_t* headLength);
    // For a complete head of headLength bytes: the bytes of head and body together when the
    // body is read here (see m_MAX_BODY), else 0 (no body, or one the worker reads).
    static int32_t BodyEnd(const char* data, int32_t headLength);
    // The refusals the head receive does not make on its own, on a complete head: 505 for a
    // request line whose HTTP major version is not 1, 400 for white space between a field name
    // and its colon or for a second Host field; 0 otherwise.
    static int CheckHead(const char* data, int32_t length);

    nurbHttpServerHeadWaiter();
    ~nurbHttpServerHeadWaiter();

    nurbHttpServerHeadWaiter(const nurbHttpServerHeadWaiter&) = delete;
    nurbHttpServerHeadWaiter& operator=(const nurbHttpServerHeadWaiter&) = delete;

    // Before Run. capacity 0: derived from the descriptor limit. New connections get the
    // times, texts and role of the prototype, which stays alive while the waiter runs.
    // VASK_OK or VASK_ERR_NO_MEMORY.
    int Open(VaskServerSocket* sockets, VaskThreadPool* pool, uint32_t maxWorkers, uint32_t capacity,
             int handOverTimeoutMs, const nurbHttpServerConnectionInfo* prototype);
    // The loop, until Wake after the running flag was cleared. Every connection it still holds
    // is closed at the end, and connections given back later are closed at once.
    void Run(const std::atomic<int>* running);
    // From any thread: the loop looks at its state again.
    void Wake();

    // From a worker: the connection waits here for its next head. The waiter owns the
    // record from now on (it closes it when the server stops).
    void GiveBack(nurbHttpServerConnectionInfo* info);
    // From a worker that is done with a connection: the oldest connection whose head is
    // complete, or null. The caller owns it.
    nurbHttpServerConnectionInfo* TakeReady();
    // True while a connection with a complete head waits for a worker.
    bool HasReady() const { return m_readyCount.load() > 0; }
    // Workers inside a connection; kept by the workers.
    void WorkerBusy(bool busy) { m_busyWorkers.fetch_add(busy ? 1 : -1); }

    uint32_t GetCapacity() const { return m_capacity; }
    // Connections held right now (waiting for a head or for a worker); for tests.
    uint32_t GetHeldCount();

  private:
    struct Waiting {
        nurbHttpServerConnectionInfo* info;
        int64_t deadline;     // ms of the tick clock; INT64_MAX: none
        int64_t lastActivity; // the last bytes or the start of the wait
        // While the body is read: the bytes of head and body (0 while the head is read), the
        // head's length and when the head was complete.
        int32_t bodyEnd;
        int32_t headLength;
        int64_t bodyStart;
    };
    struct Ready {
        nurbHttpServerConnectionInfo* info;
        int64_t deadline; // of the hand-over
    };

    void accept(int64_t now);
    // False when the connection was closed for lack of room.
    bool addWaiting(nurbHttpServerConnectionInfo* info, int64_t now);
    void removeWaiting(uint32_t index);
    void closeLongestIdle();
    // Reads what arrived; false when the connection was closed or moved to the ready queue.
    bool readHead(uint32_t index, int64_t now);
    void pushReady(nurbHttpServerConnectionInfo* info, int64_t now);
    // The head of a waiting connection is complete: its body is awaited here, or it goes to the
    // ready queue. False when it left the waiting table.
    bool headComplete(uint32_t index, int64_t now);
    // The body's deadline: each read within the receive time, and the body as a whole at one
    // receive time per NurbHttpServerConnection's minimum rate of bytes (and one to begin).
    void setBodyDeadline(Waiting& w, int64_t now);
    // Hands ready connections to idle pool threads; true when some are left because a thread
    // is about to wait for one.
    bool dispatch(int64_t now);
    void takeGivenBack(int64_t now);
    void closeAll();
    // 503 with "Connection: close" when nothing of the request was answered, then the close.
    void refuse(nurbHttpServerConnectionInfo* info);
    static void closeConnection(nurbHttpServerConnectionInfo* info);

    VaskServerSocket* m_sockets;
    VaskThreadPool* m_pool;
    uint32_t m_maxWorkers;
    uint32_t m_capacity;
    int32_t m_handOverTimeout;
    int m_wake[2];
    Waiting* m_waiting; // the first m_waitingCount are in use; only the loop's thread
    uint32_t m_waitingCount;
    struct pollfd* m_pollfds;
    // Under m_mutex: the ready queue (a ring) and the given-back list.
    PplMutex m_mutex;
    bool m_mutexReady;
    Ready* m_ready;
    uint32_t m_readyStart;
    std::atomic<uint32_t> m_readyCount;
    nurbHttpServerConnectionInfo* m_givenBack; // linked through next
    bool m_closed;                             // the loop has ended
    std::atomic<int> m_busyWorkers;
    std::atomic<uint32_t> m_held;
    const nurbHttpServerConnectionInfo* m_prototype;
    int64_t m_acceptPausedUntil = 0;
    int m_blockedRounds = 0;                 // loop rounds in a row with a hand-over left to try
    int64_t m_largeBytes = 0;                // see m_MAX_LARGE_HEAD_BYTES; only the loop's thread
    int64_t m_nextHandOverCheck = INT64_MAX; // the ready queue's first hand-over deadline
};

#endif
