// The action handlers of the hosted X_ScheduledRecording service.
#ifndef UPNP_XSRS_ACTIONS_H
#define UPNP_XSRS_ACTIONS_H

#include <cstdint>

#include "UpnpXSrsResult.h"
#include "upnpAvDevAction.h"

// Declares the handlers for creating and deleting record schedules and for listing conflicts.
// DoAction parses the request, calls the service and, where the action has out-arguments, builds
// them through generateResponse. Subclasses can replace the virtual hooks and keep the locking and
// ownership handling of DoAction.
class UpnpXScheduledRecording;

class upnpXSrsCreateRecordSchedule : public upnpAvDevAction
{
  public:
    static const char* const m_ACTION_NAME;
    explicit upnpXSrsCreateRecordSchedule(UpnpXScheduledRecording* service);
    int DoAction(int argc, Arguments* in, int* outCount, Arguments*** out) override;

  protected:
    // 402 for a document that cannot be made or read.
    virtual int parseRequest(int argc, Arguments* in, UpnpXSrsResult** elements);
    // Both pointers are borrowed and must not be null, or the result is a failure status.
    virtual int generateResponse(int* outCount, Arguments*** out, const char* recordScheduleId,
                                 UpnpXSrsResult* result, uint32_t updateId);
};

class upnpXSrsGetConflictList : public upnpAvDevAction
{
  public:
    static const char* const m_ACTION_NAME;
    explicit upnpXSrsGetConflictList(UpnpXScheduledRecording* service);
    int DoAction(int argc, Arguments* in, int* outCount, Arguments*** out) override;

  protected:
    // Can leave a document in *elements even when it returns 402; the caller owns it either way.
    virtual int parseRequest(int argc, Arguments* in, UpnpXSrsResult** elements);
    virtual int generateResponse(int* outCount, Arguments*** out, UpnpXSrsResult* result);
};

class upnpXSrsDeleteRecordSchedule : public upnpAvDevAction
{
  public:
    static const char* const m_ACTION_NAME;
    explicit upnpXSrsDeleteRecordSchedule(UpnpXScheduledRecording* service);
    int DoAction(int argc, Arguments* in, int* outCount, Arguments*** out) override;

  protected:
    // The ID points into in, so it is valid only as long as the request's arguments.
    virtual int parseRequest(int argc, Arguments* in, const char** recordScheduleId);
};

#endif
