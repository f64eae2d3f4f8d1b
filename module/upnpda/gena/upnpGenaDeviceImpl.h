// The GENA device object behind UpnpGenaDevice.h, with its event-path table, subscriber
// lists, queues and notify records. Included by the C-style module and by tests only.
// Each table, list and queue has its own mutex, held inside one operation; records are
// copied out before a NOTIFY is sent, so no lock is held across network I/O.
#ifndef UPNP_GENA_DEVICE_IMPL_H
#define UPNP_GENA_DEVICE_IMPL_H

#include <stdint.h>

#include <atomic>
#include <memory>

#include "PplThread.h"
#include "PplTime.h"
#include "UpnpArgument.h"
#include "UpnpGenaDevice.h"
#include "VaskLockID.h"
#include "upnpGenaUtil.h"
#include "upnpHttpClient.h"

struct upnpGenaSubscriber {
    static constexpr size_t m_SID_SIZE = 70;   // 69 characters
    static constexpr size_t m_HOST_SIZE = 65;  // 64 characters
    static constexpr size_t m_PATH_SIZE = 257; // 256 characters
    char sid[m_SID_SIZE];                      // empty: free record
    // The requester's address: the host of every callback URL.
    char host[m_HOST_SIZE];
    // The callback URLs in the order given; an event goes to them in turn until one takes it.
    int32_t callbackCount;
    uint32_t ports[UPNP_GENA_MAX_CALLBACKS];
    char paths[UPNP_GENA_MAX_CALLBACKS][m_PATH_SIZE];
    uint32_t seq;
    PplTime expiry;
    bool initialEventSent;
};

class upnpGenaSubscriberList
{
  public:
    explicit upnpGenaSubscriberList(int capacity);
    ~upnpGenaSubscriberList();
    bool IsReady() const { return m_records != nullptr && m_mutexReady; }
    int GetCapacity() const { return m_capacity; }

    // 4521 when no record is free, or when the host already holds hostLimit live records.
    int Add(const char* sid, const char* host, const UpnpGenaCallbackUrl* urls, int count,
            const PplTime& expiry, int hostLimit);
    int Update(const char* sid, const PplTime& expiry); // 4504
    int Remove(const char* sid);                        // 4504
    // A copy of a live record; an expired one is freed and gives 4504 like an absent one.
    int Get(const char* sid, upnpGenaSubscriber* copy);
    // Copies of every live record (copies holds the capacity), freeing expired ones.
    int GetAll(int* count, upnpGenaSubscriber* copies);
    void Expire();
    int SetInitialEventWasSent(const char* sid); // 4504
    // Test seam: sets the record's SEQ. 4504
    int SetSeq(const char* sid, uint32_t seq);
    // Adds one to the record's SEQ and gives the new value: the SEQ of its next general event.
    int NextSeq(const char* sid, uint32_t* seq); // 4504

  private:
    upnpGenaSubscriberList(const upnpGenaSubscriberList&) = delete;
    upnpGenaSubscriberList& operator=(const upnpGenaSubscriberList&) = delete;

    upnpGenaSubscriber* find(const char* sid); // mutex held
    static bool expired(const upnpGenaSubscriber& record, const PplTime& now);

    std::unique_ptr<upnpGenaSubscriber[]> m_records;
    int m_capacity;
    PplMutex m_mutex;
    bool m_mutexReady;
};

class upnpGenaEventPathTable
{
  public:
    static constexpr size_t m_PATH_SIZE = 1025; // 1024 characters

    upnpGenaEventPathTable();
    ~upnpGenaEventPathTable();

    int Initialize(int paths, int subscribersPerPath); // 4009, 2002
    int Finalize();
    // 2000 when registered; 4522 when full; 2002.
    int Register(const char* path, UpnpGenaPathCallback callback);
    // The subscriber list of a registered path (owned by the table), or null.
    upnpGenaSubscriberList* GetList(const char* path, UpnpGenaPathCallback* callback = nullptr);

  private:
    struct Entry {
        char path[m_PATH_SIZE];
        UpnpGenaPathCallback callback;
        std::unique_ptr<upnpGenaSubscriberList> list;
    };

    std::unique_ptr<Entry[]> m_entries;
    int32_t m_count;
    int32_t m_subscribersPerPath;
    PplMutex m_mutex;
    bool m_initialized;
};

// One queued event: for one subscriber (SID set: the initial event) or for every subscriber.
struct upnpGenaNotifyInfo {
    upnpGenaSubscriberList* list; // not owned
    char sid[upnpGenaSubscriber::m_SID_SIZE];
    char eventPath[upnpGenaEventPathTable::m_PATH_SIZE];
    std::unique_ptr<char[]> texts; // the pairs' names and values, each NUL-terminated
    std::unique_ptr<UpnpArgument[]> args;
    int32_t count;
    uint32_t maxRate;

