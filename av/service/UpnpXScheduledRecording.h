// The hosted X_ScheduledRecording service, as a base class: its type, URLs, state
// variable and the three handlers, with default Do operations. The media-server core
// derives its scheduled-recording service from it.
#ifndef UPNP_X_SCHEDULED_RECORDING_H
#define UPNP_X_SCHEDULED_RECORDING_H

#include <cstdint>

#include "UpnpCsvString.h"
#include "UpnpMmFilter.h"
#include "UpnpXSrsResult.h"
#include "upnpAvHostedService.h"

// Joins the hosted-service base to a set of virtual operations for scheduled recordings. A request
// goes from the free callbacks through the registry to a handler, which calls the matching
// operation on the service, so a derived class changes the answers by overriding that operation.
// Construction can fail without an exception, so the creator checks the result before using the
// service.
class UpnpXScheduledRecording : public upnpAvHostedService
{
  public:
    static const char* const m_SERVICE_TYPE;
    static const char* const m_CONTROL_URL;
    static const char* const m_EVENT_SUB_URL;
    // The single row has index 0 in the state variable table; the count below must grow with it.
    static const upnpAvStateVarInit m_aStateVarInitValues[];
    static const int m_nStateVarInitValues;

    // The callbacks are supplied by the creator; the two functions declared after the class
    // dispatch over the registry that this constructor registers with.
    UpnpXScheduledRecording(const char* controlUrl, const char* eventUrl,
                            UpnpServiceActionCallback actionCallback,
                            UpnpServiceSubscriptionCallback subscriptionCallback);
    ~UpnpXScheduledRecording() override;

    // Out-values are new objects of the caller (texts new[]). Only the first three are
    // reached through a handler.
    virtual int DoX_CreateRecordSchedule(const UpnpXSrsResult* elements, char** recordScheduleId,
                                         UpnpXSrsResult** result, uint32_t* updateId);
    // The default sets result even when it returns an error code.
    virtual int DoX_GetConflictList(const UpnpXSrsResult* elements, UpnpXSrsResult** result);
    virtual int DoX_DeleteRecordSchedule(const char* recordScheduleId);
    virtual int DoX_GetRecordScheduleList(const char* id, const UpnpMmFilter* filter, uint32_t startingIndex,
                                          uint32_t requestedCount, const UpnpCsvString* sortCriteria,
                                          UpnpXSrsResult** result, uint32_t* numberReturned,
                                          uint32_t* totalMatches, uint32_t* updateId);
    // The default refuses without touching result.
    virtual int DoX_UpdateRecordSchedule(const UpnpXSrsResult* elements, UpnpXSrsResult** result);
    // The default writes none of the out-values, so they are meaningful only after an override
    // succeeds.
    virtual int DoX_GetTitleList(const char* id, const UpnpMmFilter* filter, uint32_t startingIndex,
                                 uint32_t requestedCount, const UpnpCsvString* sortCriteria,
                                 UpnpXSrsResult** result, uint32_t* numberReturned, uint32_t* totalMatches,
                                 uint32_t* updateId);
    virtual int DoX_DeleteTitle(const char* id);
    virtual int DoX_UpdateTitle(const UpnpXSrsResult* elements, UpnpXSrsResult** result);

    int GetConstructionResult() const { return m_constructionResult; }

  private:
    // Starts as UPNP_AV_OK and is then replaced by what setUp returned.
    int m_constructionResult;
};

int UpnpXSrsHandleActionRequest(const char* controlUrl, const char* actionName, int argc, Arguments* args);
void UpnpXSrsHandleSubscriptionRequest(const char* eventUrl, const char* sid);

#endif
