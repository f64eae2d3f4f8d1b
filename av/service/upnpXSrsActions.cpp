// X_ScheduledRecording action handlers over the service's Do operations. The x_srs Result
// goes out unescaped and unfiltered; the service escapes it once.
#include "upnpXSrsActions.h"

#include <memory>
#include <new>

#include "UpnpAvStatus.h"
#include "UpnpXScheduledRecording.h"
#include "VaskLock.h"
#include "upnpAvDevArgs.h"

using namespace upnpAvDev;

namespace
{

// Runs the recording actions: the two that take an Elements document parse it into an object, pass
// it to the service and write the returned document into the out-list, while deletion passes on
// just an ID and answers with a status. Each DoAction holds m_lock throughout and empties the
// out-list first, so any early error leaves no arguments behind. Parsed input and service results
// are raw pointers that DoAction wraps in owners before it looks at the status. The cast in this
// helper holds because the handler constructors accept only a UpnpXScheduledRecording.
UpnpXScheduledRecording* xsrs(UpnpService* service)
{
    return static_cast<UpnpXScheduledRecording*>(service);
}

void noOut(int* outCount, Arguments*** out)
{
    *outCount = 0;
    *out = nullptr;
}

// "Elements" read into a new document; 402 when it cannot be made or read.
int parseElements(int argc, Arguments* in, UpnpXSrsResult** elements)
{
    static const char* const names[] = {"Elements"};
    const char* value = nullptr;
    *elements = nullptr;
    // *elements was set to null just before, so a failed lookup leaves the caller with a pointer
    // it can delete harmlessly.
    int rc = FindArguments(argc, in, names, 1, &value);
    if (rc != UPNP_AV_OK) {
        return rc;
    }
    *elements = new (std::nothrow) UpnpXSrsResult(value);
    // Null is tested first because the nothrow new may return it. A document that was made but did
    // not parse stays in *elements, and the caller must free it despite the 402.
    if (*elements == nullptr || (*elements)->Status() != UPNP_AV_OK) {
        return UPNP_AV_DEV_ERR_BAD_ARGS;
    }
    return UPNP_AV_OK;
}

} // namespace

// The X_ prefix belongs to the action name, although the class names leave it out.
const char* const upnpXSrsCreateRecordSchedule::m_ACTION_NAME = "X_CreateRecordSchedule";
const char* const upnpXSrsGetConflictList::m_ACTION_NAME = "X_GetConflictList";
const char* const upnpXSrsDeleteRecordSchedule::m_ACTION_NAME = "X_DeleteRecordSchedule";

upnpXSrsCreateRecordSchedule::upnpXSrsCreateRecordSchedule(UpnpXScheduledRecording* service)
    : upnpAvDevAction(service, m_ACTION_NAME)
{
}

int upnpXSrsCreateRecordSchedule::parseRequest(int argc, Arguments* in, UpnpXSrsResult** elements)
{
    return parseElements(argc, in, elements);
}

int upnpXSrsCreateRecordSchedule::DoAction(int argc, Arguments* in, int* outCount, Arguments*** out)
{
    VaskLock guard(&m_lock);
    noOut(outCount, out);
    UpnpXSrsResult* elements = nullptr;
    int rc = parseRequest(argc, in, &elements);
    // Must come before the status check: parseRequest can return 402 together with a document,
    // which would leak on the early return.
    std::unique_ptr<UpnpXSrsResult> elementsOwner(elements);
    if (rc != UPNP_AV_OK) {
        return rc;
    }
    char* recordScheduleId = nullptr;
    UpnpXSrsResult* result = nullptr;
    uint32_t updateId = 0;
    // elements is freed when this function returns, so the service can use it only during the
    // call.
    rc = xsrs(m_service)->DoX_CreateRecordSchedule(elements, &recordScheduleId, &result, &updateId);
    // Frees with delete[], so the service has to allocate the ID with new[]. Both owners are set
    // up before rc is tested, which covers results made by a failed call.
    std::unique_ptr<char[]> idOwner(recordScheduleId);
    std::unique_ptr<UpnpXSrsResult> resultOwner(result);
    // The return value is computed before the owners are destroyed, so generateResponse still sees
    // live results.
    return rc == UPNP_AV_OK ? generateResponse(outCount, out, recordScheduleId, result, updateId) : rc;
}

