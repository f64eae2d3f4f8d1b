// The worker pool behind every HTTP server: core threads that wait for work without limit,
// extra threads up to a maximum that end after an idle time-out, and a rendezvous channel
// through which each job is handed to a thread that takes it (never queued).
#ifndef VASK_THREAD_POOL_H
#define VASK_THREAD_POOL_H

#include <stdint.h>

#include "PplThread.h"

// What a pool thread does with its jobs. Made by a VaskThreadPoolWorkerFactory, one per thread.
class VaskThreadPoolWorker
{
  public:
    virtual ~VaskThreadPoolWorker() {}
    // 0 to go on taking jobs; any other value ends the thread.
    virtual int WorkerMain(void* job) = 0;
    // Asks a worker that is busy to give up; the flag is the one given to the pool's Stop.
    // Called from another thread while WorkerMain may run.
    virtual void Stop(bool now) = 0;
};

class VaskThreadPoolWorkerFactory
{
  public:
    virtual ~VaskThreadPoolWorkerFactory() {}
    virtual VaskThreadPoolWorker* CreateWorker() = 0; // null on failure
    virtual void DestroyWorker(VaskThreadPoolWorker* worker) = 0;
};

// Rendezvous of one slot: Send returns only once a receiver took the item, the time ran
// out before the item was put, or the channel was shut down. One mutex guards the slot, the
// flags and the count of waiting receivers.
class vaskThreadSyncChannel
{
  public:
    explicit vaskThreadSyncChannel(unsigned int unused = 0);
    virtual ~vaskThreadSyncChannel();

    vaskThreadSyncChannel(const vaskThreadSyncChannel&) = delete;
    vaskThreadSyncChannel& operator=(const vaskThreadSyncChannel&) = delete;

    bool IsValid() const { return valid_ != 0; }

    // Hands one item to one receiver. A time-out of 0 or more limits only the wait for the
    // slot (0 also requires a receiver to be waiting already); once put, the sender waits
    // until the item is taken. 0 taken; VASK_ERR_TIMEOUT; VASK_ERR_CANCELLED when shut down
    // before the item was put; VASK_ERR_CREATE when a wait failed or the channel was shut down
    // before the item was taken. With VASK_ERR_CREATE the item has been withdrawn: no receiver
    // can take it afterwards, so the sender still owns it.
    int Send(const void* item, int timeoutMs);
    // Takes the next item. A negative time-out waits without limit; otherwise one deadline
    // bounds the whole call. 0; VASK_ERR_TIMEOUT; VASK_ERR_CANCELLED once shut down (also with
    // an item pending); VASK_ERR_CREATE when a wait failed; VASK_ERR_INVALID for a null out.
    int Receive(void** item, int timeoutMs);
    // Closes the channel for good and wakes every waiter.
    void Shutdown();

    // Receivers waiting for an item right now.
    int GetWaitingCount();
    // An item is in the slot and not yet taken.
    bool IsItemPending();

    // Test hook: wakes every waiter without changing the channel, which each waiter must
    // take as a spurious wake-up.
    void InjectSpuriousWakeUp();

  private:
    int32_t valid_;
    PplMutex mutex_;
    PplCond itemAvailable_; // receivers wait on it
    PplCond itemTaken_;     // the sender of the pending item waits on it
    PplCond slotFree_;      // further senders wait on it
    void* item_;
    bool pending_;
    bool open_;
    int32_t waiting_; // receivers inside a wait
    // Items put and items taken so far: a sender knows its item was taken, and not merely
    // replaced by the next sender's, when the taken count reaches its own number.
    uint64_t putCount_;
    uint64_t takeCount_;
};

// Intrusive link of a vaskThreadList.
class vaskThreadListNode
{
  public:
    vaskThreadListNode() : next_(nullptr), prev_(nullptr) {}
    virtual ~vaskThreadListNode() {}

    vaskThreadListNode(const vaskThreadListNode&) = delete;
    vaskThreadListNode& operator=(const vaskThreadListNode&) = delete;

    vaskThreadListNode* GetNext() const { return next_; }
    vaskThreadListNode* GetPrev() const { return prev_; }
    // Each also sets the other node's opposite link.
    void SetNext(vaskThreadListNode* node);
    void SetPrev(vaskThreadListNode* node);

  private:
    vaskThreadListNode* next_;
    vaskThreadListNode* prev_;
};

// Circular list through an embedded sentinel. It does not own the nodes pushed with the
// *Node operations; the value operations allocate entries of their own, which the list
// frees when they are removed, popped or cleared.
class vaskThreadList
{
  public:
    class vaskThreadListEntry : public vaskThreadListNode
    {
      public:
        explicit vaskThreadListEntry(const void* value) : value_(value) {}
        const void* GetValue() const { return value_; }

      private:
        const void* value_;
    };

    vaskThreadList();
    virtual ~vaskThreadList();

    vaskThreadList(const vaskThreadList&) = delete;
    vaskThreadList& operator=(const vaskThreadList&) = delete;

