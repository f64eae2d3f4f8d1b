// VaskImsInterface: the control singleton, its event requests and its callback lists.
#include "VaskImsInterface.h"

#include <new>

#include "VaskFsmEvent.h"
#include "VaskStatus.h"
#include "vaskImsEvFriendlyName.h"

// Turns the application's requests into events for the dispatch thread and reports outcomes
// through three callback lists. One static pointer names the current instance. GetInstance may
// create a placeholder without a dispatcher, so that callbacks can be registered early; a later
// instance with a dispatcher replaces it and takes the callbacks over. The singleton lock guards
// the pointer and each instance's mutex guards its lists; where both are held, the singleton lock
// is taken first.
VaskImsInterface* VaskImsInterface::m_pInstance = nullptr;

namespace
{

// Built on first use, so that it exists whenever a static initialiser reaches the singleton.
VaskMutex& singletonLock()
{
    static VaskMutex lock;
    return lock;
}

} // namespace

VaskImsInterface::VaskImsInterface(VaskFsmEventDispatcher* dispatcher, VaskImsNwIfListener* listener)
    : VaskImsInterface(dispatcher, listener, true)
{
}

// GetInstance passes false for takePlace because it already holds the singleton lock and stores
// the pointer itself.
VaskImsInterface::VaskImsInterface(VaskFsmEventDispatcher* dispatcher, VaskImsNwIfListener* listener,
                                   bool takePlace)
    : m_mutex(), m_dispatcher(dispatcher), m_listener(listener), m_startCallbacks(1), m_stopCallbacks(1),
      m_errorCallbacks(1)
{
    if (!takePlace) {
        return;
    }
    VaskImsInterface* replaced = nullptr;
    {
        VaskMutexGuard lock(singletonLock());
        // An empty place is taken at once. An occupied one is taken only from an instance without
        // a dispatcher by one that has one; otherwise the new object exists but is not the
        // singleton.
        if (m_pInstance == nullptr) {
            m_pInstance = this;
        } else if (dispatcher != nullptr && m_pInstance->m_dispatcher.load() == nullptr) {
            replaced = m_pInstance;
            m_pInstance = this;
        }
    }
    if (replaced != nullptr) {
        // A notification that reached the old instance holds its mutex; wait for it, then
        // keep the callbacks the application registered before the server existed.
        VaskMutexGuard from(replaced->m_mutex);
        // The new instance is already visible through the static pointer, so another thread may be
        // using its lists.
        VaskMutexGuard to(m_mutex);
        moveAll(replaced->m_startCallbacks, m_startCallbacks);
        moveAll(replaced->m_stopCallbacks, m_stopCallbacks);
        moveAll(replaced->m_errorCallbacks, m_errorCallbacks);
    }
    // Outside the block, because the old instance's destructor takes its own mutex, which the
    // guard above must have released. Pointers to the placeholder that GetInstance gave out
    // earlier end here.
    delete replaced;
}

VaskImsInterface::~VaskImsInterface()
{
    {
        VaskMutexGuard lock(singletonLock());
        // A replaced instance, or one that never took the place, must leave the current pointer
        // alone.
        if (m_pInstance == this) {
            m_pInstance = nullptr;
        }
    }
    // With the pointer cleared no new notification can find this instance; this waits for one
    // already running.
    VaskMutexGuard lock(m_mutex);
    clear(m_startCallbacks);
    clear(m_stopCallbacks);
    clear(m_errorCallbacks);
}

VaskImsInterface* VaskImsInterface::GetInstance()
{
    VaskMutexGuard lock(singletonLock());
    if (m_pInstance == nullptr) {
        m_pInstance = new (std::nothrow) VaskImsInterface(nullptr, nullptr, false);
    }
    return m_pInstance;
}

VaskImsInterface* VaskImsInterface::GetExistingInstance()
{
    VaskMutexGuard lock(singletonLock());
    return m_pInstance;
}

