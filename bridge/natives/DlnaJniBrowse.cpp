// Natives of com/tavo/pirl/dlna/DlnaJni for the cache database: opening the app's database
// object, its transactions, and Browse and Search of a listed media server written into it
// as rows. The device-list mutex is held for the SOAP exchange and the writing, so the
// database object runs under it (and under the lifetime lock) and must never call a native.
#include <stdio.h>
#include <string.h>

#include <memory>
#include <mutex>
#include <new>
#include <shared_mutex>

#include <jni.h>

#include "DlnaJniLastError.h"
#include "DlnaJniResultBuilder.h"
#include "PirlBridge.h"
#include "PirlCpLookup.h"
#include "PirlJniLog.h"
#include "PirlJniUtil.h"
#include "PplString.h"
#include "UpnpCdsResult.h"
#include "UpnpCpBrowseAction.h"
#include "UpnpCpSearchAction.h"
#include "VaskCsvString.h"
#include "dbAccess.h"

namespace
{

const char kCdsType[] = "urn:schemas-upnp-org:service:ContentDirectory";

using CText = std::unique_ptr<char[]>;

dbAccess* Db(jlong handle)
{
    return reinterpret_cast<dbAccess*>(static_cast<intptr_t>(handle));
}

// A copy of text, or of fallback when text is null or empty; false when it cannot be made.
bool CopyOr(JNIEnv* env, jstring text, const char* fallback, CText& out)
{
    char* copy = nullptr;
    if (text == nullptr || env->GetStringLength(text) == 0) {
        copy = PplStrDup(fallback);
        out.reset(copy);
        return copy != nullptr;
    }
    if (PirlJniUtil::NewCString(env, text, &copy) != PIRL_ERR_NONE) {
        return false;
    }
    out.reset(copy);
    return true;
}

// A file name within the database directory: apps name caches after a server's UDN or
// friendly name, which is network text, so nothing may lead out of the directory.
bool AcceptableName(const char* name)
{
    return name[0] != '\0' && strchr(name, '/') == nullptr && strstr(name, "..") == nullptr &&
           dbAccess::getDbDir().length() > 0;
}

// An object or container id: "" stays unset (stored as ""); false when the copy fails.
bool CopyId(JNIEnv* env, jstring id, CText& out)
{
    if (env->GetStringLength(id) == 0) {
        return true;
    }
    char* copy = nullptr;
    bool ok = PirlJniUtil::NewCString(env, id, &copy) == PIRL_ERR_NONE;
    out.reset(ok ? copy : nullptr);
    return ok;
}

// The device's ContentDirectory, under the device-list mutex; null, with the error set for the
// named action, when the device has none.
UpnpCpService* Cds_NoLock(const char* action, const char* udn)
{
    UpnpCpService* service = GetUpnpCpService_NoLock(udn, kCdsType, 0);
    if (service == nullptr) {
        char text[256];
        snprintf(text, sizeof text, "%s: no service(%s)", action, udn);
        PIRL_JNI_LOG(ANDROID_LOG_WARN, "%s", text);
        DlnaJni_SetError(-1, text, udn);
    }
    return service;
}

struct Request {
    CText udn, id, criteria, filter, sort;
    int flag = dbAccess::FLAG_SEARCH;
};

// The request's counts once the rows are written; null when the BrowseResult cannot be made.
template <class Action>
jobject RunAndStore(JNIEnv* env, dbAccess* db, Action& action, const Request& r, int start)
{
    int rc = action.Execute();
    if (rc != 0) {
        DlnaJni_SetError(rc, action.GetErrorDescription(), r.udn.get());
        return nullptr;
    }
    DlnaJni_SetError(0, nullptr, r.udn.get());
    std::unique_ptr<UpnpCdsResult> result(action.GetResult());
    if (!result) {
        DlnaJni_SetError(-1, DLNA_JNI_MSG_INTERNAL_ERROR, nullptr);
        return nullptr;
    }
    const int returned = static_cast<int>(action.GetNumberReturned());
    const int total = static_cast<int>(action.GetTotalMatches());
    const int updateId = static_cast<int>(action.GetUpdateID());
    // An id of length 0 is keyed and written as "" (the action itself got no value for it).
    const char* id = r.id ? r.id.get() : "";
    db->insertCdsResult(id, r.flag, start, result.get());
    db->updateCacheInfo(id, r.flag, r.filter.get(), r.sort.get(), start, returned, total, updateId);
    return dlnaNewBrowseResult(env, 0, returned, total, updateId);
}

} // namespace

