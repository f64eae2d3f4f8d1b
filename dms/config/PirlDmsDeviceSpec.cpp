// Reading the settings from the app's specification object. Every Java call is followed by an
// exception check: a getter that throws gives its key the failure value and the next key is
// read as usual.
#include "PirlDmsDeviceSpec.h"

#include "PirlJavaObjectHolder.h"
#include "PirlJniLog.h"
#include "PirlJniUtil.h"
#include "VaskHttpUtil.h"

// Copies the app's settings out of a registered Java object into plain C++ members. The object is
// held in one process-wide holder and must be registered before an instance is constructed,
// because the constructor reads every key straight away. Each read goes through a shared helper
// that looks up the Java getter by name, calls it with the key and clears whatever exception
// results. Resetting the members frees their texts, and it runs before each new read as well as at
// destruction.
const char* const PirlDmsDeviceSpec::OS_NAME_KEY = "os_name";
// The key texts are passed to the Java getters unchanged, so altering one alters what the app's
// object is asked for.
const char* const PirlDmsDeviceSpec::OS_VERSION_KEY = "os_version";
const char* const PirlDmsDeviceSpec::PRODUCT_NAME_KEY = "product_name";
const char* const PirlDmsDeviceSpec::PRODUCT_VERSION_KEY = "product_version";
const char* const PirlDmsDeviceSpec::PRODUCT_COMPANY_KEY = "product_company";
const char* const PirlDmsDeviceSpec::DOCUMENT_ROOT_KEY = "document_root";
const char* const PirlDmsDeviceSpec::DESCRIPTION_URL_KEY = "description_url";
const char* const PirlDmsDeviceSpec::PORT_NUMBER_KEY = "port_number";
const char* const PirlDmsDeviceSpec::DEFAULT_FRIENDLY_NAME_KEY = "default_friendly_name";
const char* const PirlDmsDeviceSpec::DEFAULT_UDN_FORMAT_KEY = "default_udn_format";
const char* const PirlDmsDeviceSpec::DEFAULT_NWIF_KEY = "default_nwif";
const char* const PirlDmsDeviceSpec::DEFAULT_REG_MODE_AUTO_KEY = "default_reg_mode_auto";
const char* const PirlDmsDeviceSpec::ALLOWED_LIST_MAX_KEY = "allowed_list_max";
const char* const PirlDmsDeviceSpec::DENIED_LIST_MAX_KEY = "denied_list_max";
const char* const PirlDmsDeviceSpec::PENDING_LIST_MAX_KEY = "pending_list_max";
const char* const PirlDmsDeviceSpec::XAV_AV_KEY = "xav_av";
const char* const PirlDmsDeviceSpec::XAV_HN_KEY = "xav_hn";
const char* const PirlDmsDeviceSpec::XAV_CN_KEY = "xav_cn";
const char* const PirlDmsDeviceSpec::XAV_MN_KEY = "xav_mn";
const char* const PirlDmsDeviceSpec::XAV_MV_KEY = "xav_mv";
const char* const PirlDmsDeviceSpec::XAV_PA_KEY = "xav_pa";
const char* const PirlDmsDeviceSpec::XAV_PL_KEY = "xav_pl";
const char* const PirlDmsDeviceSpec::STREAMING_PORT_NUMBER_KEY = "streaming_port_number";
const char* const PirlDmsDeviceSpec::DTCP1_PORT_NUMBER_KEY = "dtcp1_port_number";
const char* const PirlDmsDeviceSpec::DTCP_SUPPORT_KEY = "dtcp_support";
const char* const PirlDmsDeviceSpec::CONTENTS_ROOT_KEY = "contents_root";
const char* const PirlDmsDeviceSpec::CDS_RESULT_MAX_NUMBER_KEY = "cds_result_max";

