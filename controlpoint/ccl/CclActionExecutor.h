// Runs one action of a remote service on a thread of its own and reports the result to a
// listener, for applications that must not block on a SOAP exchange. One action per object.
#ifndef CCL_ACTION_EXECUTOR_H
#define CCL_ACTION_EXECUTOR_H

#include <memory>

#include "CclActionListener.h"
#include "VaskMutex.h"
#include "VaskThread.h"
#include "VaskThreadFactory.h"
#include "VaskThreadRunnable.h"

class UpnpCpGenericAction;

// The action and the listener are the caller's and must outlive the executor (the
// destructor cancels the action and joins the thread).
class CclActionExecutor : public VaskThreadRunnable
{
  public:
    explicit CclActionExecutor(VaskThreadFactory& factory);
    ~CclActionExecutor() override;

    // 0; 2004 when an action was executed before (also once it finished); 2000 when no
    // thread could be made or started.
    int Execute(UpnpCpGenericAction& action, CclActionListener& listener);
    // Aborts the action in flight: 0; 2004 when no action is stored.
    int Cancel();

    int Run() override;
    void Stop() override { Cancel(); }

  private:
    CclActionExecutor(const CclActionExecutor&) = delete;
    CclActionExecutor& operator=(const CclActionExecutor&) = delete;

    VaskMutex m_mutex; // guards the fields below
    VaskThreadFactory& m_factory;
    std::unique_ptr<VaskThread> m_thread;
    UpnpCpGenericAction* m_action; // not owned
    CclActionListener* m_listener; // not owned
};

#endif