int upnpXSrsCreateRecordSchedule::generateResponse(int* outCount, Arguments*** out,
                                                   const char* recordScheduleId, UpnpXSrsResult* result,
                                                   uint32_t updateId)
{
    // Success from the service without an ID or a document becomes a failure here, before a list
    // is allocated.
    if (recordScheduleId == nullptr || result == nullptr) {
        return UPNP_AV_ERR_FAILED;
    }
    int rc = NewOutList(3, outCount, out);
    if (rc == UPNP_AV_OK) {
        rc = SetText(*out, 0, "RecordScheduleID", recordScheduleId);
    }
    if (rc == UPNP_AV_OK) {
        // The null last argument means no filter is applied to the document.
        rc = SetDocument(*out, 1, "Result", result, nullptr);
    }
    if (rc == UPNP_AV_OK) {
        rc = SetU32(*out, 2, "UpdateID", updateId);
    }
    return rc;
}

upnpXSrsGetConflictList::upnpXSrsGetConflictList(UpnpXScheduledRecording* service)
    : upnpAvDevAction(service, m_ACTION_NAME)
{
}

int upnpXSrsGetConflictList::parseRequest(int argc, Arguments* in, UpnpXSrsResult** elements)
{
    return parseElements(argc, in, elements);
}

int upnpXSrsGetConflictList::DoAction(int argc, Arguments* in, int* outCount, Arguments*** out)
{
    VaskLock guard(&m_lock);
    noOut(outCount, out);
    UpnpXSrsResult* elements = nullptr;
    int rc = parseRequest(argc, in, &elements);
    // Takes over the document even when parsing failed, so the return below does not leak it.
    std::unique_ptr<UpnpXSrsResult> elementsOwner(elements);
    if (rc != UPNP_AV_OK) {
        return rc;
    }
    UpnpXSrsResult* result = nullptr;
    rc = xsrs(m_service)->DoX_GetConflictList(elements, &result);
    std::unique_ptr<UpnpXSrsResult> resultOwner(result);
    return rc == UPNP_AV_OK ? generateResponse(outCount, out, result) : rc;
}

int upnpXSrsGetConflictList::generateResponse(int* outCount, Arguments*** out, UpnpXSrsResult* result)
{
    // Null means the service gave no document at all; a conflict list without entries still needs
    // a document object.
    if (result == nullptr) {
        return UPNP_AV_ERR_FAILED;
    }
    int rc = NewOutList(1, outCount, out);
    return rc == UPNP_AV_OK ? SetDocument(*out, 0, "Result", result, nullptr) : rc;
}

upnpXSrsDeleteRecordSchedule::upnpXSrsDeleteRecordSchedule(UpnpXScheduledRecording* service)
    : upnpAvDevAction(service, m_ACTION_NAME)
{
}

int upnpXSrsDeleteRecordSchedule::parseRequest(int argc, Arguments* in, const char** recordScheduleId)
{
    static const char* const names[] = {"RecordScheduleID"};
    // The name table has one entry, so the caller's pointer can serve directly as the one-element
    // value array. The text is borrowed from in.
    return FindArguments(argc, in, names, 1, recordScheduleId);
}

int upnpXSrsDeleteRecordSchedule::DoAction(int argc, Arguments* in, int* outCount, Arguments*** out)
{
    VaskLock guard(&m_lock);
    noOut(outCount, out);
    const char* recordScheduleId = nullptr;
    int rc = parseRequest(argc, in, &recordScheduleId);
    // The service's status is the whole answer; the out-list keeps the empty state set above.
    return rc == UPNP_AV_OK ? xsrs(m_service)->DoX_DeleteRecordSchedule(recordScheduleId) : rc;
}
