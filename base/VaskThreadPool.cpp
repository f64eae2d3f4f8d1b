// VaskThreadPool with its rendezvous channel and intrusive thread lists.
#include "VaskThreadPool.h"

#include <limits.h>

#include <new>

#include "PplStatus.h"
#include "PplTime.h"
#include "VaskPplMutexLock.h"
#include "VaskStatus.h"

namespace
{

// Deadlines are taken on the clock the condition variables measure against, which neither
// steps nor follows a test clock.
PplTime deadlineAfter(int timeoutMs)
{
    PplTime deadline;
    PplCondGetCurrentAbsTime(&deadline);
    PplTimeAddMSec(&deadline, static_cast<unsigned int>(timeoutMs));
    return deadline;
}

// Milliseconds left until the deadline, rounded up; 0 once it has passed.
int msUntil(const PplTime& deadline)
{
    PplTime now;
    if (PplCondGetCurrentAbsTime(&now) != PPL_STATUS_OK) {
        return 0;
    }
    int64_t us = (deadline.sec - now.sec) * 1000000 + (deadline.usec - now.usec);
    if (us <= 0) {
        return 0;
    }
    // Rounding up keeps a short remainder from becoming 0, which waitOnce reads as time up: 1 us
    // gives 1 ms and 1500 us give 2 ms.
    int64_t ms = (us + 999) / 1000;
    return ms > INT_MAX ? INT_MAX : static_cast<int>(ms);
}

// One wait on cond: for ever when timeoutMs < 0, else until deadline (0: no wait at all).
// VASK_OK to look again, VASK_ERR_TIMEOUT once the time is up, VASK_ERR_CREATE when the wait
// failed. *waiting, when given, counts the thread while it waits.
int waitOnce(PplCond* cond, PplMutex* mutex, int timeoutMs, const PplTime& deadline, int32_t* waiting)
{
    int left = -1;
    if (timeoutMs >= 0) {
        left = timeoutMs == 0 ? 0 : msUntil(deadline);
        if (left == 0) {
            return VASK_ERR_TIMEOUT;
        }
    }
    // The caller holds the mutex here, and a woken thread still counts as waiting until it has the
    // mutex again.
    if (waiting != nullptr) {
        ++*waiting;
    }
    PplStatus rc = left < 0 ? PplCondWait(cond, mutex) : PplCondTimedWait(cond, mutex, left);
    if (waiting != nullptr) {
        --*waiting;
    }
    // A timed-out wait also gives VASK_OK, so the caller tests its condition once more, as the
    // item may have come at the last moment. If not, the next call finds no time left.
    return rc == PPL_STATUS_OK || rc == PPL_STATUS_TIMED_OUT ? VASK_OK : VASK_ERR_CREATE;
}

} // namespace

// ---- vaskThreadSyncChannel ----

vaskThreadSyncChannel::vaskThreadSyncChannel(unsigned int /*unused*/)
    : valid_(1), item_(nullptr), pending_(false), open_(true), waiting_(0), putCount_(0), takeCount_(0)
{
    // All four are tried before the check, so that the cleanup can tell which ones exist. With
    // valid_ at 0 the methods refuse to work and the destructor skips its part.
    bool mutexOk = PplMutexInit(&mutex_) == PPL_STATUS_OK;
    bool availableOk = PplCondInit(&itemAvailable_) == PPL_STATUS_OK;
    bool takenOk = PplCondInit(&itemTaken_) == PPL_STATUS_OK;
    bool freeOk = PplCondInit(&slotFree_) == PPL_STATUS_OK;
    if (!(mutexOk && availableOk && takenOk && freeOk)) {
        valid_ = 0;
        if (mutexOk) {
            PplMutexDestroy(&mutex_);
        }
        if (availableOk) {
            PplCondDestroy(&itemAvailable_);
        }
        if (takenOk) {
            PplCondDestroy(&itemTaken_);
        }
        if (freeOk) {
            PplCondDestroy(&slotFree_);
        }
    }
}

