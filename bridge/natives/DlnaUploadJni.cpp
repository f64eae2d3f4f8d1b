// The upload natives: CreateObject, UpdateObject and DestroyObject on a listed media server's
// ContentDirectory, each run on the calling Java thread with the device-list mutex held from
// the service lookup until the action is gone. Outcomes reach Java through the last-error
// store only (the create native also returns the new object).
#include "DlnaUploadJni.h"

#include <stdio.h>

#include <memory>
#include <mutex>
#include <new>
#include <shared_mutex>

#include "DlnaJniLastError.h"
#include "DlnaJniResultBuilder.h"
#include "PirlBridge.h"
#include "PirlCpLookup.h"
#include "PirlJniLog.h"
#include "PirlJniUtil.h"
#include "PirlUploadUtil.h"
#include "UpnpCdsResult.h"
#include "UpnpCpCreateObjectAction.h"
#include "UpnpCpDestroyObjectAction.h"
#include "UpnpCpUpdateObjectAction.h"

namespace
{

// Runs one ContentDirectory action per native and stores its outcome for Java. The natives share
// one sequence: take the lifetime lock, copy and check the Java arguments, test that the bridge
// runs, lock the device list, find the service, execute the action and record the result.
// Arguments come before the list mutex, so conversion work does not hold up other users of the
// list. The helpers record their own failures, so a native simply returns when one of them reports
// false or null.
const char kCdsType[] = "urn:schemas-upnp-org:service:ContentDirectory";

using CText = std::unique_ptr<char[]>;

// Step 1 of every native: the UDN. false (recorded) when it cannot be copied.
bool CopyUdn(JNIEnv* env, jstring udn, CText& out)
{
    char* copy = nullptr;
    if (PirlJniUtil::NewCString(env, udn, &copy) != PIRL_ERR_NONE) {
        DlnaJni_SetError(-1, DLNA_JNI_MSG_NO_MEMORY, nullptr);
        return false;
    }
    // The copy passes to the caller's smart pointer only on success; after a failure out is
    // unchanged.
    out.reset(copy);
    return true;
}

// Step 2: a further String argument; null or unreadable is recorded as internal error.
bool CopyText(JNIEnv* env, jstring text, CText& out)
{
    char* copy = nullptr;
    if (PirlJniUtil::NewCString(env, text, &copy) != PIRL_ERR_NONE) {
        DlnaJni_SetError(-1, DLNA_JNI_MSG_INTERNAL_ERROR, nullptr);
        return false;
    }
    out.reset(copy);
    return true;
}

// The name in what only marks the log line; Java sees the same internal error from all three
// natives. Because this runs after the argument helpers, a bad argument is reported in preference
// to a stopped bridge.
bool Running(const char* what)
{
    if (PirlBridge().running.load()) {
        return true;
    }
    PIRL_JNI_LOG(ANDROID_LOG_ERROR, "%s: not running.", what);
    DlnaJni_SetError(-1, DLNA_JNI_MSG_INTERNAL_ERROR, nullptr);
    return false;
}

// The ContentDirectory of the device; the caller holds the device-list mutex. None is
// recorded under the UDN.
UpnpCpService* FindCds(const char* what, const char* udn)
{
    // The service is used in place, not owned, so the caller must keep the mutex for as long as it
    // uses the pointer.
    UpnpCpService* service = GetUpnpCpService_NoLock(udn, kCdsType, 0);
    if (service == nullptr) {
        char text[256];
        // The buffer bounds the message: a long UDN is cut at 255 characters in the text, while
        // the full UDN is still passed to the error store.
        snprintf(text, sizeof text, "%s: no service(%s)", what, udn);
        PIRL_JNI_LOG(ANDROID_LOG_DEBUG, "%s", text);
        PIRL_JNI_DLOG(ANDROID_LOG_WARN, "%s", text);
        DlnaJni_SetError(-1, text, udn);
    }
    return service;
}

void RecordFailure(UpnpCpGenericAction& action, int rc, const char* udn)
{
    // The description is read from the action, so this has to be called while the action still
    // exists.
    DlnaJni_SetError(rc, action.GetErrorDescription(), udn);
}

// Always returns null, so a failing step can log, record and leave in a single return statement.
jobject InternalError(const char* line)
{
    PIRL_JNI_LOG(ANDROID_LOG_ERROR, "%s", line);
    DlnaJni_SetError(-1, DLNA_JNI_MSG_INTERNAL_ERROR, nullptr);
    return nullptr;
}

// The created object for Java: the ObjectID and the Result entity-encoded with filter "*",
// written into a buffer of the document's own length so a long Result comes back whole.
jobject MakeCreateResult(JNIEnv* env, UpnpCpCreateObjectAction& action)
{
    // Both values are owned here from the start, so each early return below frees them.
    CText objectId(action.GetObjectID());
    std::unique_ptr<UpnpCdsResult> result(action.GetResult());
    if (!objectId) {
        return InternalError("native_createObject: c_objectId == NULL.");
    }
    if (!result) {
        return InternalError("native_createObject: pResult == NULL.");
    }
    int err = 0;
    // The length excludes the terminator: for 300 the buffer has 301 bytes and Serialize is told
    // 301. A negative length allocates nothing and ends in the same error as lack of memory. The
    // final 1 has to match in both calls, or the measured length would not fit the text written.
    int length = result->GetSerializedLength(1, &err);
    CText text(length >= 0 ? new (std::nothrow) char[static_cast<size_t>(length) + 1] : nullptr);
    if (!text || result->Serialize(text.get(), length + 1, 1) != 0) {
        return InternalError("native_createObject: fails to pResult->Serialize.");
    }
    // Encoding failures leave a Java exception behind. It is cleared so that Java gets null and
    // the stored error instead of a throw.
    PirlLocalRef<jstring> jid(env, NewStringUTF8s(env, objectId.get(), 0));
    if (!jid) {
        PirlJniUtil::ClearException(env);
        return InternalError("fail to NewStringUTF for ObjectId.");
    }
    PirlLocalRef<jstring> jresult(env, NewStringUTF8s(env, text.get(), 0));
    if (!jresult) {
        PirlJniUtil::ClearException(env);
        return InternalError("fail to NewStringUTF for Result.");
    }
    jobject created = NewCreateObjectResult(env, jid.get(), jresult.get());
    if (created == nullptr) {
        return InternalError("fail to NewCreateObjectResult.");
    }
    return created;
}

// Reads one UpdateTagValue; false (recorded as internal error) when it cannot be read.
bool ReadTags(JNIEnv* env, jobject obj, PirlUploadTags& tags)
{
    // The count is read first because Parse needs it. It starts at -1, so a ParseCount that fails
    // without setting it shows as -1 in the log, and a negative count is refused before Parse
    // runs.
    int count = -1;
    if (PirlUploadUtil::ParseCount(env, obj, &count) != PirlUploadUtil::OK || count < 0 ||
        PirlUploadUtil::Parse(env, obj, count, tags) != PirlUploadUtil::OK) {
        PIRL_JNI_DLOG(ANDROID_LOG_DEBUG, "native_updateObject: UpdateTagValue unreadable (count %d)", count);
        DlnaJni_SetError(-1, DLNA_JNI_MSG_INTERNAL_ERROR, nullptr);
        return false;
    }
    PIRL_JNI_DLOG(ANDROID_LOG_DEBUG, "native_updateObject: %d tags read", tags.count);
    return true;
}

} // namespace

