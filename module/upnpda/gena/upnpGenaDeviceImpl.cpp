// GENA device: subscriber bookkeeping, the callbacker and the notify sender threads.
#include "upnpGenaDeviceImpl.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "UpnpLog.h"
#include "UpnpStatus.h"
#include "VaskLock.h"
#include "VaskPplMutexLock.h"
#include "VaskUtil.h"
#include "VaskUuid.h"
#include "upnpGenaMessage.h"
#include "upnpHttpServerRequestHandler.h"

namespace
{
// Cuts text that does not fit and still terminates it. Null becomes "", which the tables below
// read as a free record and the sender thread as an event without a SID.
void copyText(char* out, size_t size, const char* text)
{
    snprintf(out, size, "%s", text != nullptr ? text : "");
}

PplTime afterSeconds(const PplTime& now, long seconds)
{
    PplTime t = now;
    t.sec += seconds;
    return t;
}

// The microsecond part may be negative and then borrows from the seconds: from 10 s 900000 us to
// 12 s 100000 us gives 2000 - 800 = 1200. The result is negative when to lies before from.
int64_t msBetween(const PplTime& from, const PplTime& to)
{
    return (to.sec - from.sec) * 1000 + (to.usec - from.usec) / 1000;
}
} // namespace

// --- Subscriber list.

upnpGenaSubscriberList::upnpGenaSubscriberList(int capacity)
    : m_records(new (std::nothrow) upnpGenaSubscriber[capacity > 0 ? capacity : 1]()), m_capacity(capacity),
      m_mutexReady(PplMutexInit(&m_mutex) == PPL_STATUS_OK)
{
}

upnpGenaSubscriberList::~upnpGenaSubscriberList()
{
    // A mutex whose set-up failed must not be destroyed; m_mutexReady remembers which case this
    // is.
    if (m_mutexReady) {
        PplMutexDestroy(&m_mutex);
    }
}

bool upnpGenaSubscriberList::expired(const upnpGenaSubscriber& record, const PplTime& now)
{
    // Strictly later: a record whose expiry equals now is still valid.
    return PplTimeCmp(&now, &record.expiry) > 0;
}

// The caller holds m_mutex, and the pointer is good only while it does. Free records are skipped
// first, so an empty SID matches nothing.
upnpGenaSubscriber* upnpGenaSubscriberList::find(const char* sid)
{
    for (int i = 0; sid != nullptr && i < m_capacity; ++i) {
        if (m_records[i].sid[0] != '\0' && strcmp(m_records[i].sid, sid) == 0) {
            return &m_records[i];
        }
    }
    return nullptr;
}

// One pass under the lock frees expired records, remembers the first free one and counts what this
// host still holds. Sweeping in the same pass keeps dead subscriptions from counting against the
// capacity or the host's limit.
int upnpGenaSubscriberList::Add(const char* sid, const char* host, const UpnpGenaCallbackUrl* urls, int count,
                                const PplTime& expiry, int hostLimit)
{
    PplTime now;
    PplGetTickTime(&now);
    VaskPplMutexLock lock(&m_mutex);
    upnpGenaSubscriber* free = nullptr;
    int held = 0;
    for (int i = 0; i < m_capacity; ++i) {
        upnpGenaSubscriber& record = m_records[i];
        if (record.sid[0] != '\0' && expired(record, now)) {
            record.sid[0] = '\0';
        }
        if (record.sid[0] == '\0') {
            free = free != nullptr ? free : &record;
        } else if (strcmp(record.host, host) == 0) {
            ++held;
        }
    }
    // With a hostLimit of 2, a host that holds two live records is refused even if other records
    // are free.
    if (free == nullptr || held >= hostLimit) {
        return UPNP_ERR_GENA_SUBSCRIBERS_FULL;
    }
    copyText(free->sid, sizeof(free->sid), sid);
    copyText(free->host, sizeof(free->host), host);
    // URLs beyond the array size are dropped. Only their ports and paths are kept, because
    // HandleSubscribe has checked each kept URL's host against the client and one host serves them
    // all.
    free->callbackCount = count < UPNP_GENA_MAX_CALLBACKS ? count : UPNP_GENA_MAX_CALLBACKS;
    for (int i = 0; i < free->callbackCount; ++i) {
        free->ports[i] = (uint32_t)urls[i].port;
        copyText(free->paths[i], sizeof(free->paths[i]), urls[i].path);
    }
    free->seq = 0;
    free->expiry = expiry;
    // A record may be a reused one, so the flag is reset: sendGeneral holds events back until the
    // initial event has set it again.
    free->initialEventSent = false;
    return VASK_OK;
}

// Expiry is not tested here. HandleReSubscribe calls Get first, which drops a lapsed record, so a
// renewal does not revive one. SEQ and the initial-event flag stay as they are.
int upnpGenaSubscriberList::Update(const char* sid, const PplTime& expiry)
{
    VaskPplMutexLock lock(&m_mutex);
    upnpGenaSubscriber* record = find(sid);
    if (record == nullptr) {
        return UPNP_ERR_GENA_NO_SUBSCRIBER;
    }
    record->expiry = expiry;
    return VASK_OK;
}

int upnpGenaSubscriberList::Remove(const char* sid)
{
    VaskPplMutexLock lock(&m_mutex);
    upnpGenaSubscriber* record = find(sid);
    if (record == nullptr) {
        return UPNP_ERR_GENA_NO_SUBSCRIBER;
    }
    // An empty SID is what marks a record as free; the other fields stay until Add overwrites
    // them.
    record->sid[0] = '\0';
    return VASK_OK;
}