vaskThreadSyncChannel::~vaskThreadSyncChannel()
{
    if (valid_) {
        PplCondDestroy(&slotFree_);
        PplCondDestroy(&itemTaken_);
        PplCondDestroy(&itemAvailable_);
        PplMutexDestroy(&mutex_);
    }
}

// Hands one item over and returns VASK_OK only after a receiver has taken it. timeoutMs limits the
// wait for a free slot (negative: no limit, 0: no wait); once the item is in the slot, the sender
// waits until it is taken, the channel shuts down or the wait fails. With a status other than
// VASK_OK no receiver got the item, so it stays with the caller.
int vaskThreadSyncChannel::Send(const void* item, int timeoutMs)
{
    if (!valid_) {
        return VASK_ERR_CREATE;
    }
    VaskPplMutexLock lock(&mutex_);

    PplTime deadline = {0, 0};
    if (timeoutMs > 0) {
        deadline = deadlineAfter(timeoutMs);
    }
    while (open_ && pending_) {
        int rc = waitOnce(&slotFree_, &mutex_, timeoutMs, deadline, nullptr);
        if (rc != VASK_OK) {
            return rc;
        }
    }
    if (!open_) {
        return VASK_ERR_CANCELLED;
    }
    // With 0 the item is put only if a receiver is already waiting. Execute uses this to learn
    // whether a thread is idle before it adds one.
    if (timeoutMs == 0 && waiting_ == 0) {
        return VASK_ERR_TIMEOUT;
    }

    item_ = const_cast<void*>(item);
    pending_ = true;
    // The ticket is the take count that proves this item is gone. After 4 puts and 4 takes the
    // ticket is 5, and takeCount_ reaching 5 releases this sender. pending_ could not tell,
    // because another sender may fill the slot again before this one wakes.
    const uint64_t ticket = ++putCount_;
    PplCondSignal(&itemAvailable_);

    // Wait in a loop: a wake-up (spurious or not) counts only once the item is gone.
    while (open_ && takeCount_ < ticket) {
        if (PplCondWait(&itemTaken_, &mutex_) != PPL_STATUS_OK) {
            break;
        }
    }
    int result = VASK_OK;
    if (takeCount_ < ticket) {
        // Shut down (or a failed wait) with the item still in the slot: withdraw it so no
        // receiver can take what the sender is about to dispose of. Its ticket goes back too
        // (no other item was put meanwhile), or every later sender would wait one take too many.
        item_ = nullptr;
        pending_ = false;
        --putCount_;
        result = VASK_ERR_CREATE;
    }
    PplCondBroadCast(&slotFree_);
    return result;
}

// Takes the item out of the slot and wakes its sender. A shut-down channel gives
// VASK_ERR_CANCELLED even while an item is pending, and the sender then withdraws that item. *item
// is written only on VASK_OK.
int vaskThreadSyncChannel::Receive(void** item, int timeoutMs)
{
    if (item == nullptr) {
        return VASK_ERR_INVALID;
    }
    if (!valid_) {
        return VASK_ERR_CREATE;
    }
    VaskPplMutexLock lock(&mutex_);

    PplTime deadline = {0, 0};
    if (timeoutMs > 0) {
        deadline = deadlineAfter(timeoutMs);
    }
    while (open_ && !pending_) {
        int rc = waitOnce(&itemAvailable_, &mutex_, timeoutMs, deadline, &waiting_);
        if (rc != VASK_OK) {
            return rc;
        }
    }
    if (!open_) {
        return VASK_ERR_CANCELLED;
    }
    *item = item_;
    item_ = nullptr;
    pending_ = false;
    ++takeCount_;
    PplCondBroadCast(&itemTaken_);
    return VASK_OK;
}

void vaskThreadSyncChannel::Shutdown()
{
    if (!valid_) {
        return;
    }
    VaskPplMutexLock lock(&mutex_);
    open_ = false;
    PplCondBroadCast(&itemAvailable_);
    PplCondBroadCast(&itemTaken_);
    PplCondBroadCast(&slotFree_);
}