jobject JNICALL DlnaUploadJni_native_createObject(JNIEnv* env, jclass, jstring udn, jstring containerId,
                                                  jstring elements)
{
    std::shared_lock<PirlLifetimeLock> lifetime(PirlBridgeLifetime());
    CText cUdn, cContainer, cElements;
    if (!CopyUdn(env, udn, cUdn) || !CopyText(env, containerId, cContainer) ||
        !CopyText(env, elements, cElements)) {
        return nullptr;
    }
    // Built before the device-list mutex is taken, and kept in this scope because the action below
    // is given the document itself, not the pointer's ownership.
    std::unique_ptr<UpnpCdsResult> document(new (std::nothrow) UpnpCdsResult(cElements.get()));
    if (!document) {
        DlnaJni_SetError(-1, DLNA_JNI_MSG_NO_MEMORY, nullptr);
        return nullptr;
    }
    if (!Running("native_createObject")) {
        return nullptr;
    }
    VaskMutexGuard guard(*GetDeviceListMutex());
    UpnpCpService* service = FindCds("native_createObject", cUdn.get());
    if (service == nullptr) {
        return nullptr;
    }
    // Declared after the guard, so it is destroyed before the mutex is released and never outlives
    // the protection of its service.
    UpnpCpCreateObjectAction action(service, cContainer.get(), *document);
    int rc = action.Execute();
    if (rc != 0) {
        PIRL_JNI_DLOG(ANDROID_LOG_DEBUG, "UpnpCpCreateObjectActionFailed with return = %d\n", rc);
        RecordFailure(action, rc, cUdn.get());
        return nullptr;
    }
    // Success is stored before the Java object is built. If building fails, InternalError
    // overwrites it with -1, although the server has already created the object.
    DlnaJni_SetError(0, nullptr, cUdn.get());
    return MakeCreateResult(env, action);
}