namespace
{

PirlJavaObjectHolder& s_jPirlDmsDeviceSpec()
{
    // Built on first use, so it exists whenever a static method needs it, whatever the order in
    // which other static objects are initialised.
    static PirlJavaObjectHolder holder;
    return holder;
}

// The getter `name` of the registered object called with key, or false when it cannot be
// called (then nothing is pending). call receives the object, the method and the key.
template <typename Call>
bool CallGetter(JNIEnv* env, const char* key, const char* name, const char* sig, Call call)
{
    if (env == nullptr || key == nullptr) {
        return false;
    }
    // A local reference of its own keeps the Java object alive through the call, even if the
    // registration is removed meanwhile.
    PirlLocalRef<jobject> spec(env, s_jPirlDmsDeviceSpec().NewLocalRef(env));
    if (!spec) {
        return false;
    }
    PirlLocalRef<jstring> jkey(env, PirlJniUtil::NewJString(env, key));
    if (!jkey) {
        // A failed string creation can leave an OutOfMemoryError pending, and most JNI functions
        // must not be called while an exception is pending.
        PirlJniUtil::ClearException(env);
        return false;
    }
    PirlLocalRef<jclass> cls(env, env->GetObjectClass(spec.get()));
    // The method is looked up on the object's actual class, so the object needs only a method of
    // this name and signature, not a particular interface. A missing one raises NoSuchMethodError,
    // which is cleared below.
    jmethodID method = cls ? env->GetMethodID(cls.get(), name, sig) : nullptr;
    if (method == nullptr) {
        PirlJniUtil::ClearException(env);
        return false;
    }
    call(spec.get(), method, jkey.get());
    // A value delivered by call counts only if this returns true; after an exception the caller
    // has to drop it.
    return !PirlJniUtil::ClearException(env);
}

} // namespace

// The registration is shared by the whole process, so the static getters work without an instance.
int PirlDmsDeviceSpec::AddJObject(JNIEnv* env, jobject obj)
{
    return s_jPirlDmsDeviceSpec().Set(env, obj);
}

int PirlDmsDeviceSpec::RemoveJObject(JNIEnv* env)
{
    // Settings already read are unaffected, since the instances hold their own copies.
    return s_jPirlDmsDeviceSpec().Clear(env);
}

PirlDmsDeviceSpec::PirlDmsDeviceSpec(IPirlDmsDeviceSpec*)
{
    // With no object registered, this logs an error and the instance is still usable, holding the
    // failure values.
    Initialize();
}

PirlDmsDeviceSpec::~PirlDmsDeviceSpec()
{
    Finalize();
}

char* PirlDmsDeviceSpec::GetStringValue(JNIEnv* env, const char* key)
{
    char* text = nullptr;
    bool called = CallGetter(env, key, "getStringValue", "(Ljava/lang/String;)Ljava/lang/String;",
                             [&](jobject spec, jmethodID method, jstring jkey) {
                                 PirlLocalRef<jstring> value(
                                     env, static_cast<jstring>(env->CallObjectMethod(spec, method, jkey)));
                                 // The exception check comes before the conversion, because the
                                 // conversion would otherwise make JNI calls with the getter's
                                 // exception still pending. A Java null skips the conversion and
                                 // leaves text null.
                                 if (value && !env->ExceptionCheck() &&
                                     PirlJniUtil::NewCString(env, value.get(), &text) != PIRL_ERR_NONE) {
                                     text = nullptr;
                                 }
                             });
    if (!called) {
        // An exception raised during the conversion also makes the call count as failed, so a text
        // that may already have been allocated is released here.
        delete[] text;
        return nullptr;
    }
    return text;
}

int PirlDmsDeviceSpec::GetIntegerValue(JNIEnv* env, const char* key)
{
    jint value = -1;
    bool called = CallGetter(env, key, "getIntegerValue", "(Ljava/lang/String;)I",
                             [&](jobject spec, jmethodID method, jstring jkey) {
                                 value = env->CallIntMethod(spec, method, jkey);
                             });
    // After a Java exception the number returned by CallIntMethod has no meaning, so it is
    // replaced by -1. A caller cannot tell this from a getter that really returned -1.
    return called ? value : -1;
}

bool PirlDmsDeviceSpec::GetBooleanValue(JNIEnv* env, const char* key)
{
    jboolean value = JNI_FALSE;
    bool called = CallGetter(env, key, "getBooleanValue", "(Ljava/lang/String;)Z",
                             [&](jobject spec, jmethodID method, jstring jkey) {
                                 value = env->CallBooleanMethod(spec, method, jkey);
                             });
    // A failed read and a Java false look the same to the caller.
    return called && value == JNI_TRUE;
}