extern "C" {

JNIEXPORT jint JNICALL Java_com_tavo_pirl_dlna_DlnaJni_dlnaSetDbDir(JNIEnv* env, jclass, jstring dir)
{
    char* copy = nullptr;
    if (PirlJniUtil::NewCString(env, dir, &copy) != PIRL_ERR_NONE) {
        return -1;
    }
    CText owned(copy);
    dbAccess::setDbDir(owned.get());
    return 0;
}

JNIEXPORT jlong JNICALL Java_com_tavo_pirl_dlna_DlnaJni_dlnaGetWritableDatabase(JNIEnv* env, jclass,
                                                                                jstring name,
                                                                                jobject callback)
{
    char* copy = nullptr;
    if (PirlJniUtil::NewCString(env, name, &copy) != PIRL_ERR_NONE) {
        DlnaJni_SetError(-1, DLNA_JNI_MSG_INTERNAL_ERROR, nullptr);
        return 0;
    }
    CText cName(copy);
    if (!AcceptableName(cName.get())) {
        PIRL_JNI_LOG(ANDROID_LOG_WARN, "GetWritableDatabase: refused name or no directory");
        DlnaJni_SetError(-1, DLNA_JNI_MSG_INTERNAL_ERROR, nullptr);
        return 0;
    }
    std::unique_ptr<dbAccess> db(new (std::nothrow) dbAccess);
    jobject global = callback != nullptr ? env->NewGlobalRef(callback) : nullptr;
    if (!db || global == nullptr) {
        PirlJniUtil::ClearException(env);
        PIRL_JNI_DLOG(ANDROID_LOG_WARN, "GetWritableDatabase: java callback error");
        if (global != nullptr) {
            env->DeleteGlobalRef(global);
        }
        return 0;
    }
    db->setJDbAccessCallback(global);
    android::String8 path("/");
    if (path.append(cName.get()) != android::NO_ERROR || path.append(".db") != android::NO_ERROR ||
        db->open(path) != 0) {
        PIRL_JNI_DLOG(ANDROID_LOG_WARN, "GetWritableDatabase: open error");
        db.reset(); // the connection is not open: no Java call
        env->DeleteGlobalRef(global);
        return 0;
    }
    return static_cast<jlong>(reinterpret_cast<intptr_t>(db.release()));
}

JNIEXPORT jint JNICALL Java_com_tavo_pirl_dlna_DlnaJni_dlnaBeginTransaction(JNIEnv*, jclass, jlong handle)
{
    dbAccess* db = Db(handle);
    if (db == nullptr) {
        DlnaJni_SetError(-1, DLNA_JNI_MSG_INTERNAL_ERROR, nullptr);
        return -1;
    }
    if (db->beginTransaction() != 0) {
        // Closed: the handle stays valid, and nothing more reaches Java through it.
        db->close();
        return -1;
    }
    return 0;
}

JNIEXPORT jint JNICALL Java_com_tavo_pirl_dlna_DlnaJni_dlnaEndTransaction(JNIEnv*, jclass, jlong handle)
{
    dbAccess* db = Db(handle);
    if (db == nullptr) {
        PIRL_JNI_DLOG(ANDROID_LOG_WARN, "dbObject == NULL");
        return -1;
    }
    db->endTransaction();
    return 0;
}

JNIEXPORT jint JNICALL Java_com_tavo_pirl_dlna_DlnaJni_dlnaCloseDatabase(JNIEnv* env, jclass, jlong handle)
{
    dbAccess* db = Db(handle);
    if (db == nullptr) {
        return 0;
    }
    jobject global = db->getJDbAccessCallback();
    delete db; // closes the Java object while the reference still holds it
    if (global != nullptr) {
        env->DeleteGlobalRef(global);
    }
    return 0;
}

JNIEXPORT jint JNICALL Java_com_tavo_pirl_dlna_DlnaJni_dlnaClearColumnCache(JNIEnv*, jclass)
{
    return 0;
}

JNIEXPORT jobject JNICALL Java_com_tavo_pirl_dlna_DlnaJni_dlnaBrowse(JNIEnv* env, jclass, jlong handle,
                                                                     jstring udn, jstring objectId, jint flag,
                                                                     jstring filter, jint start, jint count,
                                                                     jstring sort)
{
    std::shared_lock<PirlLifetimeLock> lifetime(PirlBridgeLifetime());
    dbAccess* db = Db(handle);
    if (db == nullptr) {
        DlnaJni_SetError(-1, DLNA_JNI_MSG_INTERNAL_ERROR, nullptr);
        return nullptr;
    }
    Request r;
    char* copy = nullptr;
    if (PirlJniUtil::NewCString(env, udn, &copy) != PIRL_ERR_NONE) {
        DlnaJni_SetError(-1, DLNA_JNI_MSG_NO_MEMORY, nullptr);
        return nullptr;
    }
    r.udn.reset(copy);
    if (objectId == nullptr) {
        DlnaJni_SetError(-1, DLNA_JNI_MSG_INTERNAL_ERROR, nullptr);
        return nullptr;
    }
    if (!CopyId(env, objectId, r.id) || !CopyOr(env, filter, "*", r.filter) ||
        !CopyOr(env, sort, "", r.sort)) {
        DlnaJni_SetError(-1, DLNA_JNI_MSG_INTERNAL_ERROR, nullptr);
        return nullptr;
    }
    r.flag = flag;
    VaskCsvString filterList(r.filter.get());
    VaskCsvString sortList(r.sort.get());

    VaskMutexGuard guard(*GetDeviceListMutex());
    UpnpCpService* service = Cds_NoLock("Browse", r.udn.get());
    if (service == nullptr) {
        return nullptr;
    }
    UpnpCpBrowseAction action(
        service, r.id.get(), flag == 0 ? UPNP_CDS_BROWSE_METADATA : UPNP_CDS_BROWSE_DIRECT_CHILDREN,
        filterList, static_cast<uint32_t>(start), static_cast<uint32_t>(count), sortList);
    return RunAndStore(env, db, action, r, start);
}

JNIEXPORT jobject JNICALL Java_com_tavo_pirl_dlna_DlnaJni_dlnaSearch(JNIEnv* env, jclass, jlong handle,
                                                                     jstring udn, jstring containerId,
                                                                     jstring criteria, jstring filter,
                                                                     jint start, jint count, jstring sort)
{
    std::shared_lock<PirlLifetimeLock> lifetime(PirlBridgeLifetime());
    dbAccess* db = Db(handle);
    if (db == nullptr || containerId == nullptr) {
        DlnaJni_SetError(-1, DLNA_JNI_MSG_INTERNAL_ERROR, nullptr);
        return nullptr;
    }
    Request r;
    if (!CopyId(env, containerId, r.id) || !CopyOr(env, criteria, "", r.criteria) ||
        !CopyOr(env, filter, "*", r.filter) || !CopyOr(env, sort, "", r.sort)) {
        DlnaJni_SetError(-1, DLNA_JNI_MSG_INTERNAL_ERROR, nullptr);
        return nullptr;
    }
    char* copy = nullptr;
    if (PirlJniUtil::NewCString(env, udn, &copy) != PIRL_ERR_NONE) {
        DlnaJni_SetError(-1, DLNA_JNI_MSG_NO_MEMORY, nullptr);
        return nullptr;
    }
    r.udn.reset(copy);
    r.flag = dbAccess::FLAG_SEARCH;
    VaskCsvString filterList(r.filter.get());
    VaskCsvString sortList(r.sort.get());

    VaskMutexGuard guard(*GetDeviceListMutex());
    UpnpCpService* service = Cds_NoLock("Search", r.udn.get());
    if (service == nullptr) {
        return nullptr;
    }
    UpnpCpSearchAction action(service, r.id.get(), r.criteria.get(), filterList, static_cast<uint32_t>(start),
                              static_cast<uint32_t>(count), sortList);
    return RunAndStore(env, db, action, r, start);
}

} // extern "C"
