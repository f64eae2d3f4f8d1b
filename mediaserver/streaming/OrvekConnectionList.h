// Which worker thread serves which content path: eight slots for the whole streaming
// server, and the shutdown flag that ends every stream in progress when the server stops.
#ifndef ORVEK_CONNECTION_LIST_H
#define ORVEK_CONNECTION_LIST_H

#include <atomic>

#include "PplThread.h"
#include "orvekSemaphore.h"

class OrvekConnectionList;

class OrvekConnectionObserver
{
  public:
    virtual ~OrvekConnectionObserver() {}
    virtual int Update(OrvekConnectionList* list);
};

class OrvekConnectionList
{
  public:
    static constexpr int m_MAX_CONNECTIONS = 8;

    // owner: the thread that makes the list (it never serves a request).
    explicit OrvekConnectionList(PplThread owner);
    virtual ~OrvekConnectionList();

    OrvekConnectionList(const OrvekConnectionList&) = delete;
    OrvekConnectionList& operator=(const OrvekConnectionList&) = delete;

    // The slot of t, claiming the first free one (and notifying) when t has none; 10001 when
    // all are taken. The caller holds the lock.
    int CheckList(PplThread t);
    // Records the path for the calling thread; 10001 without a slot or memory.
    int SetContentUrl(const char* path);
    // Frees the calling thread's slots; notifies unless shutting down. 0.
    int DeleteNode();
    // Frees every slot and clears the shutdown flag; notifies. 0.
    int CleanConnectionList();
    int GetNumOfConnections();

    void SetShutdownFlag(bool flag) { m_shutdown.store(flag); }
    bool GetShutdownFlag() const { return m_shutdown.load(); }
    void Lock() { m_lock->LockSemaphore(); }
    void Unlock() { m_lock->UnlockSemaphore(); }
    bool IsMemoryAllocated() const { return m_lock != nullptr && m_lock->IsValid(); }

    int AddObserver(OrvekConnectionObserver* observer);
    int DeleteObserver(OrvekConnectionObserver* observer);
    int Notify();

  private:
    struct Slot {
        PplThread thread;
        bool used;
        char* path;
    };
    void freeSlot(Slot& slot);

    OrvekConnectionObserver* m_observer;
    orvekSemaphore* m_lock;
    // Set by the thread that stops the server, read by every streaming worker.
    std::atomic<bool> m_shutdown;
    PplThread m_owner;
    Slot m_slots[m_MAX_CONNECTIONS];
};

#endif