// Returns with the instance's mutex held, and the caller must unlock it; on null nothing is
// locked.
VaskImsInterface* VaskImsInterface::lockInstance()
{
    // Taken under the singleton lock, the instance's mutex keeps it alive: its destructor and
    // a replacing constructor wait for that mutex.
    VaskMutexGuard lock(singletonLock());
    if (m_pInstance != nullptr) {
        m_pInstance->m_mutex.Lock();
    }
    return m_pInstance;
}

// The callbacks run under the instance's mutex. A Remove from another thread therefore returns
// only after a running call has ended.
void VaskImsInterface::NotifyInstanceStarted()
{
    if (VaskImsInterface* instance = lockInstance()) {
        callLocked(instance->m_startCallbacks, 0);
        instance->m_mutex.Unlock();
    }
}

void VaskImsInterface::NotifyInstanceStopped()
{
    if (VaskImsInterface* instance = lockInstance()) {
        callLocked(instance->m_stopCallbacks, 0);
        instance->m_mutex.Unlock();
    }
}

void VaskImsInterface::NotifyInstanceError(int code)
{
    if (VaskImsInterface* instance = lockInstance()) {
        callLocked(instance->m_errorCallbacks, code);
        instance->m_mutex.Unlock();
    }
}

// Unlike the static variants, this relies on the caller to keep the instance alive.
void VaskImsInterface::notifyStarted()
{
    VaskMutexGuard lock(m_mutex);
    callLocked(m_startCallbacks, 0);
}

void VaskImsInterface::notifyStopped()
{
    VaskMutexGuard lock(m_mutex);
    callLocked(m_stopCallbacks, 0);
}

void VaskImsInterface::notifyError(int code)
{
    VaskMutexGuard lock(m_mutex);
    callLocked(m_errorCallbacks, code);
}

// The caller holds the mutex. The code reaches error callbacks only, and an entry with neither
// function is passed over.
void VaskImsInterface::callLocked(CallbackList& list, int code)
{
    for (int i = 0; i < list.size(); ++i) {
        imsCallbackEntry* entry = list.get(i);
        if (entry->m_notify != nullptr) {
            entry->m_notify(entry->m_userData);
        } else if (entry->m_error != nullptr) {
            entry->m_error(entry->m_userData, code);
        }
    }
}

// Takes over the payload whatever the result. A missing dispatcher is also reported as
// VASK_ERR_NO_MEMORY. Requests carry priority 128, so a waiting outcome event with priority 0 is
// dispatched before them.
int VaskImsInterface::queue(uint32_t id, VaskFsmEventPayload* payload)
{
    VaskFsmEventDispatcher* dispatcher = m_dispatcher.load();
    if (dispatcher == nullptr) {
        delete payload;
        return VASK_ERR_NO_MEMORY;
    }
    VaskFsmEvent* event = new (std::nothrow) VaskFsmEvent(id, payload, VASK_IMS_PRIORITY_REQUEST);
    if (event == nullptr) {
        delete payload;
        return VASK_ERR_NO_MEMORY;
    }
    // After a success the event must not be touched: the dispatch thread may already have deleted
    // it.
    int rc = dispatcher->Enqueue(*event);
    if (rc != VASK_OK) {
        delete event; // and its payload
    }
    return rc;
}

// A result of 0 means the request is queued, not that the server has started.
int VaskImsInterface::Start()
{
    return queue(EV_START, nullptr);
}

int VaskImsInterface::Stop()
{
    return queue(EV_STOP, nullptr);
}

int VaskImsInterface::SetFriendlyName(const char* name)
{
    if (m_dispatcher.load() == nullptr) {
        return VASK_ERR_NO_MEMORY;
    }
    vaskImsEvFriendlyName* payload = new (std::nothrow) vaskImsEvFriendlyName(name);
    if (payload == nullptr) {
        return VASK_ERR_NO_MEMORY;
    }
    return queue(EV_SET_FN, payload);
}