int vaskThreadSyncChannel::GetWaitingCount()
{
    if (!valid_) {
        return 0;
    }
    VaskPplMutexLock lock(&mutex_);
    return waiting_;
}

bool vaskThreadSyncChannel::IsItemPending()
{
    if (!valid_) {
        return false;
    }
    VaskPplMutexLock lock(&mutex_);
    return pending_;
}

void vaskThreadSyncChannel::InjectSpuriousWakeUp()
{
    if (!valid_) {
        return;
    }
    VaskPplMutexLock lock(&mutex_);
    PplCondBroadCast(&itemAvailable_);
    PplCondBroadCast(&itemTaken_);
    PplCondBroadCast(&slotFree_);
}

// ---- vaskThreadList ----

void vaskThreadListNode::SetNext(vaskThreadListNode* node)
{
    // Sets both directions, so one call joins two neighbours. With null only this side changes,
    // and the old neighbour keeps its link.
    next_ = node;
    if (node != nullptr) {
        node->prev_ = this;
    }
}

void vaskThreadListNode::SetPrev(vaskThreadListNode* node)
{
    prev_ = node;
    if (node != nullptr) {
        node->next_ = this;
    }
}

vaskThreadList::vaskThreadList() : size_(0)
{
    // An empty list is the sentinel linked to itself both ways, so inserting and unlinking need no
    // special case for the ends.
    sentinel_.SetNext(&sentinel_);
}

vaskThreadList::~vaskThreadList()
{
    Clear();
}

bool vaskThreadList::contains(const vaskThreadListNode* node) const
{
    for (const vaskThreadListNode* n = sentinel_.GetNext(); n != &sentinel_; n = n->GetNext()) {
        if (n == node) {
            return true;
        }
    }
    return false;
}

void vaskThreadList::unlink(vaskThreadListNode* node)
{
    node->GetPrev()->SetNext(node->GetNext());
    node->SetNext(nullptr);
    node->SetPrev(nullptr);
    --size_;
}

bool vaskThreadList::linkAfter(vaskThreadListNode* prev, vaskThreadListNode* node)
{
    if (node == nullptr || node == &sentinel_) {
        return false;
    }
    // The node takes over prev's successor before prev is pointed at it; in the other order the
    // rest of the list would be lost. The node must not be in a list already.
    node->SetNext(prev->GetNext());
    prev->SetNext(node);
    ++size_;
    return true;
}

bool vaskThreadList::PushFrontNode(vaskThreadListNode* node)
{
    return linkAfter(&sentinel_, node);
}

bool vaskThreadList::PushBackNode(vaskThreadListNode* node)
{
    return linkAfter(sentinel_.GetPrev(), node);
}

bool vaskThreadList::RemoveNode(vaskThreadListNode* node)
{
    if (node == nullptr || node == &sentinel_ || !contains(node)) {
        return false;
    }
    unlink(node);
    return true;
}

vaskThreadListNode* vaskThreadList::PopFrontNode()
{
    vaskThreadListNode* node = GetFrontNode();
    if (node != nullptr) {
        unlink(node);
    }
    return node;
}

vaskThreadListNode* vaskThreadList::PopBackNode()
{
    vaskThreadListNode* node = GetBackNode();
    if (node != nullptr) {
        unlink(node);
    }
    return node;
}

vaskThreadListNode* vaskThreadList::GetFrontNode() const
{
    return size_ == 0 ? nullptr : sentinel_.GetNext();
}

vaskThreadListNode* vaskThreadList::GetBackNode() const
{
    return size_ == 0 ? nullptr : sentinel_.GetPrev();
}