// Hands out a copy, so the caller can send or wait without the lock while another thread removes
// or reuses the record. An expired record is freed on the way and reported as absent.
int upnpGenaSubscriberList::Get(const char* sid, upnpGenaSubscriber* copy)
{
    PplTime now;
    PplGetTickTime(&now);
    VaskPplMutexLock lock(&m_mutex);
    upnpGenaSubscriber* record = find(sid);
    if (record == nullptr) {
        return UPNP_ERR_GENA_NO_SUBSCRIBER;
    }
    if (expired(*record, now)) {
        record->sid[0] = '\0';
        return UPNP_ERR_GENA_NO_SUBSCRIBER;
    }
    *copy = *record;
    return VASK_OK;
}

// copies must have room for the list's whole capacity, since no size is passed; sendGeneral
// allocates that many. Live records are packed from index 0, and expired ones are freed during the
// walk.
int upnpGenaSubscriberList::GetAll(int* count, upnpGenaSubscriber* copies)
{
    PplTime now;
    PplGetTickTime(&now);
    VaskPplMutexLock lock(&m_mutex);
    *count = 0;
    for (int i = 0; i < m_capacity; ++i) {
        upnpGenaSubscriber& record = m_records[i];
        if (record.sid[0] == '\0') {
            continue;
        }
        if (expired(record, now)) {
            record.sid[0] = '\0';
            continue;
        }
        copies[(*count)++] = record;
    }
    return VASK_OK;
}

void upnpGenaSubscriberList::Expire()
{
    PplTime now;
    PplGetTickTime(&now);
    VaskPplMutexLock lock(&m_mutex);
    for (int i = 0; i < m_capacity; ++i) {
        if (m_records[i].sid[0] != '\0' && expired(m_records[i], now)) {
            m_records[i].sid[0] = '\0';
        }
    }
}

// Opens the way for general events in sendGeneral and ends the wait in HandleUnSubscribe.
int upnpGenaSubscriberList::SetInitialEventWasSent(const char* sid)
{
    VaskPplMutexLock lock(&m_mutex);
    upnpGenaSubscriber* record = find(sid);
    if (record == nullptr) {
        return UPNP_ERR_GENA_NO_SUBSCRIBER;
    }
    record->initialEventSent = true;
    return VASK_OK;
}

// Stores the last number used, not the next one: NextSeq increments before it returns, so after
// SetSeq with 41 the next general event carries 42.
int upnpGenaSubscriberList::SetSeq(const char* sid, uint32_t seq)
{
    VaskPplMutexLock lock(&m_mutex);
    upnpGenaSubscriber* record = find(sid);
    if (record == nullptr) {
        return UPNP_ERR_GENA_NO_SUBSCRIBER;
    }
    record->seq = seq;
    return VASK_OK;
}

int upnpGenaSubscriberList::NextSeq(const char* sid, uint32_t* seq)
{
    VaskPplMutexLock lock(&m_mutex);
    upnpGenaSubscriber* record = find(sid);
    if (record == nullptr) {
        return UPNP_ERR_GENA_NO_SUBSCRIBER;
    }
    // After 4294967295 comes 1: SEQ 0 belongs to the initial event only.
    record->seq = record->seq == UINT32_MAX ? 1 : record->seq + 1;
    *seq = record->seq;
    return VASK_OK;
}

// --- Event-path table.

upnpGenaEventPathTable::upnpGenaEventPathTable() : m_count(0), m_subscribersPerPath(0), m_initialized(false)
{
}

upnpGenaEventPathTable::~upnpGenaEventPathTable()
{
    Finalize();
}

int upnpGenaEventPathTable::Initialize(int paths, int subscribersPerPath)
{
    if (m_initialized) {
        return VASK_ERR_STATE;
    }
    if (PplMutexInit(&m_mutex) != PPL_STATUS_OK) {
        return UPNP_ERR_MUTEX_INIT;
    }
    // Value-initialized, so each path starts as "" and the entry counts as free.
    m_entries.reset(new (std::nothrow) Entry[paths]());
    if (!m_entries) {
        PplMutexDestroy(&m_mutex);
        return VASK_ERR_NO_MEMORY;
    }
    m_count = paths;
    m_subscribersPerPath = subscribersPerPath;
    m_initialized = true;
    return VASK_OK;
}

int upnpGenaEventPathTable::Finalize()
{
    if (!m_initialized) {
        return VASK_OK;
    }
    // Frees the subscriber lists too. Pointers obtained from GetList, including those inside
    // notify records, are dead after this.
    m_entries.reset();
    m_count = 0;
    m_initialized = false;
    return PplMutexDestroy(&m_mutex) == PPL_STATUS_OK ? (int)VASK_OK : (int)UPNP_ERR_MUTEX_DESTROY;
}

int upnpGenaEventPathTable::Register(const char* path, UpnpGenaPathCallback callback)
{
    if (!m_initialized) {
        return VASK_ERR_STATE;
    }
    VaskPplMutexLock lock(&m_mutex);
    Entry* free = nullptr;
    for (int i = 0; i < m_count; ++i) {
        if (m_entries[i].path[0] == '\0') {
            if (free == nullptr) {
                // The search goes on after a free entry is found, because a duplicate may still
                // follow.
                free = &m_entries[i];
            }
        } else if (strncmp(m_entries[i].path, path, m_PATH_SIZE - 1) == 0) {
            return VASK_ERR_FAILURE;
        }
    }
    if (free == nullptr) {
        return UPNP_ERR_GENA_PATHS_FULL;
    }
    // The list is built completely before the entry is touched; on failure the entry is still
    // free.
    std::unique_ptr<upnpGenaSubscriberList> list(new (std::nothrow)
                                                     upnpGenaSubscriberList(m_subscribersPerPath));
    if (!list || !list->IsReady()) {
        return VASK_ERR_NO_MEMORY;
    }
    copyText(free->path, sizeof(free->path), path);
    free->callback = callback;
    free->list = std::move(list);
    return VASK_OK;
}

