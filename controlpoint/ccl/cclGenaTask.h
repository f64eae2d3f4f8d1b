// A subscribe or renewal step of one application subscription, run by the GENA executor or
// the control point's timer. It names its subscription by the manager's id, never by
// pointer, so a task that runs after the subscription was removed does nothing.
#ifndef CCL_GENA_TASK_H
#define CCL_GENA_TASK_H

#include <stdint.h>

#include "VaskThreadRunnable.h"

class CclGenaSubscriptionManager;

class cclGenaTask : public VaskThreadRunnable
{
  public:
    cclGenaTask(CclGenaSubscriptionManager* manager, uint64_t id, bool renewal)
        : m_manager(manager), m_id(id), m_renewal(renewal)
    {
    }
    ~cclGenaTask() override {}

    int Run() override;
    void Stop() override {}

    uint64_t GetId() const { return m_id; }
    bool IsRenewal() const { return m_renewal; }

  private:
    CclGenaSubscriptionManager* m_manager; // not owned
    uint64_t m_id;
    bool m_renewal;
};

#endif