// Goes straight to the listener on the caller's thread, not through this class's queue function.
int VaskImsInterface::SetNwIf(const char* names)
{
    return m_listener != nullptr ? m_listener->Init(names) : VASK_ERR_NO_MEMORY;
}

void VaskImsInterface::SetEventDispatcher(VaskFsmEventDispatcher* dispatcher)
{
    // Null is ignored, so a dispatcher once set stays. A placeholder given one here can no longer
    // be replaced by a constructor.
    if (dispatcher != nullptr) {
        m_dispatcher.store(dispatcher);
    }
}

int VaskImsInterface::add(CallbackList& list, NotifyCallback notify, ErrorCallback error, void* userData)
{
    VaskMutexGuard lock(m_mutex);
    for (int i = 0; i < list.size(); ++i) {
        // The user data is not compared: adding fn with a and then fn with b fails the second time
        // and keeps a.
        if (list.get(i)->m_notify == notify && list.get(i)->m_error == error) {
            return VASK_ERR_FAILURE;
        }
    }
    imsCallbackEntry* entry = new (std::nothrow) imsCallbackEntry{notify, error, userData};
    if (entry == nullptr) {
        return VASK_ERR_NO_MEMORY;
    }
    if (!list.add(entry)) {
        delete entry;
        return VASK_ERR_NO_MEMORY;
    }
    return VASK_OK;
}

int VaskImsInterface::remove(CallbackList& list, NotifyCallback notify, ErrorCallback error)
{
    VaskMutexGuard lock(m_mutex);
    for (int i = 0; i < list.size(); ++i) {
        imsCallbackEntry* entry = list.get(i);
        if (entry->m_notify == notify && entry->m_error == error) {
            // If the removal fails, the entry must survive, since the list still points to it.
            if (!list.removeAt(i)) {
                return VASK_ERR_NO_MEMORY;
            }
            delete entry;
            return VASK_OK;
        }
    }
    return VASK_ERR_FAILURE;
}

int VaskImsInterface::AddStartCallback(NotifyCallback fn, void* userData)
{
    return add(m_startCallbacks, fn, nullptr, userData);
}

int VaskImsInterface::AddStopCallback(NotifyCallback fn, void* userData)
{
    return add(m_stopCallbacks, fn, nullptr, userData);
}

int VaskImsInterface::AddErrorCallback(ErrorCallback fn, void* userData)
{
    return add(m_errorCallbacks, nullptr, fn, userData);
}

int VaskImsInterface::RemoveStartCallback(NotifyCallback fn)
{
    return remove(m_startCallbacks, fn, nullptr);
}

int VaskImsInterface::RemoveStopCallback(NotifyCallback fn)
{
    return remove(m_stopCallbacks, fn, nullptr);
}

int VaskImsInterface::RemoveErrorCallback(ErrorCallback fn)
{
    return remove(m_errorCallbacks, nullptr, fn);
}

void VaskImsInterface::clear(CallbackList& list)
{
    for (int i = 0; i < list.size(); ++i) {
        delete list.get(i);
    }
    list.clear();
}

void VaskImsInterface::moveAll(CallbackList& from, CallbackList& to)
{
    for (int i = 0; i < from.size(); ++i) {
        imsCallbackEntry* entry = from.get(i);
        bool duplicate = false;
        for (int k = 0; k < to.size(); ++k) {
            // An entry already in the new list wins: moving f and g into a list holding f deletes
            // the old f and moves only g.
            duplicate =
                duplicate || (to.get(k)->m_notify == entry->m_notify && to.get(k)->m_error == entry->m_error);
        }
        if (duplicate || !to.add(entry)) {
            delete entry;
        }
    }
    // The entries now belong to the other list or are deleted; emptying this one keeps the old
    // destructor from deleting them again.
    from.clear();
}