    bool PushFrontNode(vaskThreadListNode* node); // false for null
    bool PushBackNode(vaskThreadListNode* node);
    // False when the node is null, the sentinel, or not in this list.
    bool RemoveNode(vaskThreadListNode* node);
    vaskThreadListNode* PopFrontNode(); // null when empty
    vaskThreadListNode* PopBackNode();
    vaskThreadListNode* GetFrontNode() const;
    vaskThreadListNode* GetBackNode() const;
    vaskThreadListNode* GetListEnd() { return &sentinel_; }
    uint32_t GetSize() const { return size_; }
    bool IsEmpty() const { return size_ == 0; }
    // Forgets every node (entries of the value operations are freed).
    void Clear();

    bool PushFront(const void* value); // false when memory is short
    bool PushBack(const void* value);
    bool Remove(const void* value); // the first entry holding the value
    const void* PopFront();         // the value, or null
    const void* PopBack();
    const void* GetFront() const;
    const void* GetBack() const;
    // The neighbouring value; null when the value is not found or has no neighbour there.
    const void* GetNext(const void* value) const;
    const void* GetPrev(const void* value) const;

  private:
    bool contains(const vaskThreadListNode* node) const;
    bool linkAfter(vaskThreadListNode* prev, vaskThreadListNode* node); // false for null or the sentinel
    void unlink(vaskThreadListNode* node);
    vaskThreadListEntry* findEntry(const void* value) const;
    static const void* valueOf(vaskThreadListNode* node);
    const void* popValue(vaskThreadListNode* node);

    uint32_t size_;
    vaskThreadListNode sentinel_;
};

class VaskThreadPool;

// One per pool thread; lives on the live list, then on the ended list until it is joined.
class workerThreadContext : public vaskThreadListNode
{
  public:
    workerThreadContext();
    ~workerThreadContext() override;

    PplThread thread;
    VaskThreadPoolWorker* worker; // null until made; written under the pool mutex
    VaskThreadPool* pool;
    int32_t idleMs; // -1 for a core thread
    PplSem startSem;
    bool startSemReady;
    uint32_t sequence;
};

// Lock order: the ended-list mutex alone, or the pool mutex and within it the ended-list
// mutex. Execute is meant for one thread (a server's acceptor); Start and Join for the owner.
class VaskThreadPool
{
  public:
    VaskThreadPool();
    virtual ~VaskThreadPool(); // when started: Stop(true), then Join()

    VaskThreadPool(const VaskThreadPool&) = delete;
    VaskThreadPool& operator=(const VaskThreadPool&) = delete;

    // Before Start. The pool never deletes the factory. With createWithThread each thread's
    // worker is made together with the thread, else when its first job arrives.
    void SetWorkerFactory(VaskThreadPoolWorkerFactory* factory, bool createWithThread);

    // VASK_ERR_STATE without a factory or when started; VASK_ERR_NO_MEMORY when the channel,
    // lists, mutexes or semaphore cannot be made. Starts minThreads core threads (one that
    // fails to start is skipped) and returns 0.
    int Start(unsigned int minThreads, unsigned int maxThreads, int idleMs, int stackSize, int priority);
    // Hands a job to a thread, adding one when none waits and the maximum allows. The time-out
    // limits only the wait for the slot; the call then waits until a thread takes the job.
    // 0; VASK_ERR_STATE when not started; else the code of the hand-over or of adding a thread.
    // On any failure the job is still the caller's.
    int Execute(void* job, int timeoutMs);
    // Shuts the channel and passes the flag to the Stop of every live thread's worker, also
    // of one that a thread makes afterwards for a job it took before.
    // Threads end when their worker returns from its current job.
    void Stop(bool now);
    // Waits until every thread has ended, joins them and frees everything Start made.
    void Join();

    unsigned int GetThreadCount();
    // The first wait of a thread with the given idle time-out: at least 100 ms, or without
    // limit (-1) for a negative idle time-out. Later waits use the idle time-out itself.
    static int FirstWaitMs(int idleMs);
    // Threads waiting for a job right now (0 while stopped).
    int GetWaitingThreadCount();
    // A job handed to Execute waits in the channel for a thread to take it.
    bool IsJobPending();
    int GetThreadStackSize() const { return stackSize_; }

  private:
    int addThread(int stackSize, int priority, int idleMs); // with the pool mutex held
    void joinEndedThreads();                                // with the ended-list mutex held
    void release();
    static void* workerThreadProc(void* arg);

    vaskThreadSyncChannel* channel_;
    vaskThreadList* liveThreads_;
    PplMutex* poolMutex_; // guards the live list and thread start
    PplSem* finished_;    // posted each time a thread ends
    vaskThreadList* endedThreads_;
    PplMutex* endedMutex_;
    uint32_t minThreads_;
    uint32_t maxThreads_;
    int32_t stackSize_;
    int32_t priority_;
    int32_t idleMs_;
    VaskThreadPoolWorkerFactory* factory_;
    bool createWithThread_;
    uint32_t sequence_;
    // Set by Stop under the pool mutex, so that a worker made lazily after Stop looked at
    // the live threads is still told (with Stop's flag).
    bool stopRequested_;
    bool stopNow_;
};

#endif
