// The hosted X_ScheduledRecording service: construction, the registry callbacks and the
// defaults.
#include "UpnpXScheduledRecording.h"

#include <new>

#include "UpnpAvStatus.h"
#include "UpnpDevAction.h"
#include "upnpAvDevArgs.h"
#include "upnpXSrsActions.h"

namespace
{

// Hosts the scheduled-recording service with default operations for a derived class to replace.
// The constructor registers the service in this file's registry and gives setUp one state variable
// and three handlers; it marks the service ready only if that succeeds. Action and subscription
// requests come in through the free functions at the end and are dispatched by URL over the same
// registry. The defaults range from an empty success to a plain refusal, and some refusals leave
// their out-values unwritten.
upnpAvServiceRegistry& registry()
{
    // Separate from the ContentDirectory's registry: both functions have internal linkage, so the
    // equal names do not clash.
    static upnpAvServiceRegistry xsrs;
    return xsrs;
}

// An empty document and zero counters; without memory the given code.
int emptyList(UpnpXSrsResult** result, uint32_t* numberReturned, uint32_t* totalMatches, uint32_t* updateId,
              int status, int noMemory)
{
    *numberReturned = 0;
    *totalMatches = 0;
    *updateId = 0;
    *result = new (std::nothrow) UpnpXSrsResult(0);
    // The caller chooses the failure code because the list operation reports
    // UPNP_ERR_DEV_OUT_OF_MEMORY, while the other defaults here use UPNP_AV_ERR_NO_MEMORY.
    return *result != nullptr ? status : noMemory;
}

} // namespace

const char* const UpnpXScheduledRecording::m_SERVICE_TYPE =
    "urn:schemas-xsrs-org:service:X_ScheduledRecording:1";
const char* const UpnpXScheduledRecording::m_CONTROL_URL = "/xsrs/control/XScheduledRecording";
const char* const UpnpXScheduledRecording::m_EVENT_SUB_URL = "/xsrs/event/XScheduledRecording";
const upnpAvStateVarInit UpnpXScheduledRecording::m_aStateVarInitValues[] = {
    {"StateUpdateID", "0", 1, 0, "", 0},
};
// Keep equal to the rows above; setUp cannot derive it from the pointer.
const int UpnpXScheduledRecording::m_nStateVarInitValues = 1;

UpnpXScheduledRecording::UpnpXScheduledRecording(const char* controlUrl, const char* eventUrl,
                                                 UpnpServiceActionCallback actionCallback,
                                                 UpnpServiceSubscriptionCallback subscriptionCallback)
    : upnpAvHostedService(registry(), m_SERVICE_TYPE, controlUrl, eventUrl, actionCallback,
                          subscriptionCallback),
      m_constructionResult(UPNP_AV_OK)
{
    // A handler that could not be allocated is a null entry here, not an exception.
    UpnpDevAction* handlers[] = {
        new (std::nothrow) upnpXSrsCreateRecordSchedule(this),
        new (std::nothrow) upnpXSrsGetConflictList(this),
        new (std::nothrow) upnpXSrsDeleteRecordSchedule(this),
    };
    m_constructionResult =
        setUp(m_aStateVarInitValues, m_nStateVarInitValues, handlers, sizeof handlers / sizeof handlers[0]);
    // After a failed setUp the object still exists, so its creator has to check
    // GetConstructionResult.
    if (m_constructionResult == UPNP_AV_OK) {
        markReady();
    }
}

UpnpXScheduledRecording::~UpnpXScheduledRecording()
{
    tearDown();
}

int UpnpXScheduledRecording::DoX_CreateRecordSchedule(const UpnpXSrsResult*, char** recordScheduleId,
                                                      UpnpXSrsResult** result, uint32_t* updateId)
{
    *updateId = 0;
    *recordScheduleId = upnpAvDev::CopyText("");
    *result = new (std::nothrow) UpnpXSrsResult(0);
    // Reports success with an empty id and an empty document, unlike the ContentDirectory's
    // DoCreateObject, which refuses with the same kind of out-values.
    return *recordScheduleId != nullptr && *result != nullptr ? UPNP_AV_OK : UPNP_AV_ERR_NO_MEMORY;
}

int UpnpXScheduledRecording::DoX_GetConflictList(const UpnpXSrsResult*, UpnpXSrsResult** result)
{
    *result = new (std::nothrow) UpnpXSrsResult(0);
    // The empty document is handed over even with the refusal, so the caller deletes it in both
    // cases.
    return *result != nullptr ? static_cast<int>(UPNP_AV_DEV_ERR_NO_ACTION)
                              : static_cast<int>(UPNP_AV_ERR_NO_MEMORY);
}

int UpnpXScheduledRecording::DoX_DeleteRecordSchedule(const char*)
{
    return UPNP_AV_DEV_ERR_ACTION_FAILED;
}

int UpnpXScheduledRecording::DoX_GetRecordScheduleList(const char*, const UpnpMmFilter*, uint32_t, uint32_t,
                                                       const UpnpCsvString*, UpnpXSrsResult** result,
                                                       uint32_t* numberReturned, uint32_t* totalMatches,
                                                       uint32_t* updateId)
{
    // A list with no entries counts as success: all three counters are 0 and the document is
    // empty.
    return emptyList(result, numberReturned, totalMatches, updateId, UPNP_AV_OK, UPNP_ERR_DEV_OUT_OF_MEMORY);
}

int UpnpXScheduledRecording::DoX_UpdateRecordSchedule(const UpnpXSrsResult*, UpnpXSrsResult**)
{
    // The result pointer is left unwritten, so a caller that deletes it afterwards must set it to
    // null first.
    return UPNP_AV_DEV_ERR_NO_ACTION;
}

int UpnpXScheduledRecording::DoX_GetTitleList(const char*, const UpnpMmFilter*, uint32_t, uint32_t,
                                              const UpnpCsvString*, UpnpXSrsResult**, uint32_t*, uint32_t*,
                                              uint32_t*)
{
    // Unlike the schedule list above, this writes neither the document nor the counters.
    return UPNP_AV_DEV_ERR_NO_ACTION;
}

int UpnpXScheduledRecording::DoX_DeleteTitle(const char*)
{
    return UPNP_AV_DEV_ERR_NO_ACTION;
}

int UpnpXScheduledRecording::DoX_UpdateTitle(const UpnpXSrsResult*, UpnpXSrsResult**)
{
    return UPNP_AV_DEV_ERR_NO_ACTION;
}

int UpnpXSrsHandleActionRequest(const char* controlUrl, const char* actionName, int argc, Arguments* args)
{
    // Works only for services constructed with this same registry, which the constructor above
    // passes to the base.
    return upnpAvDispatchAction(registry(), controlUrl, actionName, argc, args);
}

void UpnpXSrsHandleSubscriptionRequest(const char* eventUrl, const char* sid)
{
    upnpAvDispatchSubscription(registry(), eventUrl, sid);
}