// The returned pointer outlives the lock: entries are not removed one by one, so a list lives
// until Finalize. The list guards its records with its own mutex.
upnpGenaSubscriberList* upnpGenaEventPathTable::GetList(const char* path, UpnpGenaPathCallback* callback)
{
    if (!m_initialized || path == nullptr) {
        return nullptr;
    }
    VaskPplMutexLock lock(&m_mutex);
    for (int i = 0; i < m_count; ++i) {
        if (m_entries[i].path[0] != '\0' && strcmp(m_entries[i].path, path) == 0) {
            if (callback != nullptr) {
                *callback = m_entries[i].callback;
            }
            return m_entries[i].list.get();
        }
    }
    return nullptr;
}

// --- Notify records.

upnpGenaNotifyInfo* upnpGenaNotifyInfo::Create(upnpGenaSubscriberList* list, const char* path,
                                               const char* sid, const Arguments* args, int count,
                                               uint32_t maxRate)
{
    size_t total = 0;
    for (int i = 0; i < count; ++i) {
        if (args[i].name == nullptr || args[i].value == nullptr) {
            return nullptr;
        }
        // The 2 covers both terminators: "A" with "12" needs 1 + 2 + 2 = 5 bytes.
        total += strlen(args[i].name) + strlen(args[i].value) + 2;
    }
    std::unique_ptr<upnpGenaNotifyInfo> info(new (std::nothrow) upnpGenaNotifyInfo());
    if (!info) {
        return nullptr;
    }
    info->texts.reset(new (std::nothrow) char[total + 1]);
    // At least one element and one byte are allocated, so an event without variables still gets
    // valid arrays.
    info->args.reset(new (std::nothrow) UpnpArgument[count > 0 ? count : 1]);
    if (!info->texts || !info->args) {
        return nullptr;
    }
    // Names and values are packed one after the other into the single block, and each argument
    // points into it. The record therefore depends on nothing of the caller's once Create returns.
    char* p = info->texts.get();
    for (int i = 0; i < count; ++i) {
        size_t n = strlen(args[i].name) + 1;
        memcpy(p, args[i].name, n);
        info->args[i].name = p;
        p += n;
        n = strlen(args[i].value) + 1;
        memcpy(p, args[i].value, n);
        info->args[i].value = p;
        p += n;
    }
    // Borrowed from the path table, not owned, so the record must be gone before that table is
    // finalized.
    info->list = list;
    copyText(info->sid, sizeof(info->sid), sid);
    copyText(info->eventPath, sizeof(info->eventPath), path);
    info->count = count;
    info->maxRate = maxRate;
    return info.release();
}

// Goes through Create because copying the members would leave the new arguments pointing into this
// record's text block. Returns null when memory runs out.
upnpGenaNotifyInfo* upnpGenaNotifyInfo::Clone() const
{
    return Create(list, eventPath, sid, args.get(), count, maxRate);
}

// --- Queue.

upnpGenaQueue::upnpGenaQueue()
    : m_slots(), m_capacity(0), m_write(0), m_read(0), m_count(0), m_initialized(false)
{
}

upnpGenaQueue::~upnpGenaQueue()
{
    Finalize();
}

int upnpGenaQueue::Initialize(int capacity)
{
    if (m_initialized) {
        return VASK_ERR_STATE;
    }
    if (PplMutexInit(&m_mutex) != PPL_STATUS_OK) {
        return UPNP_ERR_MUTEX_INIT;
    }
    // Requests below 1 become 1, which also keeps the modulo in Enqueue and Dequeue from dividing
    // by zero; larger ones are cut to the size of m_slots.
    m_capacity = capacity < 1 ? 1 : (capacity > m_CAPACITY ? m_CAPACITY : capacity);
    m_write = m_read = m_count = 0;
    m_initialized = true;
    return VASK_OK;
}

int upnpGenaQueue::Finalize()
{
    if (!m_initialized) {
        return VASK_OK;
    }
    // Entries still queued are only pointers here and are not deleted, so the owner drains the
    // queue first, as the device's finalize does.
    m_initialized = false;
    return PplMutexDestroy(&m_mutex) == PPL_STATUS_OK ? (int)VASK_OK : (int)UPNP_ERR_MUTEX_DESTROY;
}

// On success the queue holds the entry until Dequeue hands it over. On any error the caller still
// owns it and has to free it.
int upnpGenaQueue::Enqueue(void* entry)
{
    if (!m_initialized) {
        return VASK_ERR_STATE;
    }
    VaskPplMutexLock lock(&m_mutex);
    if (m_count >= m_capacity) {
        return UPNP_ERR_GENA_QUEUE_FULL;
    }
    m_slots[m_write] = entry;
    // Wraps around: with a capacity of 4, the slot after 3 is (3 + 1) % 4 = 0. Since write and
    // read positions are equal both when empty and when full, m_count tells the two apart.
    m_write = (m_write + 1) % m_capacity;
    ++m_count;
    return VASK_OK;
}

void* upnpGenaQueue::Dequeue()
{
    if (!m_initialized) {
        return nullptr;
    }
    VaskPplMutexLock lock(&m_mutex);
    if (m_count == 0) {
        return nullptr;
    }
    void* entry = m_slots[m_read];
    m_read = (m_read + 1) % m_capacity;
    --m_count;
    return entry;
}

// Despite the name, this looks at the oldest entry, the one Dequeue would return next, and leaves
// it in place.
void* upnpGenaQueue::GetTail()
{
    if (!m_initialized) {
        return nullptr;
    }
    VaskPplMutexLock lock(&m_mutex);
    return m_count == 0 ? nullptr : m_slots[m_read];
}

bool upnpGenaQueue::IsEmpty()
{
    if (!m_initialized) {
        return true;
    }
    VaskPplMutexLock lock(&m_mutex);
    return m_count == 0;
}

bool upnpGenaQueue::IsFull()
{
    if (!m_initialized) {
        return false;
    }
    VaskPplMutexLock lock(&m_mutex);
    return m_count >= m_capacity;
}

// --- Device.