void vaskThreadList::Clear()
{
    vaskThreadListNode* node = sentinel_.GetNext();
    while (node != &sentinel_) {
        vaskThreadListNode* next = node->GetNext();
        node->SetNext(nullptr);
        node->SetPrev(nullptr);
        // Entries are the list's own; other nodes belong to whoever pushed them.
        delete dynamic_cast<vaskThreadListEntry*>(node);
        node = next;
    }
    sentinel_.SetNext(&sentinel_);
    size_ = 0;
}

const void* vaskThreadList::valueOf(vaskThreadListNode* node)
{
    vaskThreadListEntry* entry = dynamic_cast<vaskThreadListEntry*>(node);
    return entry != nullptr ? entry->GetValue() : nullptr;
}

vaskThreadList::vaskThreadListEntry* vaskThreadList::findEntry(const void* value) const
{
    for (vaskThreadListNode* n = sentinel_.GetNext(); n != &sentinel_; n = n->GetNext()) {
        vaskThreadListEntry* entry = dynamic_cast<vaskThreadListEntry*>(n);
        if (entry != nullptr && entry->GetValue() == value) {
            return entry;
        }
    }
    return nullptr;
}

const void* vaskThreadList::popValue(vaskThreadListNode* node)
{
    if (node == nullptr) {
        return nullptr;
    }
    // The value is read before its entry is deleted. A node that is not an entry is only unlinked:
    // the cast gives null and the delete does nothing.
    const void* value = valueOf(node);
    delete dynamic_cast<vaskThreadListEntry*>(node);
    return value;
}

bool vaskThreadList::PushFront(const void* value)
{
    vaskThreadListEntry* entry = new (std::nothrow) vaskThreadListEntry(value);
    return entry != nullptr && PushFrontNode(entry);
}

bool vaskThreadList::PushBack(const void* value)
{
    vaskThreadListEntry* entry = new (std::nothrow) vaskThreadListEntry(value);
    return entry != nullptr && PushBackNode(entry);
}

bool vaskThreadList::Remove(const void* value)
{
    vaskThreadListEntry* entry = findEntry(value);
    if (entry == nullptr) {
        return false;
    }
    unlink(entry);
    delete entry;
    return true;
}

const void* vaskThreadList::PopFront()
{
    return popValue(PopFrontNode());
}

const void* vaskThreadList::PopBack()
{
    return popValue(PopBackNode());
}

const void* vaskThreadList::GetFront() const
{
    return size_ == 0 ? nullptr : valueOf(sentinel_.GetNext());
}

const void* vaskThreadList::GetBack() const
{
    return size_ == 0 ? nullptr : valueOf(sentinel_.GetPrev());
}

const void* vaskThreadList::GetNext(const void* value) const
{
    // The search starts at the front, so with A, B, A the neighbour of the first A is given, which
    // is B. Null can mean that the value was not found or that it is the last one.
    vaskThreadListEntry* entry = findEntry(value);
    if (entry == nullptr || entry->GetNext() == &sentinel_) {
        return nullptr;
    }
    return valueOf(entry->GetNext());
}

const void* vaskThreadList::GetPrev(const void* value) const
{
    vaskThreadListEntry* entry = findEntry(value);
    if (entry == nullptr || entry->GetPrev() == &sentinel_) {
        return nullptr;
    }
    return valueOf(entry->GetPrev());
}

// ---- workerThreadContext ----

workerThreadContext::workerThreadContext()
    : thread(), worker(nullptr), pool(nullptr), idleMs(-1), startSem(), startSemReady(false), sequence(0)
{
}

workerThreadContext::~workerThreadContext()
{
    // startSemReady is set only after PplSemInit succeeds, so a context from a failed addThread
    // does not destroy a semaphore that was never made.
    if (startSemReady) {
        PplSemDestroy(&startSem);
    }
}

// ---- VaskThreadPool ----

VaskThreadPool::VaskThreadPool()
    : channel_(nullptr), liveThreads_(nullptr), poolMutex_(nullptr), finished_(nullptr),
      endedThreads_(nullptr), endedMutex_(nullptr), minThreads_(0), maxThreads_(0), stackSize_(0),
      priority_(0), idleMs_(-1), factory_(nullptr), createWithThread_(false), sequence_(0),
      stopRequested_(false), stopNow_(false)
{
}

