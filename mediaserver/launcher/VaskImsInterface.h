// The media server's control singleton: the application starts, stops and names the server
// and chooses its interfaces through it, and registers the start, stop and error callbacks
// that the launcher's notifications call on the dispatch thread.
#ifndef VASK_IMS_INTERFACE_H
#define VASK_IMS_INTERFACE_H

#include <atomic>

#include "VaskArrayListT.h"
#include "VaskFsmEventDispatcher.h"
#include "VaskImsNwIfListener.h"
#include "VaskMutex.h"

class VaskImsInterface
{
  public:
    typedef void (*NotifyCallback)(void* userData);
    typedef void (*ErrorCallback)(void* userData, int code);

    class imsCallbackEntry
    {
      public:
        NotifyCallback m_notify; // start and stop lists
        ErrorCallback m_error;   // error list
        void* m_userData;
    };

    // Neither is owned. Becomes the singleton when there is none; with a dispatcher it also
    // replaces a singleton that has none (made by GetInstance), takes over its callbacks and
    // deletes it.
    VaskImsInterface(VaskFsmEventDispatcher* dispatcher, VaskImsNwIfListener* listener);
    // Gives up the singleton place only when it holds it; deletes every callback entry.
    virtual ~VaskImsInterface();

    // The singleton; without one, a new instance without dispatcher and listener (it only holds
    // callbacks) becomes it. Null only when memory runs out.
    static VaskImsInterface* GetInstance();
    // The singleton, or null; never creates one.
    static VaskImsInterface* GetExistingInstance();
    // The notifications of the singleton for the launcher; nothing happens without one. The
    // singleton stays alive until its callbacks returned.
    static void NotifyInstanceStarted();
    static void NotifyInstanceStopped();
    static void NotifyInstanceError(int code);

    // Queue EV_START, EV_STOP or EV_SET_FN (with a copy of the name) at the request priority:
    // 0; VASK_ERR_NO_MEMORY without dispatcher or memory; else the dispatcher's code
    // (VASK_ERR_FAILURE once it stops). A refused event is deleted.
    int Start();
    int Stop();
    int SetFriendlyName(const char* name);
    // Runs the listener's Init on the calling thread and returns its code; VASK_ERR_NO_MEMORY
    // without listener.
    int SetNwIf(const char* names);
    // Replaces the dispatcher unless the argument is null.
    void SetEventDispatcher(VaskFsmEventDispatcher* dispatcher);

    // VASK_ERR_FAILURE when that function is registered in the list already; 0, or
    // VASK_ERR_NO_MEMORY.
    int AddStartCallback(NotifyCallback fn, void* userData);
    int AddStopCallback(NotifyCallback fn, void* userData);
    int AddErrorCallback(ErrorCallback fn, void* userData);
    // VASK_ERR_FAILURE when the function is not registered; 0, or VASK_ERR_NO_MEMORY.
    int RemoveStartCallback(NotifyCallback fn);
    int RemoveStopCallback(NotifyCallback fn);
    int RemoveErrorCallback(ErrorCallback fn);

    // Call every entry of the list in registration order, with the mutex held: a callback
    // that adds or removes callbacks here blocks.
    void notifyStarted();
    void notifyStopped();
    void notifyError(int code);

    VaskImsInterface(const VaskImsInterface&) = delete;
    VaskImsInterface& operator=(const VaskImsInterface&) = delete;

  private:
    typedef VaskArrayListT<imsCallbackEntry*> CallbackList;

    // takePlace false: the caller (GetInstance, under the singleton lock) installs it.
    VaskImsInterface(VaskFsmEventDispatcher* dispatcher, VaskImsNwIfListener* listener, bool takePlace);
    // Calls every entry with the instance's mutex held.
    static void callLocked(CallbackList& list, int code);

    int queue(uint32_t id, VaskFsmEventPayload* payload);
    int add(CallbackList& list, NotifyCallback notify, ErrorCallback error, void* userData);
    int remove(CallbackList& list, NotifyCallback notify, ErrorCallback error);
    static void clear(CallbackList& list);
    static void moveAll(CallbackList& from, CallbackList& to);
    // Locks the singleton's mutex and returns it (or null); the caller unlocks.
    static VaskImsInterface* lockInstance();

    VaskMutex m_mutex; // guards the three lists; held while callbacks run
    std::atomic<VaskFsmEventDispatcher*> m_dispatcher;
    VaskImsNwIfListener* m_listener;
    CallbackList m_startCallbacks;
    CallbackList m_stopCallbacks;
    CallbackList m_errorCallbacks;

    // Guarded by the process-wide singleton lock, taken before any instance's mutex.
    static VaskImsInterface* m_pInstance;
};

#endif
