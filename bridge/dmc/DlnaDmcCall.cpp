// The shared frame and result builders of the renderer and capability natives.
#include "DlnaDmcCall.h"

#include <ctype.h>

#include <new>

#include "DlnaJniLastError.h"
#include "PirlBridge.h"
#include "PirlCpLookup.h"
#include "PirlJniLog.h"
#include "UpnpCpGenericAction.h"
#include "VaskCsvString.h"

// Holds the ground a native stands on and builds what it returns to Java. The constructor only
// records an error when the UDN cannot be copied, so the frame exists either way and a native has
// to ask HasUdn(). Service() then locks the device list and looks the service up. After an action
// ran, DlnaDmcStoreOutcome records its result, and DlnaDmcResult carries the values into a Java
// object. There the first failure sticks: later setters do nothing, Take() gives null, and the
// destructor drops the references that are left.
DlnaDmcCall::DlnaDmcCall(JNIEnv* env, jstring udn, const char* noUdnText) : m_lifetime(PirlBridgeLifetime())
{
    char* text = nullptr;
    if (PirlJniUtil::NewCString(env, udn, &text) != PIRL_ERR_NONE || text == nullptr) {
        delete[] text;
        DlnaJni_SetError(-1, noUdnText, nullptr);
        return;
    }
    m_udn.reset(text);
}

UpnpCpService* DlnaDmcCall::Service(const char* serviceType)
{
    if (!m_udn) {
        return nullptr;
    }
    // Emplacing again on a second call would destroy the guard already held and so release the
    // mutex, leaving service pointers from earlier calls unprotected. They are covered only while
    // this frame lives.
    if (!m_guard) {
        m_guard.emplace(*GetDeviceListMutex());
    }
    return GetUpnpCpService_NoLock(m_udn.get(), serviceType, 0);
}

int DlnaDmcStoreOutcome(int rc, UpnpCpGenericAction& action, const char* udn)
{
    if (rc == 0) {
        DlnaJni_SetError(0, nullptr, udn);
    } else {
        // The description is asked of the action itself, so this has to run before the action goes
        // out of scope.
        DlnaJni_SetError(rc, action.GetErrorDescription(), udn);
    }
    return rc;
}

bool DlnaDmcCopy(JNIEnv* env, jstring s, std::unique_ptr<char[]>& out)
{
    char* text = nullptr;
    int rc = PirlJniUtil::NewCString(env, s, &text);
    // Ownership moves before the code is checked, so a text that came with an error is still freed
    // by out.
    out.reset(text);
    return rc == PIRL_ERR_NONE && text != nullptr;
}

bool DlnaDmcCopyOrNull(JNIEnv* env, jstring s, std::unique_ptr<char[]>& out)
{
    // Clears what out held before, so that a null string really yields null and not an older text.
    out.reset();
    return s == nullptr || DlnaDmcCopy(env, s, out);
}

bool DlnaDmcCopyOrEmpty(JNIEnv* env, jstring s, std::unique_ptr<char[]>& out)
{
    char* text = nullptr;
    int rc = PirlJniUtil::CreateCString(env, s, &text);
    out.reset(text);
    return rc == PIRL_ERR_NONE && text != nullptr;
}

jobjectArray DlnaDmcNewStringArray(JNIEnv* env, VaskCsvString* list, bool trim, bool* noArray)
{
    const int count = list != nullptr ? list->GetCount() : 0;
    return PirlNewStringArray(
        env, count,
        [list, trim](int i) {
            const char* text = list->GetElement(i);
            // Only the pointer moves, the list keeps its text: "  a b " is passed on as "a b ".
            // The cast keeps isspace defined for UTF-8 bytes above 127, and a null element goes
            // through as null.
            while (trim && text != nullptr && isspace(static_cast<unsigned char>(*text))) {
                ++text;
            }
            return text;
        },
        noArray);
}

// The member order matters here: m_cls is declared before m_obj, so its null initialiser has run
// by the time NewDefaultObject writes the class into it. m_failed comes last because it reads
// m_obj.
DlnaDmcResult::DlnaDmcResult(JNIEnv* env, const char* className)
    : m_env(env), m_obj(PirlJniUtil::NewDefaultObject(env, className, &m_cls)), m_failed(m_obj == nullptr)
{
}

DlnaDmcResult::~DlnaDmcResult()
{
    if (m_cls != nullptr) {
        m_env->DeleteLocalRef(m_cls);
    }
    if (m_obj != nullptr) {
        m_env->DeleteLocalRef(m_obj);
    }
}

void DlnaDmcResult::Int(const char* field, int value)
{
    if (m_failed) {
        return;
    }
    if (PirlJniUtil::SetInt2JObjField(m_env, m_cls, m_obj, field, value) != PIRL_ERR_NONE) {
        // A Java exception left pending would make most further JNI calls illegal and would be
        // thrown in the caller once the native returns.
        PirlJniUtil::ClearException(m_env);
        PIRL_JNI_DLOG(ANDROID_LOG_WARN, "ERROR: SetField(%s)", field);
        m_failed = true;
    }
}

void DlnaDmcResult::Str(const char* field, const char* value)
{
    if (m_failed || value == nullptr) {
        return;
    }
    if (PirlJniUtil::SetCString2JObjFieldUTF8s(m_env, m_cls, m_obj, field, value) != PIRL_ERR_NONE) {
        PirlJniUtil::ClearException(m_env);
        PIRL_JNI_DLOG(ANDROID_LOG_WARN, "ERROR: SetField(%s)", field);
        m_failed = true;
    }
}

void DlnaDmcResult::StrArray(const char* field, VaskCsvString* list, const char* logFormat)
{
    if (m_failed || list == nullptr) {
        return;
    }
    if (logFormat != nullptr) {
        for (int i = 0; i < list->GetCount(); ++i) {
            const char* element = list->GetElement(i);
            PIRL_JNI_DLOG(ANDROID_LOG_DEBUG, logFormat, i, element != nullptr ? element : "");
        }
    }
    PirlLocalRef<jobjectArray> array(m_env, DlnaDmcNewStringArray(m_env, list, false));
    if (!array) {
        PIRL_JNI_DLOG(ANDROID_LOG_WARN, "ERROR: NewObjectArray(%s)", field);
        m_failed = true;
        return;
    }
    if (PirlJniUtil::SetJObj2JObjField(m_env, m_cls, m_obj, field, "[Ljava/lang/String;", array.get()) !=
        PIRL_ERR_NONE) {
        PirlJniUtil::ClearException(m_env);
        PIRL_JNI_DLOG(ANDROID_LOG_WARN, "ERROR: SetField(%s)", field);
        m_failed = true;
    }
}

void DlnaDmcResult::TakeStr(const char* field, char* handedOver)
{
    // Owned before Str() is called, so the text is freed even when an earlier failure makes Str()
    // return at once.
    std::unique_ptr<char[]> owned(handedOver);
    Str(field, owned.get());
}

void DlnaDmcResult::TakeStrArray(const char* field, VaskCsvString* handedOver, const char* logFormat)
{
    std::unique_ptr<VaskCsvString> owned(handedOver);
    StrArray(field, owned.get(), logFormat);
}

jobject DlnaDmcResult::Take()
{
    if (m_failed) {
        return nullptr;
    }
    jobject obj = m_obj;
    // Keeps the destructor from deleting the local reference that the caller now receives. A
    // second Take() gives null.
    m_obj = nullptr;
    return obj;
}