VaskThreadPool::~VaskThreadPool()
{
    if (channel_ != nullptr) {
        Stop(true);
        Join();
    }
}

void VaskThreadPool::SetWorkerFactory(VaskThreadPoolWorkerFactory* factory, bool createWithThread)
{
    // Set this before Start, which fails without a factory. The pool does not delete the factory;
    // it must stay valid until Join returns, because ending threads destroy their workers through
    // it.
    factory_ = factory;
    createWithThread_ = createWithThread;
}

void VaskThreadPool::release()
{
    // Also handles a partly built pool, where some members are null. No worker thread may still be
    // running, since the threads use these objects.
    delete channel_;
    channel_ = nullptr;
    delete liveThreads_;
    liveThreads_ = nullptr;
    delete endedThreads_;
    endedThreads_ = nullptr;
    if (poolMutex_ != nullptr) {
        PplMutexDestroy(poolMutex_);
        delete poolMutex_;
        poolMutex_ = nullptr;
    }
    if (endedMutex_ != nullptr) {
        PplMutexDestroy(endedMutex_);
        delete endedMutex_;
        endedMutex_ = nullptr;
    }
    if (finished_ != nullptr) {
        PplSemDestroy(finished_);
        delete finished_;
        finished_ = nullptr;
    }
}

int VaskThreadPool::Start(unsigned int minThreads, unsigned int maxThreads, int idleMs, int stackSize,
                          int priority)
{
    if (factory_ == nullptr || channel_ != nullptr) {
        return VASK_ERR_STATE;
    }
    channel_ = new (std::nothrow) vaskThreadSyncChannel(0);
    liveThreads_ = new (std::nothrow) vaskThreadList();
    endedThreads_ = new (std::nothrow) vaskThreadList();
    PplMutex* poolMutex = new (std::nothrow) PplMutex;
    // A mutex that failed to initialise is deleted at once, so release can destroy every non-null
    // one it finds.
    if (poolMutex != nullptr && PplMutexInit(poolMutex) != PPL_STATUS_OK) {
        delete poolMutex;
        poolMutex = nullptr;
    }
    poolMutex_ = poolMutex;
    PplMutex* endedMutex = new (std::nothrow) PplMutex;
    if (endedMutex != nullptr && PplMutexInit(endedMutex) != PPL_STATUS_OK) {
        delete endedMutex;
        endedMutex = nullptr;
    }
    endedMutex_ = endedMutex;
    PplSem* finished = new (std::nothrow) PplSem;
    if (finished != nullptr && PplSemInit(finished, 0) != PPL_STATUS_OK) {
        delete finished;
        finished = nullptr;
    }
    finished_ = finished;
    if (channel_ == nullptr || !channel_->IsValid() || liveThreads_ == nullptr || endedThreads_ == nullptr ||
        poolMutex_ == nullptr || endedMutex_ == nullptr || finished_ == nullptr) {
        release();
        return VASK_ERR_NO_MEMORY;
    }

    minThreads_ = minThreads;
    maxThreads_ = maxThreads;
    stopRequested_ = false;
    stopNow_ = false;
    idleMs_ = idleMs;
    stackSize_ = stackSize;
    priority_ = priority;

    VaskPplMutexLock lock(poolMutex_);
    for (unsigned int i = 0; i < minThreads; ++i) {
        addThread(stackSize, priority, -1); // a thread that fails to start is skipped
    }
    return VASK_OK;
}