upnpGenaDevice::upnpGenaDevice()
    : m_ready(true), m_initialized(false), m_started(false), m_subscribersPerPath(0), m_signalsReady(false),
      m_senderThread(), m_callbackerThread(), m_running(false),
      m_lastSubscriptionValid(false), m_lastSubscription{0, 0}
{
    for (ModerationSlot& slot : m_slots) {
        slot.pending = false;
        slot.next = {0, 0};
    }
}

upnpGenaDevice::~upnpGenaDevice()
{
    // The threads use the queues, the path table and the signals, so they are joined before
    // Finalize takes those down. When nothing was started or initialized, both calls just return a
    // state error.
    Stop();
    Finalize();
}

int upnpGenaDevice::Initialize(unsigned int paths, unsigned int subscribers)
{
    if (!m_ready) {
        return VASK_ERR_CREATE;
    }
    VaskLock lock(&m_stateLock);
    if (m_initialized) {
        return VASK_ERR_STATE;
    }
    for (ModerationSlot& slot : m_slots) {
        slot.info.reset();
        slot.pending = false;
    }
    int result = upnpCondInit(&m_notifySignal);
    if (result == VASK_OK) {
        result = upnpCondInit(&m_callbackSignal);
        // Only the first signal exists at this point, and m_signalsReady is still false, so it has
        // to be undone here rather than in finalize.
        if (result != VASK_OK) {
            upnpCondDestroy(&m_notifySignal);
        }
    }
    if (result != VASK_OK) {
        return result;
    }
    m_signalsReady = true;
    m_initialized = true; // so that finalize undoes a partial set-up
    result = m_paths.Initialize((int)paths, (int)subscribers);
    if (result == VASK_OK) {
        result = m_callbackQueue.Initialize(m_QUEUE_SIZE);
    }
    if (result == VASK_OK) {
        result = m_notifyQueue.Initialize(m_QUEUE_SIZE);
    }
    if (result != VASK_OK) {
        // The private variant, because m_stateLock is already held. Queues that were not set up
        // yet give null from Dequeue and ignore Finalize, so it copes with a stop at any of the
        // three steps.
        finalize();
        return result;
    }
    m_subscribersPerPath = subscribers;
    return VASK_OK;
}

int upnpGenaDevice::Finalize()
{
    if (!m_ready) {
        return VASK_ERR_CREATE;
    }
    VaskLock lock(&m_stateLock);
    return finalize();
}

// The caller holds m_stateLock, and the threads must have been stopped. Records are released
// before the path table, since they borrow its lists, and the queues are drained before their own
// Finalize, after which Dequeue would return null and the entries would leak.
int upnpGenaDevice::finalize()
{
    if (!m_initialized) {
        return VASK_ERR_STATE;
    }
    for (ModerationSlot& slot : m_slots) {
        slot.info.reset();
        slot.pending = false;
    }
    for (Deferred& deferred : m_deferred) {
        deferred.info.reset();
    }
    while (void* entry = m_callbackQueue.Dequeue()) {
        delete static_cast<upnpGenaCallbackInfo*>(entry);
    }
    while (void* entry = m_notifyQueue.Dequeue()) {
        delete static_cast<upnpGenaNotifyInfo*>(entry);
    }
    m_paths.Finalize();
    m_callbackQueue.Finalize();
    m_notifyQueue.Finalize();
    int result = VASK_OK;
    if (m_signalsReady) {
        int first = upnpCondDestroy(&m_notifySignal);
        int second = upnpCondDestroy(&m_callbackSignal);
        // Both signals are destroyed whatever happens; the first error is the one reported.
        result = first != VASK_OK ? first : second;
        m_signalsReady = false;
    }
    m_initialized = false;
    return result;
}

int upnpGenaDevice::Start()
{
    if (!m_ready) {
        return VASK_ERR_CREATE;
    }
    VaskLock lock(&m_stateLock);
    if (!m_initialized || m_started) {
        return VASK_ERR_STATE;
    }
    // Created before the sender thread starts, because sendTo uses it without a check for null.
    m_client.reset(new (std::nothrow) upnpHttpClient());
    if (!m_client || !m_client->IsMemoryAllocated()) {
        m_client.reset();
        return VASK_ERR_NO_MEMORY;
    }
    m_client->SetXAvPhysicalUnitInfo(m_physicalUnitInfo.get());
    m_client->SetXAvServerInfo(m_serverInfo.get());
    // Set before the threads exist: their loops test it first and would otherwise end at once.
    m_running.store(true);
    if (PplThreadCreate(&m_senderThread, senderMain, this, 127, 1048576) != PPL_STATUS_OK) {
        m_running.store(false);
        m_client.reset();
        return VASK_ERR_CREATE;
    }
    if (PplThreadCreate(&m_callbackerThread, callbackerMain, this, 127, 1048576) != PPL_STATUS_OK) {
        // The sender already runs. Clearing the flag makes its loop end, and it must be joined
        // before the client it uses is freed.
        m_running.store(false);
        PplThreadJoin(&m_senderThread);
        m_client.reset();
        return VASK_ERR_CREATE;
    }
    m_started = true;
    return VASK_OK;
}

int upnpGenaDevice::Stop()
{
    if (!m_ready) {
        return VASK_ERR_CREATE;
    }
    // Held through both joins. An event-path callback that calls Stop or another method taking
    // this lock would block the callbacker thread, and the join would not return.
    VaskLock lock(&m_stateLock);
    if (!m_started) {
        return VASK_ERR_STATE;
    }
    // Cleared before the cancel, so that sendTo sees it when the aborted NOTIFY returns and does
    // not go on to the next callback URL.
    m_running.store(false);
    m_client->Cancel(); // a NOTIFY in progress returns at once
    bool joined = PplThreadJoin(&m_callbackerThread) == PPL_STATUS_OK;
    // The join stands left of the && on purpose: the other way round, a failed first join would
    // skip this one and the client would be freed under a running sender.
    joined = PplThreadJoin(&m_senderThread) == PPL_STATUS_OK && joined;
    m_client.reset();
    m_started = false;
    return joined ? VASK_OK : VASK_ERR_CREATE;
}