void JNICALL DlnaUploadJni_native_updateObject(JNIEnv* env, jclass, jstring udn, jstring objectId,
                                               jobject current, jobject next)
{
    std::shared_lock<PirlLifetimeLock> lifetime(PirlBridgeLifetime());
    CText cUdn, cObject;
    if (!CopyUdn(env, udn, cUdn) || !CopyText(env, objectId, cObject)) {
        return;
    }
    // Both tag sets are read before the bridge and the service are checked, so an unreadable one
    // ends the call without any lookup.
    PirlUploadTags currentTags, newTags;
    if (!ReadTags(env, current, currentTags) || !ReadTags(env, next, newTags)) {
        return;
    }
    if (!Running("native_updateObject")) {
        return;
    }
    VaskMutexGuard guard(*GetDeviceListMutex());
    UpnpCpService* service = FindCds("native_updateObject", cUdn.get());
    if (service == nullptr) {
        return;
    }
    UpnpCdsTagValueList* list = nullptr;
    int n = inputTagValue("CurrentTagValue", currentTags, &list);
    // The list is adopted before n is examined, so the early returns below free it too.
    std::unique_ptr<UpnpCdsTagValueList> currentList(list);
    if (n < 0) {
        DlnaJni_SetError(-1, DLNA_JNI_MSG_NO_MEMORY, nullptr);
        return;
    }
    if (n == 0) {
        return; // nothing to change: the server is not asked
    }
    n = inputTagValue("NewTagValue", newTags, &list);
    std::unique_ptr<UpnpCdsTagValueList> newList(list);
    if (n < 0) {
        DlnaJni_SetError(-1, DLNA_JNI_MSG_NO_MEMORY, nullptr);
        return;
    }
    // The request needs both lists: an empty new list ends the call just as an empty current list
    // does, with no action built.
    if (n == 0) {
        return;
    }
    // The action receives references to both lists, which are declared earlier and therefore
    // outlive it.
    UpnpCpUpdateObjectAction action(service, cObject.get(), *currentList, *newList);
    int rc = action.Execute();
    if (rc != 0) {
        PIRL_JNI_DLOG(ANDROID_LOG_DEBUG, "UpnpCpUpdateObjectAction failed with Return Value = %d\n", rc);
        RecordFailure(action, rc, cUdn.get());
        return;
    }
    DlnaJni_SetError(0, nullptr, cUdn.get());
}

// Follows the same sequence with the object ID as its only further argument. There is no document
// or result, so the stored outcome is all Java can learn.
void JNICALL DlnaUploadJni_native_destroyObject(JNIEnv* env, jclass, jstring udn, jstring objectId)
{
    std::shared_lock<PirlLifetimeLock> lifetime(PirlBridgeLifetime());
    CText cUdn, cObject;
    if (!CopyUdn(env, udn, cUdn) || !CopyText(env, objectId, cObject)) {
        return;
    }
    if (!Running("native_destroyObject")) {
        return;
    }
    VaskMutexGuard guard(*GetDeviceListMutex());
    UpnpCpService* service = FindCds("native_destroyObject", cUdn.get());
    if (service == nullptr) {
        return;
    }
    UpnpCpDestroyObjectAction action(service, cObject.get());
    int rc = action.Execute();
    // A nonzero rc is stored unchanged with the action's description, so Java can tell a failed
    // action from the -1 the helpers record when a step before it fails.
    if (rc != 0) {
        PIRL_JNI_DLOG(ANDROID_LOG_DEBUG, "UpnpCpDestroyObjectAction failed with Return value = %d\n", rc);
        RecordFailure(action, rc, cUdn.get());
        return;
    }
    DlnaJni_SetError(0, nullptr, cUdn.get());
}
