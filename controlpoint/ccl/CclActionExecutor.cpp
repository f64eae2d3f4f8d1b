// One action on its own thread, cancellable from any other.
#include "CclActionExecutor.h"

#include "UpnpCpGenericAction.h"
#include "VaskStatus.h"

// Starts a thread for the caller's action in Execute; Run then calls the action on that thread and
// passes the result to the listener. m_mutex covers the hand-over of the two pointers, while the
// action itself runs unlocked. Once started, m_thread stays set until destruction, so a second
// Execute is refused even after the first action ended.
CclActionExecutor::CclActionExecutor(VaskThreadFactory& factory)
    : m_factory(factory), m_action(nullptr), m_listener(nullptr)
{
}

CclActionExecutor::~CclActionExecutor()
{
    bool joined = false;
    {
        VaskMutexGuard guard(m_mutex);
        joined = m_thread != nullptr;
    }
    // The lock is released first: Cancel takes m_mutex itself, and Run needs it to fetch its
    // pointers, so a Join under the lock could hang.
    if (joined) {
        Cancel();
        m_thread->Join();
        m_thread.reset();
    }
}

int CclActionExecutor::Execute(UpnpCpGenericAction& action, CclActionListener& listener)
{
    VaskMutexGuard guard(m_mutex);
    if (m_thread) {
        return VASK_ERR_STATE;
    }
    m_thread.reset(m_factory.CreateThread(this));
    if (!m_thread) {
        return VASK_ERR_FAILURE;
    }
    m_action = &action;
    m_listener = &listener;
    if (m_thread->Start() != VASK_OK) {
        m_thread.reset();
        m_action = nullptr;
        m_listener = nullptr;
        return VASK_ERR_FAILURE;
    }
    return VASK_OK;
}

int CclActionExecutor::Run()
{
    UpnpCpGenericAction* action = nullptr;
    CclActionListener* listener = nullptr;
    {
        VaskMutexGuard guard(m_mutex);
        action = m_action;
        listener = m_listener;
    }
    if (action == nullptr) {
        return VASK_ERR_STATE;
    }
    // Without the mutex, so that Cancel from another thread reaches the call in flight.
    int result = action->Execute();
    if (listener != nullptr) {
        listener->ActionExecuted(result, *action);
    }
    return result;
}

int CclActionExecutor::Cancel()
{
    VaskMutexGuard guard(m_mutex);
    if (m_action == nullptr) {
        return VASK_ERR_STATE;
    }
    m_action->Cancel();
    return VASK_OK;
}