int upnpGenaDevice::SetXAvPhysicalUnitInfo(const char* value)
{
    VaskLock lock(&m_stateLock);
    char* copy = nullptr;
    // A null value clears the stored text. If the copy fails, the earlier text stays. Start passes
    // the stored value to the client.
    if (value != nullptr && (copy = vaskUtilStrDup(value)) == nullptr) {
        return VASK_ERR_NO_MEMORY;
    }
    m_physicalUnitInfo.reset(copy);
    return VASK_OK;
}

int upnpGenaDevice::SetXAvServerInfo(const char* value)
{
    VaskLock lock(&m_stateLock);
    char* copy = nullptr;
    if (value != nullptr && (copy = vaskUtilStrDup(value)) == nullptr) {
        return VASK_ERR_NO_MEMORY;
    }
    m_serverInfo.reset(copy);
    return VASK_OK;
}

int upnpGenaDevice::RegisterEventPath(const char* path, UpnpGenaPathCallback callback)
{
    if (m_paths.GetList(path) != nullptr) {
        return VASK_ERR_FAILURE;
    }
    return m_paths.Register(path, callback);
}

// Runs on the raising thread: it checks the event, copies it and queues it for the sender thread.
// A null or empty sid means an event for the path's subscribers, a non-empty one the initial event
// of that subscription. Success means queued, not delivered.
int upnpGenaDevice::HandleNotify(const char* path, const char* sid, const Arguments* args, int count,
                                 unsigned int maxRate)
{
    upnpGenaSubscriberList* list = m_paths.GetList(path);
    if (list == nullptr) {
        return UPNP_ERR_GENA_NO_EVENT_PATH;
    }
    // A moderation slot is matched by the first variable's name alone, so a moderated event may
    // carry just one variable.
    if (count > 1 && maxRate != 0) {
        return VASK_ERR_INVALID;
    }
    // A longer SID would be cut by copyText and then match no subscriber.
    if (sid != nullptr && strlen(sid) >= upnpGenaSubscriber::m_SID_SIZE) {
        return VASK_ERR_INVALID;
    }
    // An event that cannot go out is refused here, with its code, never dropped later.
    unsigned long length = 93;
    for (int i = 0; i < count; ++i) {
        if (args[i].name == nullptr || args[i].value == nullptr) {
            return VASK_ERR_INVALID;
        }
        // Each name counts twice: a 10-character name with a 100-character value adds 30 + 20 +
        // 100 = 150, so that event alone is reckoned as 93 + 150 = 243.
        length += 30 + 2 * strlen(args[i].name) + strlen(args[i].value);
    }
    int refused = (unsigned int)count > upnpGenaMessage::m_MAX_PAIRS ? (int)UPNP_ERR_GENA_TOO_MANY_VARIABLES
                  : length > upnpGenaMessage::m_MAX_LENGTH           ? (int)VASK_ERR_BUFFER_TOO_SMALL
                                                                     : (int)VASK_OK;
    if (refused != VASK_OK) {
        UPNP_LOG(UPNP_LOG_ERROR, "event on %s (%s, %d variables) refused: %d", path, args[0].name, count,
                 refused);
        return refused;
    }
    // From here the caller's strings are no longer needed.
    upnpGenaNotifyInfo* info = upnpGenaNotifyInfo::Create(list, path, sid, args, count, maxRate);
    if (info == nullptr) {
        return VASK_ERR_NO_MEMORY;
    }
    int result = m_notifyQueue.Enqueue(info);
    if (result != VASK_OK) {
        delete info;
        UPNP_LOG(UPNP_LOG_WARN, "event on %s (%s) dropped: %d", path, args[0].name, result);
        return result;
    }
    // Signalled after the entry is in the queue, so the woken sender finds it. If signalling
    // fails, the event stays queued and goes out with the next wake-up that drains the queue.
    return upnpCondSignal(&m_notifySignal);
}

// On failure this has already answered 500, so callers return the code without sending a second
// response.
int upnpGenaDevice::readTick(PplTime* now, upnpHttpServerRequestHandler* handler)
{
    if (PplGetTickTime(now) != PPL_STATUS_OK) {
        handler->SendResponse(500);
        return VASK_ERR_CREATE;
    }
    VaskLock lock(&m_tickLock);
    // An equal tick is accepted, only an earlier one is refused. The remembered tick is not moved
    // back, so subscriptions and renewals are refused until the clock has caught up with it.
    if (m_lastSubscriptionValid && PplTimeCmp(now, &m_lastSubscription) < 0) {
        handler->SendResponse(500);
        return VASK_ERR_CLOCK_BACKWARDS;
    }
    m_lastSubscription = *now;
    m_lastSubscriptionValid = true;
    return VASK_OK;
}

