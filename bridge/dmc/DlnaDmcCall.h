// The frame every renderer and capability native runs in: the lifetime lock shared, the UDN
// copied, the device-list mutex held and the device's service looked up, all released in
// reverse order when the frame ends. Action objects made inside the frame's scope are
// destroyed before the mutex is released. Also the small copies and Java result builders
// these natives share.
#ifndef DLNA_DMC_CALL_H
#define DLNA_DMC_CALL_H

#include <jni.h>

#include <memory>
#include <optional>
#include <shared_mutex>

#include "PirlJniUtil.h"
#include "PirlLifetimeLock.h"
#include "VaskMutex.h"

class UpnpCpGenericAction;
class UpnpCpService;
class VaskCsvString;

class DlnaDmcCall
{
  public:
    // noUdnText: the text stored (-1, without UDN) when the UDN cannot be copied.
    DlnaDmcCall(JNIEnv* env, jstring udn, const char* noUdnText);
    DlnaDmcCall(const DlnaDmcCall&) = delete;
    DlnaDmcCall& operator=(const DlnaDmcCall&) = delete;

    bool HasUdn() const { return m_udn != nullptr; }
    const char* Udn() const { return m_udn.get(); }
    // The device's service of that type, any version (null when none); locks the device-list
    // mutex on the first call and keeps it to the end of the frame.
    UpnpCpService* Service(const char* serviceType);

  private:
    std::shared_lock<PirlLifetimeLock> m_lifetime;
    std::unique_ptr<char[]> m_udn;
    std::optional<VaskMutexGuard> m_guard;
};

// Records an action's outcome under the UDN (0 clears it) and returns the code.
int DlnaDmcStoreOutcome(int rc, UpnpCpGenericAction& action, const char* udn);

// Copies of Java strings: a null string fails; CopyOrNull passes it on as null; CopyOrEmpty
// makes it "". False when the copy cannot be made.
bool DlnaDmcCopy(JNIEnv* env, jstring s, std::unique_ptr<char[]>& out);
bool DlnaDmcCopyOrNull(JNIEnv* env, jstring s, std::unique_ptr<char[]>& out);
bool DlnaDmcCopyOrEmpty(JNIEnv* env, jstring s, std::unique_ptr<char[]>& out);

// A String[] of a list's elements through the UTF-8 decoder, each with its leading white
// space removed when trim is set; null (nothing pending) when the array or an element cannot
// be made (*noArray, when given, tells the array itself apart). Each element's local
// reference is deleted once stored.
jobjectArray DlnaDmcNewStringArray(JNIEnv* env, VaskCsvString* list, bool trim, bool* noArray = nullptr);

// A Java result object made with its "()V" constructor and filled field by field. Any failure
// logs a warning naming the step or field and makes Take() give null.
class DlnaDmcResult
{
  public:
    DlnaDmcResult(JNIEnv* env, const char* className);
    ~DlnaDmcResult();
    DlnaDmcResult(const DlnaDmcResult&) = delete;
    DlnaDmcResult& operator=(const DlnaDmcResult&) = delete;

    void Int(const char* field, int value);
    // A null value leaves the field null.
    void Str(const char* field, const char* value);
    // The list's elements, in order; a missing list leaves the field null. logFormat, when
    // given, writes each element at debug priority ("%d", "%s").
    void StrArray(const char* field, VaskCsvString* list, const char* logFormat);
    // The same for a text (new[]) or list (new) an action hands over: freed once stored.
    void TakeStr(const char* field, char* handedOver);
    void TakeStrArray(const char* field, VaskCsvString* handedOver, const char* logFormat);
    // The object, or null after any failure.
    jobject Take();

  private:
    JNIEnv* m_env;
    jclass m_cls = nullptr;
    jobject m_obj = nullptr;
    bool m_failed = false;
};

#endif
