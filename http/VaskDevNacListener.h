// Told about every change of the device access control's table.
#ifndef VASK_DEV_NAC_LISTENER_H
#define VASK_DEV_NAC_LISTENER_H

class VaskDevNacEvent;

// Both calls run on the thread that changed the table, with the table mutex and the
// listener mutex held: a listener must not call the table or register or remove
// listeners (neither mutex is recursive). It may walk the table through the event.
class VaskDevNacListener
{
  public:
    virtual ~VaskDevNacListener() {}
    virtual void EntryChanged(VaskDevNacEvent& event) = 0;
    virtual void ModeChanged(bool autoMode) = 0;
};

#endif