// Answers the client on each path, then leaves the initial event to the callbacker thread, so that
// the application's callback does not run on the thread serving the request.
int upnpGenaDevice::HandleSubscribe(const char* path, long timeout, const UpnpGenaCallbackUrl* urls,
                                    int count, upnpHttpServerRequestHandler* handler)
{
    UpnpGenaPathCallback callback = nullptr;
    upnpGenaSubscriberList* list = m_paths.GetList(path, &callback);
    if (list == nullptr) {
        handler->SendResponse(404);
        return UPNP_ERR_GENA_NO_EVENT_PATH;
    }
    list->Expire();
    bool own = count > 0 && urls != nullptr;
    // Each URL that Add would keep must name a host that matches the requesting client, so a
    // client cannot direct events to another machine. One mismatch or missing part refuses the
    // whole request.
    for (int i = 0; own && i < count && i < UPNP_GENA_MAX_CALLBACKS; ++i) {
        own = urls[i].host != nullptr && urls[i].path != nullptr &&
              upnpCheckSocketAddress(urls[i].host, handler->GetClientAddress());
    }
    if (!own) {
        handler->SendResponse(412);
        return UPNP_ERR_GENA_BAD_SUBSCRIPTION;
    }
    vask_uuid_t uuid;
    char text[VASK_UUID_STRING_SIZE];
    char sid[upnpGenaSubscriber::m_SID_SIZE];
    vask_uuid_generate(uuid);
    vask_uuid_unparse(uuid, text);
    snprintf(sid, sizeof(sid), "uuid:%s", text);
    PplTime now;
    // Read before Add, as the expiry is counted from this tick.
    int result = readTick(&now, handler);
    if (result != VASK_OK) {
        return result;
    }
    // One host may take half of the path's records, so that it cannot keep every other
    // control point out (dead callbacks hold a record until it expires).
    const int hostLimit = list->GetCapacity() / 2 > 0 ? list->GetCapacity() / 2 : 1;
    // The record exists before the client learns its SID, so a renewal or UNSUBSCRIBE sent right
    // after the response can find it.
    if (list->Add(sid, urls[0].host, urls, count, afterSeconds(now, timeout), hostLimit) != VASK_OK) {
        handler->SendResponse(503);
        return UPNP_ERR_GENA_SUBSCRIBE_REFUSED;
    }
    // The response goes out before the callback is queued: the client should know its SID before
    // an event bearing it arrives.
    result = handler->SendSubscribeResponse(sid, timeout);
    if (result != VASK_OK) {
        return result;
    }
    upnpGenaCallbackInfo* info = new (std::nothrow) upnpGenaCallbackInfo();
    if (info == nullptr) {
        return VASK_ERR_NO_MEMORY;
    }
    copyText(info->eventPath, sizeof(info->eventPath), path);
    copyText(info->sid, sizeof(info->sid), sid);
    info->callback = callback;
    // The callbacker thread deletes the entry after use; if the queue refuses it, it is still ours
    // to delete.
    if (m_callbackQueue.Enqueue(info) != VASK_OK) {
        delete info;
        return UPNP_ERR_GENA_SUBSCRIBE_REFUSED;
    }
    return upnpCondSignal(&m_callbackSignal);
}

int upnpGenaDevice::HandleReSubscribe(const char* path, const char* sid, long timeout,
                                      upnpHttpServerRequestHandler* handler)
{
    upnpGenaSubscriberList* list = m_paths.GetList(path);
    if (list == nullptr) {
        handler->SendResponse(404);
        return UPNP_ERR_GENA_NO_EVENT_PATH;
    }
    upnpGenaSubscriber record;
    // An unknown or expired SID and a SID held by another host get the same 412.
    if (list->Get(sid, &record) != VASK_OK ||
        !upnpCheckSocketAddress(record.host, handler->GetClientAddress())) {
        handler->SendResponse(412);
        return UPNP_ERR_GENA_BAD_SUBSCRIPTION;
    }
    PplTime now;
    int result = readTick(&now, handler);
    if (result != VASK_OK) {
        return result;
    }
    // No lock is held between Get and Update, so the record may have been removed meanwhile; the
    // client then gets the 412 as well.
    if (list->Update(sid, afterSeconds(now, timeout)) != VASK_OK) {
        handler->SendResponse(412);
        return UPNP_ERR_GENA_BAD_SUBSCRIPTION;
    }
    return handler->SendSubscribeResponse(sid, timeout);
}

int upnpGenaDevice::SetSubscriberSeq(const char* path, const char* sid, uint32_t seq)
{
    upnpGenaSubscriberList* list = m_paths.GetList(path);
    return list != nullptr ? list->SetSeq(sid, seq) : (int)UPNP_ERR_GENA_NO_EVENT_PATH;
}

int upnpGenaDevice::HandleUnSubscribe(const char* path, const char* sid,
                                      upnpHttpServerRequestHandler* handler)
{
    upnpGenaSubscriberList* list = m_paths.GetList(path);
    if (list == nullptr) {
        handler->SendResponse(404);
        return UPNP_ERR_GENA_NO_EVENT_PATH;
    }
    upnpGenaSubscriber record;
    if (list->Get(sid, &record) != VASK_OK) {
        handler->SendResponse(412);
        return UPNP_ERR_GENA_BAD_SUBSCRIPTION;
    }
    // Gives an initial event still on its way the chance to go out first, since removing the
    // record now would make sendInitial find no subscriber. The wait is bounded, and the
    // unsubscription goes ahead whether or not the event was sent.
    if (!record.initialEventSent) {
        PplTime start;
        if (PplGetTickTime(&start) == PPL_STATUS_OK) {
            // Bounded by rounds as well, so a clock that stands still cannot hold the worker.
            for (int round = 0; round < m_UNSUBSCRIBE_WAIT_MS / m_POLL_MS; ++round) {
                PplThreadSleep(m_POLL_MS);
                if (list->Get(sid, &record) != VASK_OK || record.initialEventSent) {
                    break;
                }
                PplTime now;
                if (PplGetTickTime(&now) != PPL_STATUS_OK) {
                    break;
                }
                int64_t elapsed = msBetween(start, now);
                // The negative bound ends the wait when the clock has jumped far back; a small
                // step back is tolerated, as the round count still limits the loop.
                if (elapsed < -m_UNSUBSCRIBE_WAIT_MS || elapsed >= m_UNSUBSCRIBE_WAIT_MS) {
                    break;
                }
            }
        }
    }
    // Looked up afresh, because the record may have expired or been removed during the wait. If
    // two requests race, Remove succeeds for one and the other gets 412.
    if (list->Get(sid, &record) != VASK_OK ||
        !upnpCheckSocketAddress(record.host, handler->GetClientAddress()) || list->Remove(sid) != VASK_OK) {
        handler->SendResponse(412);
        return UPNP_ERR_GENA_BAD_SUBSCRIPTION;
    }
    handler->SendResponse(200);
    return VASK_OK;
}

// --- Threads.

