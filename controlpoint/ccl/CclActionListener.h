// Receiver of the result of an action run by a CclActionExecutor; called on the executor's
// own thread once the action ended.
#ifndef CCL_ACTION_LISTENER_H
#define CCL_ACTION_LISTENER_H

class UpnpCpGenericAction;

class CclActionListener
{
  public:
    virtual ~CclActionListener() {}
    virtual void ActionExecuted(int result, UpnpCpGenericAction& action) = 0;
};

#endif