// Makes the context, the worker if createWithThread_ is set, and the thread, then puts the context
// on the live list. A failure undoes the earlier steps and gives the sequence number back. The
// caller holds the pool mutex. With a negative idleMs the thread waits for jobs without a time
// limit.
int VaskThreadPool::addThread(int stackSize, int priority, int idleMs)
{
    workerThreadContext* context = new (std::nothrow) workerThreadContext();
    if (context == nullptr) {
        return VASK_ERR_NO_MEMORY;
    }
    VaskThreadPoolWorker* worker = nullptr;
    if (createWithThread_) {
        worker = factory_->CreateWorker();
        if (worker == nullptr) {
            delete context;
            return VASK_ERR_NO_MEMORY;
        }
    }
    context->idleMs = idleMs;
    context->worker = worker;
    context->pool = this;
    context->sequence = ++sequence_;
    if (PplSemInit(&context->startSem, 0) != PPL_STATUS_OK) {
        if (worker != nullptr) {
            factory_->DestroyWorker(worker);
        }
        --sequence_;
        delete context;
        return VASK_ERR_CREATE;
    }
    context->startSemReady = true;
    if (PplThreadCreate(&context->thread, &VaskThreadPool::workerThreadProc, context, priority, stackSize) !=
        PPL_STATUS_OK) {
        if (worker != nullptr) {
            factory_->DestroyWorker(worker);
        }
        --sequence_;
        delete context;
        return VASK_ERR_CREATE;
    }
    // The thread cannot leave the live list before this returns: it needs the pool mutex.
    liveThreads_->PushBackNode(context);
    // Waits with the pool mutex held, so the new thread must signal before it first asks for that
    // mutex; otherwise both would wait for ever.
    PplSemWait(&context->startSem);
    return VASK_OK;
}

void VaskThreadPool::joinEndedThreads()
{
    // The caller holds endedMutex_. A context is deleted only after the join, which needs the
    // thread handle inside it.
    while (vaskThreadListNode* node = endedThreads_->PopFrontNode()) {
        workerThreadContext* ended = static_cast<workerThreadContext*>(node);
        PplThreadJoin(&ended->thread);
        delete ended;
    }
}

int VaskThreadPool::FirstWaitMs(int idleMs)
{
    if (idleMs < 0) {
        return -1;
    }
    // The first wait lasts at least 100 ms to give the sender that had the thread made time to put
    // its job; with an idle time of 0 the thread would end at once if the job was not there yet.
    // So 20 becomes 100 and 500 stays 500.
    return idleMs < 100 ? 100 : idleMs;
}

void* VaskThreadPool::workerThreadProc(void* arg)
{
    workerThreadContext* context = static_cast<workerThreadContext*>(arg);
    VaskThreadPool* pool = context->pool;
    const int idleMs = context->idleMs;
    VaskThreadPoolWorker* worker = context->worker; // written before the thread was created
    PplSemSignal(&context->startSem);

    void* job = nullptr;
    if (pool->channel_->Receive(&job, FirstWaitMs(idleMs)) == VASK_OK) {
        if (worker == nullptr) {
            worker = pool->factory_->CreateWorker();
            if (worker != nullptr) {
                VaskPplMutexLock lock(pool->poolMutex_);
                context->worker = worker; // Stop reads it under the pool mutex
                if (pool->stopRequested_) {
                    worker->Stop(pool->stopNow_); // Stop passed this thread before it had one
                }
            }
        }
        if (worker != nullptr) {
            // A result of 0 keeps the thread for another job; any other result, an idle timeout or
            // a shut-down channel ends it.
            while (worker->WorkerMain(job) == 0) {
                if (pool->channel_->Receive(&job, idleMs) != VASK_OK) {
                    break;
                }
            }
        }
    }

    {
        VaskPplMutexLock lock(pool->endedMutex_);
        // Threads that ended earlier are joined before this one goes on the list, since a thread
        // cannot join itself. The last one to end is left to Join.
        pool->joinEndedThreads();
    }
    {
        VaskPplMutexLock lock(pool->poolMutex_);
        // The move from the live to the ended list is one step under the pool mutex. Otherwise
        // Join could see an empty live list, miss this thread and release the pool while it is
        // still in use here. The move also takes the worker out of Stop's reach before it is
        // destroyed below.
        pool->liveThreads_->RemoveNode(context);
        {
            VaskPplMutexLock endedLock(pool->endedMutex_);
            pool->endedThreads_->PushBackNode(context);
        }
        PplSemSignal(pool->finished_);
    }
    // The context may be joined and deleted from here on; only locals are used.
    if (worker != nullptr) {
        pool->factory_->DestroyWorker(worker);
    }
    return nullptr;
}