void* upnpGenaDevice::senderMain(void* self)
{
    static_cast<upnpGenaDevice*>(self)->senderLoop();
    return nullptr;
}

void* upnpGenaDevice::callbackerMain(void* self)
{
    static_cast<upnpGenaDevice*>(self)->callbackerLoop();
    return nullptr;
}

// Calls the application for new subscriptions, one after the other on this thread, so a slow
// callback delays the ones behind it. Without a signal it sleeps m_POLL_MS, which is also about
// how long Stop may wait for an idle loop to notice the flag.
void upnpGenaDevice::callbackerLoop()
{
    while (running()) {
        if (upnpCondPoll(&m_callbackSignal) != VASK_OK) {
            PplThreadSleep(m_POLL_MS);
            continue;
        }
        // Empties the queue on each signal, so entries queued close together are all served. The
        // flag is not tested in here: once begun, the drain finishes even during Stop.
        while (void* entry = m_callbackQueue.Dequeue()) {
            std::unique_ptr<upnpGenaCallbackInfo> info(static_cast<upnpGenaCallbackInfo*>(entry));
            if (info->callback != nullptr) {
                info->callback(info->eventPath, info->sid);
            }
        }
    }
}

// Picks the shortest of the poll interval, the time left in each occupied moderation slot, and 100
// ms while any event is deferred. A slot due in 40 ms gives at most 40; one overdue by 15 ms gives
// -15, returned as 0, so the next pass runs without delay.
int upnpGenaDevice::waitTimeMs()
{
    PplTime now;
    PplGetTickTime(&now);
    int64_t wait = m_POLL_MS;
    for (const ModerationSlot& slot : m_slots) {
        if (slot.info) {
            int64_t left = msBetween(now, slot.next);
            wait = left < wait ? left : wait;
        }
    }
    for (const Deferred& deferred : m_deferred) {
        if (deferred.info) {
            wait = wait > 100 ? 100 : wait;
        }
    }
    return wait < 0 ? 0 : (int)wait;
}

// This thread does all the sending, and it works on m_slots and m_deferred without a lock. That
// holds only as long as Finalize is called after Stop has joined it.
void upnpGenaDevice::senderLoop()
{
    while (running()) {
        int result = upnpCondTimedWait(&m_notifySignal, waitTimeMs());
        if (result == VASK_ERR_TIMEOUT) {
            moderationPass();
            flushDeferred(nullptr, false);
            continue;
        }
        if (result != VASK_OK) {
            continue;
        }
        // The flag is tested for each entry, so Stop does not wait for a full queue to be sent;
        // what remains is deleted by finalize.
        while (running()) {
            void* entry = m_notifyQueue.Dequeue();
            if (entry == nullptr) {
                break;
            }
            std::unique_ptr<upnpGenaNotifyInfo> info(static_cast<upnpGenaNotifyInfo*>(entry));
            if (info->sid[0] != '\0') {
                sendInitial(info.get());
            } else if (info->maxRate == 0) {
                sendGeneral(info.get());
            } else {
                // moderate takes ownership, hence release; the other two only borrow the record,
                // which is deleted at the end of this round.
                moderate(info.release());
            }
        }
        // Run after a drain as well as after a timeout, otherwise a steady stream of events would
        // keep due slots and deferred events waiting.
        moderationPass();
        flushDeferred(nullptr, false);
    }
}

// Builds the message body once and offers it to the subscriber's callback URLs. The record is a
// copy, so no list lock is held during network traffic. The caller chooses seq, and this does not
// change the subscriber.
int upnpGenaDevice::sendTo(const upnpGenaNotifyInfo* info, const upnpGenaSubscriber& record, uint32_t seq)
{
    upnpGenaMessage message;
    int result = VASK_OK;
    for (int i = 0; i < info->count && result == VASK_OK; ++i) {
        result = message.AddStateVariable(info->args[i].name, info->args[i].value);
    }
    if (result != VASK_OK && message.GetStateVariableNum() == 0) {
        return result;
    }
    char* text = nullptr;
    unsigned long length = 0;
    result = message.Serialize(upnpGenaMessage::m_MAX_LENGTH, &text, &length);
    if (result != VASK_OK) {
        UPNP_LOG(UPNP_LOG_ERROR, "event on %s (%s) not sent: %d", info->eventPath,
                 info->count > 0 ? info->args[0].name : "", result);
        return result;
    }
    std::unique_ptr<char[]> body(text);
    // The URLs in order until one answers 2xx. A failed NOTIFY is not retried and keeps the
    // subscriber.
    result = UPNP_ERR_GENA_BAD_SUBSCRIPTION;
    for (int i = 0; i < record.callbackCount && running(); ++i) {
        VaskHttpResponse* response = nullptr;
        result = m_client->Notify(record.host, (int)record.ports[i], record.paths[i], record.sid, seq,
                                  body.get(), &response);
        if (result == VASK_OK && response != nullptr) {
            const int status = response->GetStatusCode();
            // 204 ends the loop with success; 503 is noted as a failure and the next URL is tried.
            if (status >= 200 && status <= 299) {
                return VASK_OK;
            }
            result = VASK_ERR_FAILURE;
        }
    }
    return result;
}

int upnpGenaDevice::sendInitial(upnpGenaNotifyInfo* info)
{
    upnpGenaSubscriber record;
    int result = info->list->Get(info->sid, &record);
    if (result != VASK_OK) {
        return result;
    }
    (void)sendTo(info, record, 0);
    result = info->list->SetInitialEventWasSent(info->sid);
    // General events raised before this one now follow it, SEQ 1 first.
    flushDeferred(info->sid, true);
    return result;
}

