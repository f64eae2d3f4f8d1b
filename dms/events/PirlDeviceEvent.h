// The media server's device events as they wait for Java: an access check or an access
// notification put by an HTTP worker, or a status change of the server, each a whole copy
// that the queue owns until a pump takes it.
#ifndef PIRL_DEVICE_EVENT_H
#define PIRL_DEVICE_EVENT_H

#include <stdint.h>

#include <memory>

#include "VaskArrayQueueT.h"
#include "VaskMutex.h"

namespace _PirlNetworkAccessControlInterface
{

// One access check, filled by the access control from a request. The texts are borrowed in
// a record being filled and owned by a queued copy; a null text is read as empty.
struct _ACCESS_CHECK_INFO {
    const char* clientMacAddress; // empty when the lookup failed or was skipped
    const char* clientIpAddress;
    uint16_t clientPort;
    const char* method;
    const char* uri;
    const char* localIpAddress; // the address the request arrived on
    uint16_t localPort;
    bool accessFromLocal; // the client address is the local address
    const char* avClientInfo;
    const char* physicalUnitInfo;
    const char* soapAction;
};

// One decided access.
struct _ACCESS_NOTIFY_INFO {
    int32_t layer;  // 0 discovery, 1 description, 2 control, 3 content, 4 other
    int32_t status; // 1 allowed, 0 denied
    const char* avClientInfo;
    const char* physicalUnitInfo;
    const char* clientMacAddress;
    const char* clientIpAddress;
};

} // namespace _PirlNetworkAccessControlInterface

// A record and the one buffer that holds every text of it.
template <typename Record> struct PirlOwnedRecord {
    Record info;
    std::unique_ptr<char[]> texts;
};

typedef PirlOwnedRecord<_PirlNetworkAccessControlInterface::_ACCESS_CHECK_INFO> PirlAccessCheckCopy;
typedef PirlOwnedRecord<_PirlNetworkAccessControlInterface::_ACCESS_NOTIFY_INFO> PirlAccessNotifyCopy;

// Whole copies (every text with its terminator, a null text as empty); null when out of memory.
PirlAccessCheckCopy*
pirlCopyAccessCheckInfo(const _PirlNetworkAccessControlInterface::_ACCESS_CHECK_INFO& info);
PirlAccessNotifyCopy*
pirlCopyAccessNotifyInfo(const _PirlNetworkAccessControlInterface::_ACCESS_NOTIFY_INFO& info);

// One synchronous access check in flight, shared by the waiting worker and its queued event
// (or the pump that took it). Every field, the count included, is read and written with the
// sync-queue mutex held; the last Release deletes it.
class pirlAccessCheckRequest
{
  public:
    enum State { QUEUED, TAKEN, DONE, WITHDRAWN };

    pirlAccessCheckRequest() : m_state(QUEUED), m_verdict(-1), m_refs(1) {}
    void Retain() { ++m_refs; }
    void Release()
    {
        if (--m_refs == 0) {
            delete this;
        }
    }

    State m_state;
    int m_verdict;

  private:
    ~pirlAccessCheckRequest() {}
    int m_refs;
};

enum {
    PIRL_DEVICE_EVENT_STATUS = 0,
    PIRL_DEVICE_EVENT_ACCESS_CHECK = 1,
    PIRL_DEVICE_EVENT_ACCESS_NOTIFY = 2,
};

// A queued event: its type and payload. Owns its copy; a synchronous access check also
// holds one reference to its request (dropped by whoever completes or discards it).
struct pirlDeviceEvent {
    int type = PIRL_DEVICE_EVENT_STATUS;
    int status = 0;
    std::unique_ptr<PirlAccessCheckCopy> check;
    std::unique_ptr<PirlAccessNotifyCopy> notify;
    pirlAccessCheckRequest* request = nullptr;
};

class PirlDeviceEventQueue
{
  public:
    // Access events beyond this many queued ones are refused: clients that keep asking while
    // Java does not pump must not grow the process without bound. Status events always fit.
    static constexpr int m_MAX_ACCESS_EVENTS = 4096;

    // Initial room for that many events (below 1 gives 1); the queue grows when full.
    explicit PirlDeviceEventQueue(int initialSlots);
    // Deletes the events still queued.
    ~PirlDeviceEventQueue();

    // Each appends a copy under the queue's mutex: 0, or -1 for a null record or when memory
    // runs out (nothing queued).
    int EnqueueJUpdateStatus(int status);
    int EnqueueJCheckAccess(const _PirlNetworkAccessControlInterface::_ACCESS_CHECK_INFO* info);
    int EnqueueJDeviceNotify(const _PirlNetworkAccessControlInterface::_ACCESS_NOTIFY_INFO* info);
    // Appends an event made by the caller; true when the queue took it over (false also for an
    // access event when m_MAX_ACCESS_EVENTS are queued).
    bool Enqueue(pirlDeviceEvent* event);
    // The oldest event, now the caller's; null when empty.
    pirlDeviceEvent* GetQueue();
    // Takes the event out of the queue (the caller then owns it); false when it is not there.
    bool Remove(pirlDeviceEvent* event);
    int Size();

    PirlDeviceEventQueue(const PirlDeviceEventQueue&) = delete;
    PirlDeviceEventQueue& operator=(const PirlDeviceEventQueue&) = delete;

  private:
    VaskMutex m_mutex;
    std::unique_ptr<VaskArrayQueueT<pirlDeviceEvent*>> m_events;
};

// Deletes an event with what it owns; a request reference is released, so an event of the
// sync queue is deleted only with the sync-queue mutex held.
void pirlDeleteDeviceEvent(pirlDeviceEvent* event);

#endif