// Returns VASK_OK once a thread has received the job, not when the job is done. With a minimum of
// 2, a maximum of 4 and 2 busy threads, the first Send gives VASK_ERR_TIMEOUT, a third thread is
// added with idleMs_, and the second Send hands the job to whichever thread receives first.
int VaskThreadPool::Execute(void* job, int timeoutMs)
{
    if (channel_ == nullptr) {
        return VASK_ERR_STATE;
    }
    {
        VaskPplMutexLock lock(poolMutex_);
        // Replaces minimum threads that failed to start or have ended, one per call.
        if (liveThreads_->GetSize() < minThreads_) {
            int rc = addThread(stackSize_, priority_, -1);
            if (rc != VASK_OK) {
                return rc;
            }
        }
    }
    int rc = channel_->Send(job, 0);
    if (rc != VASK_ERR_TIMEOUT) {
        return rc;
    }
    {
        VaskPplMutexLock lock(poolMutex_);
        if (liveThreads_->GetSize() < maxThreads_) {
            rc = addThread(stackSize_, priority_, idleMs_);
            if (rc != VASK_OK) {
                return rc;
            }
        }
    }
    return channel_->Send(job, timeoutMs);
}

void VaskThreadPool::Stop(bool now)
{
    if (channel_ == nullptr) {
        return;
    }
    // The channel closes first, so that no further job is handed out while the workers are being
    // told to stop.
    channel_->Shutdown();
    VaskPplMutexLock lock(poolMutex_);
    // The flags are set in the same locked section as the walk below, so a worker made meanwhile
    // is either reached by the walk or stopped by its own thread, which then sees stopRequested_.
    stopRequested_ = true;
    stopNow_ = now;
    // The list is circular, so the walk ends at GetListEnd; null comes from an empty list.
    for (vaskThreadListNode* n = liveThreads_->GetFrontNode();
         n != nullptr && n != liveThreads_->GetListEnd(); n = n->GetNext()) {
        workerThreadContext* context = static_cast<workerThreadContext*>(n);
        if (context->worker != nullptr) {
            context->worker->Stop(now);
        }
    }
}

// Waits for the threads to end, joins them and frees what Start made, after which Start may be
// called again. Stop comes first, because threads without an idle limit would go on waiting for
// jobs. No other thread may be using the pool when release runs, as it deletes the mutexes and the
// channel.
void VaskThreadPool::Join()
{
    if (channel_ == nullptr) {
        return;
    }
    for (;;) {
        bool empty;
        {
            VaskPplMutexLock lock(poolMutex_);
            empty = liveThreads_->IsEmpty();
        }
        if (empty) {
            break;
        }
        // finished_ also counts threads that ended on an idle timeout long before, so a wait that
        // returns does not prove the list empty. After 3 such ends the first three waits return at
        // once, and the list is checked again each time.
        PplSemWait(finished_);
    }
    {
        VaskPplMutexLock lock(endedMutex_);
        joinEndedThreads();
    }
    release();
}

unsigned int VaskThreadPool::GetThreadCount()
{
    // The mutex exists only from Start until Join has released it; outside that time there are no
    // threads to count.
    if (poolMutex_ == nullptr) {
        return 0;
    }
    VaskPplMutexLock lock(poolMutex_);
    return liveThreads_->GetSize();
}

int VaskThreadPool::GetWaitingThreadCount()
{
    return channel_ != nullptr ? channel_->GetWaitingCount() : 0;
}

bool VaskThreadPool::IsJobPending()
{
    return channel_ != nullptr && channel_->IsItemPending();
}
