// The control point's side of SSDP: a listener thread for NOTIFY messages on every interface
// and blocking, cancellable searches on the caller's thread. The process-wide instance is
// reached through the UpnpSsdp* C functions; the repeated-search job keeps one of its own.
#ifndef UPNP_SSDP_CONTROL_POINT_H
#define UPNP_SSDP_CONTROL_POINT_H

#include <atomic>

#include "PplThread.h"
#include "PplTime.h"
#include "UpnpAddress.h"
#include "UpnpCpSsdpInfo.h"
#include "VaskLockID.h"
#include "VaskMutex.h"
#include "upnpSsdpBase.h"

// Called with each accepted record and a user argument; the record is deleted when it returns.
typedef int (*UpnpSsdpCallback)(UpnpCpSsdpInfo* info, void* userData);

// Lock order: the operation lock, then the search mutex. The listener mutex and the search
// mutex are never held together, and no lock is held while a callback runs except the
// operation lock of a search.
class upnpSsdpControlPoint : public upnpSsdpBase
{
  public:
    static constexpr int m_MIN_MX = 1;
    static constexpr int m_MAX_MX = 120;
    static constexpr int m_RESERVE_PORT = 1024;
    static constexpr int m_LISTEN_SLICE_MS = 500;
    static constexpr int m_SEARCH_SLICE_MS = 500;
    static constexpr int m_SEND_SPACING_MS = 100;
    static constexpr int m_SEND_COUNT = 3;
    // Asked for on each search socket; the kernel may grant less.
    static constexpr int m_SEARCH_RECEIVE_BUFFER = 1024 * 1024;
    static constexpr int m_SEARCH_EXTRA_MS = 250;
    // Stale datagrams discarded at most before a search; a flood cannot hold the search.
    static constexpr int m_MAX_DISCARDED = 256;

    explicit upnpSsdpControlPoint(UpnpSsdpCallback callback);
    ~upnpSsdpControlPoint() override; // does not stop: the owner stops first

    // Only while stopped (VASK_ERR_STATE otherwise). The texts are referenced, not copied.
    int SetXAvPhysicalUnitInfo(const char* value);
    int SetXAvClientInfo(const char* value);

    // 0, VASK_ERR_STATE (started), VASK_ERR_INVALID (list or TTL), VASK_ERR_SOCKET,
    // VASK_ERR_NO_MEMORY, VASK_ERR_CREATE (thread). A failed start leaves nothing open.
    int Start(const UpnpAddress* list, unsigned int count, unsigned int ttl);
    // Joins the listener and closes every socket. VASK_ERR_STATE when not started.
    int Stop();
    // Sends the M-SEARCH three times, 100 ms apart, reading answers from the first send on,
    // and then waits mx seconds and a quarter, passing every valid response to callback
    // (null: the instance's). 0, VASK_ERR_INVALID, VASK_ERR_STATE, VASK_ERR_CANCELLED,
    // VASK_ERR_CLOCK_BACKWARDS, VASK_ERR_CREATE (clock), or the sending error.
    int Search(const char* target, int mx, void* userData, UpnpSsdpCallback callback);
    // Never takes the operation lock. VASK_ERR_FAILURE with no search running, 0 after
    // asking the search to end, VASK_ERR_CANCELLED when a request is pending already.
    int Cancel();

    bool IsStarted() const { return m_started.load(); }
    const char* GetXAvPhysicalUnitInfo() const { return m_physicalUnitInfo; }
    const char* GetXAvClientInfo() const { return m_clientInfo; }
    int GetReserveSocket() const { return m_reserveSocket; }

  protected:
    // Writes the M-SEARCH into buffer (m_SEND_BUFFER_SIZE bytes); the builder's result.
    virtual int createSearchRequest(const char* target, int mx, char* buffer);
    // A UDP socket bound to any address at port. VASK_ERR_SOCKET, or VASK_ERR_BIND (closed,
    // *handle -1).
    int usePort(int port, int* handle);

  private:
    static void* listenerMain(void* self);
    void listen();
    bool listenerRunning();
    int searchLocked(const char* target, int mx, void* userData, UpnpSsdpCallback callback);
    void endSearch();
    void discardStale(char* buffer);
    void askSearchReceiveBuffer();

    bool m_constructed;
    std::atomic<bool> m_started;
    VaskLockID m_operationLock;
    UpnpSsdpCallback m_callback;
    PplThread m_listener;
    bool m_listenerRunning; // under m_listenerMutex
    VaskMutex m_listenerMutex;
    bool m_searchRunning; // under m_searchMutex
    bool m_cancelRequested;
    VaskMutex m_searchMutex;
    const char* m_physicalUnitInfo;
    const char* m_clientInfo;
    int m_reserveSocket;
    PplTime m_lastReading;
    bool m_lastReadingValid;
};

extern "C" {
// The process-wide control point. Every function but Initialize returns VASK_ERR_STATE when
// no instance exists.
int UpnpSsdpControlPointInitialize(UpnpSsdpCallback callback);
int UpnpSsdpControlPointFinalize();
int UpnpSsdpControlPointSetXAvPhysicalUnitInfo(const char* value);
int UpnpSsdpControlPointSetXAvClientInfo(const char* value);
int UpnpSsdpControlPointStart(const UpnpAddress* list, unsigned int count, unsigned int ttl);
int UpnpSsdpControlPointStop();
int UpnpSsdpSearch(const char* target, int mx, void* userData);
int UpnpSsdpSearchCancel();
}

#endif