    // Copies of the pairs; null without memory (or for a null pair text).
    static upnpGenaNotifyInfo* Create(upnpGenaSubscriberList* list, const char* path, const char* sid,
                                      const Arguments* args, int count, uint32_t maxRate);
    upnpGenaNotifyInfo* Clone() const;
};

struct upnpGenaCallbackInfo {
    char eventPath[upnpGenaEventPathTable::m_PATH_SIZE];
    char sid[upnpGenaSubscriber::m_SID_SIZE];
    UpnpGenaPathCallback callback;
};

// A ring of pointer slots; entries belong to whoever dequeues them.
class upnpGenaQueue
{
  public:
    static constexpr int m_CAPACITY = 64;
    upnpGenaQueue();
    ~upnpGenaQueue();
    int Initialize(int capacity); // 4009
    int Finalize();               // 4010
    int Enqueue(void* entry);     // 4519 when full
    void* Dequeue();
    void* GetTail();
    bool IsEmpty();
    bool IsFull();
    bool IsInitialized() const { return m_initialized; }

  private:
    void* m_slots[m_CAPACITY];
    int m_capacity;
    int m_write;
    int m_read;
    int m_count;
    PplMutex m_mutex;
    bool m_initialized;
};

class upnpGenaDevice
{
  public:
    static constexpr int m_QUEUE_SIZE = 64;
    static constexpr int m_MODERATION_SLOTS = 4;
    static constexpr int m_POLL_MS = 500;
    static constexpr int m_UNSUBSCRIBE_WAIT_MS = 5000;
    // A general event waits this long for a new subscriber's initial event, then goes out anyway.
    static constexpr int m_DEFERRAL_MS = 5000;
    static constexpr int m_MAX_DEFERRED = 64;

    upnpGenaDevice();
    ~upnpGenaDevice();
    bool IsReady() const { return m_ready; }

    int Initialize(unsigned int paths, unsigned int subscribers);
    int Finalize();
    int Start();
    int Stop();
    int SetXAvPhysicalUnitInfo(const char* value);
    int SetXAvServerInfo(const char* value);
    int RegisterEventPath(const char* path, UpnpGenaPathCallback callback);
    int HandleNotify(const char* path, const char* sid, const Arguments* args, int count,
                     unsigned int maxRate);
    int HandleSubscribe(const char* path, long timeout, const UpnpGenaCallbackUrl* urls, int count,
                        upnpHttpServerRequestHandler* handler);
    int HandleReSubscribe(const char* path, const char* sid, long timeout,
                          upnpHttpServerRequestHandler* handler);
    int HandleUnSubscribe(const char* path, const char* sid, upnpHttpServerRequestHandler* handler);
    // Test seam: the SEQ of a subscriber. 4509, 4504
    int SetSubscriberSeq(const char* path, const char* sid, uint32_t seq);

  private:
    upnpGenaDevice(const upnpGenaDevice&) = delete;
    upnpGenaDevice& operator=(const upnpGenaDevice&) = delete;

    struct ModerationSlot {
        std::unique_ptr<upnpGenaNotifyInfo> info;
        bool pending;
        PplTime next;
    };
    struct Deferred {
        std::unique_ptr<upnpGenaNotifyInfo> info;
        char sid[upnpGenaSubscriber::m_SID_SIZE];
        PplTime since;
    };

    int finalize(); // state lock held
    bool running() const { return m_running.load(); }
    static void* senderMain(void* self);
    static void* callbackerMain(void* self);
    void senderLoop();
    void callbackerLoop();
    int waitTimeMs();
    int sendInitial(upnpGenaNotifyInfo* info);
    int sendGeneral(const upnpGenaNotifyInfo* info);
    int sendTo(const upnpGenaNotifyInfo* info, const upnpGenaSubscriber& record, uint32_t seq);
    int moderate(upnpGenaNotifyInfo* info); // takes the info
    void moderationPass();
    void defer(const upnpGenaNotifyInfo* info, const char* sid);
    void flushDeferred(const char* sid, bool all);
    int readTick(PplTime* now, upnpHttpServerRequestHandler* handler);

    bool m_ready;
    VaskLockID m_stateLock;
    bool m_initialized;
    bool m_started;
    uint32_t m_subscribersPerPath;
    upnpGenaEventPathTable m_paths;
    upnpGenaQueue m_callbackQueue;
    upnpGenaQueue m_notifyQueue;
    std::unique_ptr<upnpHttpClient> m_client; // while started
    upnpCond m_notifySignal;
    upnpCond m_callbackSignal;
    bool m_signalsReady;
    PplThread m_senderThread;
    PplThread m_callbackerThread;
    std::atomic<bool> m_running;
    std::unique_ptr<char[]> m_physicalUnitInfo;
    std::unique_ptr<char[]> m_serverInfo;
    bool m_lastSubscriptionValid;
    PplTime m_lastSubscription;
    VaskLockID m_tickLock; // the last subscription time, shared by the workers
    ModerationSlot m_slots[m_MODERATION_SLOTS];
    Deferred m_deferred[m_MAX_DEFERRED]; // sender thread only
};

#endif
