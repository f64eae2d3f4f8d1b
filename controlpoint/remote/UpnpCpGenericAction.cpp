// UpnpCpGenericAction: creation, execution and cancellation of one typed action call.
#include "UpnpCpGenericAction.h"

#include "UpnpCpAction.h"
#include "UpnpCpService.h"
#include "UpnpSimulSoapClient.h"
#include "UpnpStatus.h"
#include "VaskStatus.h"

// Runs one typed call from creation to stored results, with m_state and m_error deciding the
// outcome when Execute and Cancel meet on different threads. The constructor asks the service for
// the action and becomes ready only if it gets one. Execute checks the state, sends without the
// mutex, then locks again and looks whether Cancel came first before storing the out-arguments.
// Cancel likewise checks, asks the SOAP client by id, and checks again.
UpnpCpGenericAction::UpnpCpGenericAction(const char* actionName, UpnpCpService* service)
    : m_state(STATE_NOT_CREATED), m_error(UPNP_ERR_NOT_INITIALISED), m_action(nullptr), m_soapClient(nullptr),
      m_soapId(0), m_errorDescription(nullptr), m_challenge(nullptr)
{
    if (service == nullptr) {
        return;
    }
    m_soapClient = service->GetSoapClient();
    m_soapId = service->GetSoapID();
    UpnpCpActionParam param{m_soapId, &m_errorDescription, &m_challenge};
    int error = m_error;
    m_action = service->CreateAction(actionName, param, &error);
    m_error = error;
    if (m_action != nullptr) {
        m_state = STATE_READY;
    }
}

UpnpCpGenericAction::~UpnpCpGenericAction()
{
    // The action goes first, since the addresses of both texts were handed over at its creation.
    delete m_action;
    delete[] m_errorDescription;
    delete[] m_challenge;
}

int UpnpCpGenericAction::SetResponseHeaderFilter(VaskNameFilter* filter)
{
    return m_action != nullptr ? m_action->SetResponseHeaderFilter(filter) : UPNP_ERR_NOT_INITIALISED;
}

const char* UpnpCpGenericAction::GetResponseHeader(const char* name)
{
    return name != nullptr && m_action != nullptr ? m_action->GetResponseHeader(name) : nullptr;
}

int UpnpCpGenericAction::Execute()
{
    {
        VaskMutexGuard guard(m_mutex);
        if (m_error != 0) {
            return m_error;
        }
        if (m_state == STATE_NOT_CREATED) {
            return 0;
        }
        if (m_state == STATE_CANCELLED) {
            return VASK_ERR_CANCELLED;
        }
        if (m_state == STATE_FINISHED) {
            return VASK_ERR_FAILURE;
        }
    }
    int result = m_action->Send();
    VaskMutexGuard guard(m_mutex);
    // A Cancel that succeeded during Send has already set state and error, so the result is
    // dropped even if the call went through.
    if (m_state == STATE_CANCELLED) {
        return VASK_ERR_CANCELLED;
    }
    if (result == VASK_ERR_CANCELLED) {
        m_state = STATE_CANCELLED;
    } else {
        // The state is finished even if storeOutArgs then fails; its error is kept in m_error.
        m_state = STATE_FINISHED;
        if (result == 0) {
            result = storeOutArgs();
        }
    }
    m_error = result;
    return result;
}

int UpnpCpGenericAction::Cancel()
{
    {
        VaskMutexGuard guard(m_mutex);
        if (m_state == STATE_NOT_CREATED) {
            return m_error;
        }
        if (m_state == STATE_CANCELLED) {
            return VASK_ERR_CANCELLED;
        }
        if (m_state == STATE_FINISHED) {
            return VASK_ERR_FAILURE;
        }
    }
    if (m_soapClient == nullptr) {
        return VASK_ERR_STATE;
    }
    int answer = m_soapClient->Cancel(m_soapId);
    VaskMutexGuard guard(m_mutex);
    // The call may have ended between the two locks; a finished call stays finished.
    if (m_state == STATE_FINISHED) {
        return VASK_ERR_FAILURE;
    }
    // VASK_ERR_INVALID counts as cancelled too: the error set here makes a later Execute return
    // without sending.
    if (answer == 0 || answer == VASK_ERR_INVALID) {
        m_state = STATE_CANCELLED;
        m_error = VASK_ERR_CANCELLED;
        return 0;
    }
    return answer;
}

int UpnpCpGenericAction::CheckInArgs(UpnpCpService*) const
{
    VaskMutexGuard guard(m_mutex);
    return m_state == STATE_NOT_CREATED ? m_error : 0;
}

int UpnpCpGenericAction::CheckOutArgs(UpnpCpService*) const
{
    VaskMutexGuard guard(m_mutex);
    return 0;
}
