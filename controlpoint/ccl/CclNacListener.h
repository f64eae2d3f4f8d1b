// Told about every change of the control point's access-control table.
#ifndef CCL_NAC_LISTENER_H
#define CCL_NAC_LISTENER_H

class CclNacEvent;

// Both calls run on the thread that changed the table, with the table mutex and the
// listener mutex held: a listener must not call the table's locking operations nor register
// or remove listeners (neither mutex is recursive). It may walk the table through the event.
// Whatever the listener locks comes after these two mutexes in the lock order.
class CclNacListener
{
  public:
    virtual ~CclNacListener() {}
    virtual void EntryChanged(CclNacEvent& event) = 0;
    virtual void ModeChanged(bool autoMode) = 0;
};

#endif