void PirlDmsDeviceSpec::Initialize()
{
    // Frees the texts of an earlier read, which the assignments below would otherwise leak, and
    // makes sure that each early return leaves the failure values in place.
    Finalize();
    if (!s_jPirlDmsDeviceSpec().IsSet()) {
        PIRL_JNI_LOG(ANDROID_LOG_ERROR, "s_jPirlDmsDeviceSpec is null.");
        return;
    }
    JavaVM* vm = PirlJniUtil::GetVM();
    if (vm == nullptr) {
        PIRL_JNI_LOG(ANDROID_LOG_ERROR, "pVM is null.");
        return;
    }
    JNIEnv* env = nullptr;
    // GetEnv does not attach the thread. On a native thread unknown to the VM it returns
    // JNI_EDETACHED, and no key is read.
    if (vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_4) != JNI_OK || env == nullptr) {
        PIRL_JNI_LOG(ANDROID_LOG_ERROR, "pEnv is null.");
        return;
    }
    PirlLocalFrame frame(env, 16);
    // Each text returned is a new allocation that the member now owns, until SetFailureValues
    // frees it.
    m_osName = GetStringValue(env, OS_NAME_KEY);
    m_osVersion = GetStringValue(env, OS_VERSION_KEY);
    m_productName = GetStringValue(env, PRODUCT_NAME_KEY);
    m_productVersion = GetStringValue(env, PRODUCT_VERSION_KEY);
    m_productCompany = GetStringValue(env, PRODUCT_COMPANY_KEY);
    m_documentRoot = GetStringValue(env, DOCUMENT_ROOT_KEY);
    m_descriptionUrl = GetStringValue(env, DESCRIPTION_URL_KEY);
    m_portNumber = GetIntegerValue(env, PORT_NUMBER_KEY);
    m_defaultFriendlyName = GetStringValue(env, DEFAULT_FRIENDLY_NAME_KEY);
    m_defaultUdnFormat = GetStringValue(env, DEFAULT_UDN_FORMAT_KEY);
    m_defaultNwIf = GetStringValue(env, DEFAULT_NWIF_KEY);
    m_defaultRegModeAuto = GetBooleanValue(env, DEFAULT_REG_MODE_AUTO_KEY);
    m_allowedListMax = GetIntegerValue(env, ALLOWED_LIST_MAX_KEY);
    m_deniedListMax = GetIntegerValue(env, DENIED_LIST_MAX_KEY);
    m_pendingListMax = GetIntegerValue(env, PENDING_LIST_MAX_KEY);
    // These seven texts belong to the m_pometInfo record and are released together with it, not
    // through the list of texts in SetFailureValues.
    m_pometInfo.av = GetStringValue(env, XAV_AV_KEY);
    m_pometInfo.hn = GetStringValue(env, XAV_HN_KEY);
    m_pometInfo.cn = GetStringValue(env, XAV_CN_KEY);
    m_pometInfo.mn = GetStringValue(env, XAV_MN_KEY);
    m_pometInfo.mv = GetStringValue(env, XAV_MV_KEY);
    m_pometInfo.pa = GetStringValue(env, XAV_PA_KEY);
    m_pometInfo.pl = GetStringValue(env, XAV_PL_KEY);
    m_streamingPortNumber = GetIntegerValue(env, STREAMING_PORT_NUMBER_KEY);
    m_dtcp1PortNumber = GetIntegerValue(env, DTCP1_PORT_NUMBER_KEY);
    m_dtcpSupport = GetBooleanValue(env, DTCP_SUPPORT_KEY);
    m_contentsRoot = GetStringValue(env, CONTENTS_ROOT_KEY);
    m_cdsResultMaxNumber = GetIntegerValue(env, CDS_RESULT_MAX_NUMBER_KEY);
}

void PirlDmsDeviceSpec::SetFailureValues()
{
    // Pointers to the members let one loop both free and reset them. A new text member has to be
    // added here, or it would leak and keep its old value after Finalize.
    char** texts[] = {&m_osName,           &m_osVersion,    &m_productName,    &m_productVersion,
                      &m_productCompany,   &m_documentRoot, &m_descriptionUrl, &m_defaultFriendlyName,
                      &m_defaultUdnFormat, &m_defaultNwIf,  &m_contentsRoot};
    for (char** text : texts) {
        // delete[] on null does nothing, so members that were never read or are already freed can
        // pass through again, as when Finalize is followed by the destructor.
        delete[] * text;
        *text = nullptr;
    }
    VaskHttpUtil::FreePometDeviceInformation(&m_pometInfo);
    // Matches the initial values in the class, so a finalised object reads the same as one whose
    // keys all failed.
    m_portNumber = m_allowedListMax = m_deniedListMax = m_pendingListMax = -1;
    m_streamingPortNumber = m_dtcp1PortNumber = m_cdsResultMaxNumber = -1;
    m_defaultRegModeAuto = m_dtcpSupport = false;
}

void PirlDmsDeviceSpec::Finalize()
{
    SetFailureValues();
}