// Works on a snapshot of the live subscribers, so slow receivers do not block new subscriptions on
// the list. The result is that of the last send, so an earlier failure does not show in it.
int upnpGenaDevice::sendGeneral(const upnpGenaNotifyInfo* info)
{
    std::unique_ptr<upnpGenaSubscriber[]> records(
        new (std::nothrow) upnpGenaSubscriber[info->list->GetCapacity() > 0 ? info->list->GetCapacity() : 1]);
    if (!records) {
        return VASK_ERR_NO_MEMORY;
    }
    int count = 0;
    info->list->GetAll(&count, records.get());
    int result = VASK_OK;
    for (int i = 0; i < count && running(); ++i) {
        if (!records[i].initialEventSent) {
            // A subscriber gets SEQ 0 first: this event waits for its initial event.
            defer(info, records[i].sid);
            continue;
        }
        uint32_t seq = 0;
        // Taken from the live record, not the snapshot, and used up even if the NOTIFY then fails,
        // so the subscriber can notice the gap. An error means the subscriber has gone since the
        // snapshot.
        if (info->list->NextSeq(records[i].sid, &seq) != VASK_OK) {
            continue;
        }
        result = sendTo(info, records[i], seq);
    }
    return result;
}

void upnpGenaDevice::defer(const upnpGenaNotifyInfo* info, const char* sid)
{
    for (Deferred& deferred : m_deferred) {
        if (!deferred.info) {
            // A clone per subscriber, because the original is shared by the others in the loop and
            // may be deleted as soon as sendGeneral returns.
            deferred.info.reset(info->Clone());
            if (!deferred.info) {
                break;
            }
            // Kept beside the record, whose own SID stays empty for a general event.
            copyText(deferred.sid, sizeof(deferred.sid), sid);
            PplGetTickTime(&deferred.since);
            return;
        }
    }
    UPNP_LOG(UPNP_LOG_WARN, "event on %s for %s dropped: %d", info->eventPath, sid,
             (int)UPNP_ERR_GENA_QUEUE_FULL);
}

// With a sid, sends that subscriber's deferred events. With null and all false, sends those that
// have waited m_DEFERRAL_MS or longer, even though no initial event came. Each round takes out one
// event, so the loop ends when none is due.
void upnpGenaDevice::flushDeferred(const char* sid, bool all)
{
    PplTime now;
    PplGetTickTime(&now);
    // In the order they were deferred: the oldest first.
    for (;;) {
        Deferred* oldest = nullptr;
        for (Deferred& deferred : m_deferred) {
            if (!deferred.info) {
                continue;
            }
            bool due = sid != nullptr ? strcmp(deferred.sid, sid) == 0
                                      : !all && msBetween(deferred.since, now) >= m_DEFERRAL_MS;
            // The strict comparison lets the first entry win when two were deferred at the same
            // tick.
            if (due && (oldest == nullptr || PplTimeCmp(&deferred.since, &oldest->since) < 0)) {
                oldest = &deferred;
            }
        }
        if (oldest == nullptr || !running()) {
            return;
        }
        // Moved out before sending, which frees the entry and keeps the next round from picking it
        // again. Only info is moved; the entry's SID is still valid below.
        std::unique_ptr<upnpGenaNotifyInfo> info(std::move(oldest->info));
        upnpGenaSubscriber record;
        uint32_t seq = 0;
        // If the subscriber has unsubscribed or expired in the meantime, the event is dropped
        // without a message.
        if (info->list->Get(oldest->sid, &record) == VASK_OK &&
            info->list->NextSeq(oldest->sid, &seq) == VASK_OK) {
            sendTo(info.get(), record, seq);
        }
    }
}

// Sends the first event of a variable at once, then keeps only the newest until the interval ends.
// With a maxRate of 200, an event at 0 ms goes out directly; those at 50 and 120 ms share the
// slot, and the pass at 200 ms sends just the one from 120.
int upnpGenaDevice::moderate(upnpGenaNotifyInfo* info)
{
    std::unique_ptr<upnpGenaNotifyInfo> owned(info);
    const char* name = info->count > 0 ? info->args[0].name : "";
    for (ModerationSlot& slot : m_slots) {
        // Matched by list and name: two services' "LastChange" keep their own slots.
        if (slot.info && slot.info->list == info->list && slot.info->count > 0 &&
            strcmp(slot.info->args[0].name, name) == 0) {
            // Replaces the earlier value, which is freed unsent if it was pending. slot.next is
            // left alone, so frequent updates cannot push the send further away.
            slot.info = std::move(owned);
            slot.pending = true;
            return VASK_OK;
        }
    }
    sendGeneral(info);
    for (ModerationSlot& slot : m_slots) {
        if (!slot.info) {
            // Read after the send, so the interval starts when the event has gone out.
            PplTime now;
            PplGetTickTime(&now);
            slot.next = now;
            PplTimeAddMSec(&slot.next, info->maxRate);
            // Ownership passes to the slot. The record stays there, though already sent, to mark
            // the variable as inside its interval.
            slot.info = std::move(owned);
            slot.pending = false;
            return VASK_OK;
        }
    }
    UPNP_LOG(UPNP_LOG_WARN, "moderated event on %s (%s) sent without moderation: %d", info->eventPath, name,
             (int)UPNP_ERR_GENA_NO_MODERATION_SLOT);
    return UPNP_ERR_GENA_NO_MODERATION_SLOT;
}

// Handles slots whose interval has ended. A pending value is sent and starts a new interval; a
// slot without one is released, so the variable's next event goes out at once and other variables
// can use the slot.
void upnpGenaDevice::moderationPass()
{
    PplTime now;
    PplGetTickTime(&now);
    for (ModerationSlot& slot : m_slots) {
        if (!slot.info || PplTimeCmp(&now, &slot.next) < 0) {
            continue;
        }
        if (slot.pending) {
            sendGeneral(slot.info.get());
            slot.pending = false;
            // Counted from the start of this pass rather than from the old deadline, so a late
            // pass does not lead to a burst of catch-up sends.
            slot.next = now;
            PplTimeAddMSec(&slot.next, slot.info->maxRate);
        } else {
            slot.info.reset();
        }
    }
}
