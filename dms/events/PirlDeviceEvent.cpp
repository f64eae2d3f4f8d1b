// Whole copies of the access records and the growing queue of device events.
#include "PirlDeviceEvent.h"

#include <string.h>

#include <new>

using namespace _PirlNetworkAccessControlInterface;

namespace
{

const char* text(const char* s)
{
    return s != nullptr ? s : "";
}

// Copies the texts into one buffer; each slot is repointed at its copy.
template <size_t N> std::unique_ptr<char[]> packTexts(const char** (&slots)[N])
{
    // Each text counts its terminator: "GET", null and "/a" need 4 + 1 + 3 = 8 bytes.
    size_t total = 0;
    for (size_t i = 0; i < N; ++i) {
        total += strlen(text(*slots[i])) + 1;
    }
    // If this fails the slots still point at the borrowed texts, so the callers throw the whole
    // copy away.
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[total]);
    if (!buffer) {
        return buffer;
    }
    char* at = buffer.get();
    for (size_t i = 0; i < N; ++i) {
        size_t length = strlen(text(*slots[i])) + 1;
        // Copied with its terminator, and before the slot is repointed, since the slot is what
        // leads to the source text.
        memcpy(at, text(*slots[i]), length);
        *slots[i] = at;
        at += length;
    }
    return buffer;
}

} // namespace

// Plain assignment copies numbers and pointers, then packTexts replaces the pointers with ones
// into the copy's own buffer. The caller owns the result.
PirlAccessCheckCopy* pirlCopyAccessCheckInfo(const _ACCESS_CHECK_INFO& info)
{
    std::unique_ptr<PirlAccessCheckCopy> copy(new (std::nothrow) PirlAccessCheckCopy);
    if (!copy) {
        return nullptr;
    }
    copy->info = info;
    _ACCESS_CHECK_INFO& c = copy->info;
    // Every text field of the record must be listed. One left out would keep pointing into the
    // caller's record after that is gone.
    const char** slots[] = {&c.clientMacAddress, &c.clientIpAddress, &c.method,           &c.uri,
                            &c.localIpAddress,   &c.avClientInfo,    &c.physicalUnitInfo, &c.soapAction};
    copy->texts = packTexts(slots);
    return copy->texts ? copy.release() : nullptr;
}

PirlAccessNotifyCopy* pirlCopyAccessNotifyInfo(const _ACCESS_NOTIFY_INFO& info)
{
    std::unique_ptr<PirlAccessNotifyCopy> copy(new (std::nothrow) PirlAccessNotifyCopy);
    if (!copy) {
        return nullptr;
    }
    copy->info = info;
    _ACCESS_NOTIFY_INFO& c = copy->info;
    // The same rule applies here: a text field added to the record needs a slot.
    const char** slots[] = {&c.avClientInfo, &c.physicalUnitInfo, &c.clientMacAddress, &c.clientIpAddress};
    copy->texts = packTexts(slots);
    return copy->texts ? copy.release() : nullptr;
}

// The access copies go with the event through their smart pointers, but the request is a counted
// raw pointer and has to be released by hand.
void pirlDeleteDeviceEvent(pirlDeviceEvent* event)
{
    if (event == nullptr) {
        return;
    }
    if (event->request != nullptr) {
        event->request->Release();
    }
    delete event;
}

// If the allocation fails m_events stays null; the methods then report failure or an empty queue.
PirlDeviceEventQueue::PirlDeviceEventQueue(int initialSlots)
    : m_events(new (std::nothrow) VaskArrayQueueT<pirlDeviceEvent*>(initialSlots < 1 ? 1 : initialSlots))
{
}

// Runs without the mutex, so no other thread may still be using the queue.
PirlDeviceEventQueue::~PirlDeviceEventQueue()
{
    if (m_events) {
        pirlDeviceEvent* event = nullptr;
        while (m_events->poll(&event)) {
            pirlDeleteDeviceEvent(event);
        }
    }
}

bool PirlDeviceEventQueue::Enqueue(pirlDeviceEvent* event)
{
    if (event == nullptr) {
        return false;
    }
    VaskMutexGuard guard(m_mutex);
    // The size counts events of every type: with 4096 queued, status events included, an access
    // event is refused while a status event still goes in.
    if (!m_events || (event->type != PIRL_DEVICE_EVENT_STATUS && m_events->size() >= m_MAX_ACCESS_EVENTS)) {
        return false;
    }
    return m_events->offer(event);
}

int PirlDeviceEventQueue::EnqueueJUpdateStatus(int status)
{
    std::unique_ptr<pirlDeviceEvent> event(new (std::nothrow) pirlDeviceEvent);
    if (!event) {
        return -1;
    }
    event->type = PIRL_DEVICE_EVENT_STATUS;
    event->status = status;
    if (!Enqueue(event.get())) {
        return -1;
    }
    // Gives up the pointer without touching the event, which another thread may already have taken
    // and deleted.
    event.release();
    return 0;
}

int PirlDeviceEventQueue::EnqueueJCheckAccess(const _ACCESS_CHECK_INFO* info)
{
    if (info == nullptr) {
        return -1;
    }
    std::unique_ptr<pirlDeviceEvent> event(new (std::nothrow) pirlDeviceEvent);
    if (!event) {
        return -1;
    }
    event->type = PIRL_DEVICE_EVENT_ACCESS_CHECK;
    event->check.reset(pirlCopyAccessCheckInfo(*info));
    // When the copy failed or the queue refused, the smart pointer deletes the event and its copy
    // on return.
    if (!event->check || !Enqueue(event.get())) {
        return -1;
    }
    event.release();
    return 0;
}

int PirlDeviceEventQueue::EnqueueJDeviceNotify(const _ACCESS_NOTIFY_INFO* info)
{
    if (info == nullptr) {
        return -1;
    }
    std::unique_ptr<pirlDeviceEvent> event(new (std::nothrow) pirlDeviceEvent);
    if (!event) {
        return -1;
    }
    event->type = PIRL_DEVICE_EVENT_ACCESS_NOTIFY;
    event->notify.reset(pirlCopyAccessNotifyInfo(*info));
    if (!event->notify || !Enqueue(event.get())) {
        return -1;
    }
    event.release();
    return 0;
}

// Polling under the mutex hands each event to one caller, who must delete it.
pirlDeviceEvent* PirlDeviceEventQueue::GetQueue()
{
    VaskMutexGuard guard(m_mutex);
    pirlDeviceEvent* event = nullptr;
    if (!m_events || !m_events->poll(&event)) {
        return nullptr;
    }
    return event;
}

// False tells the caller that somebody else has taken the event, so it must not be deleted on the
// strength of this call.
bool PirlDeviceEventQueue::Remove(pirlDeviceEvent* event)
{
    VaskMutexGuard guard(m_mutex);
    return m_events && m_events->remove(event);
}

int PirlDeviceEventQueue::Size()
{
    VaskMutexGuard guard(m_mutex);
    return m_events ? m_events->size() : 0;
}
