// The natives of com/tavo/pirl/dlna/DlnaDmsJni that need no running server: the client lists
// and the registration mode of the access control, the properties, the server-information
// texts, the UDN, friendly name and interface list, the fixed-container titles and the
// registration of the Java objects the server calls.
#include <string.h>
#include <strings.h>

#include <memory>
#include <new>

#include <jni.h>

#include "MsDBManagerImpl.h"
#include "PirlCdsCreateObjectImpl.h"
#include "PirlClientInfoUtil.h"
#include "PirlContentHandlerCallbacks.h"
#include "PirlDmsDeviceSpec.h"
#include "PirlDmsSearchCallback.h"
#include "PirlDmsServerState.h"
#include "PirlDmsServerTexts.h"
#include "PirlFixedContainer.h"
#include "PirlGetEntryVisitor.h"
#include "PirlJniLog.h"
#include "PirlJniUtil.h"
#include "PirlNetworkAccessControl.h"
#include "PirlNumCheckVisitor.h"
#include "PirlProperty.h"
#include "SetUp.h"
#include "VaskStatus.h"

using pirldms::_PirlContentValues;
using pirldms::MsDBManagerImpl;

// Pastes the method name onto the mangled class name: DMS_NATIVE(jint, dlnadmsGetRegMode) defines
// Java_com_tavo_pirl_dlna_DlnaDmsJni_dlnadmsGetRegMode. The VM binds a native by that symbol, and
// extern "C" keeps C++ from altering it, so a renamed Java method, class or package needs the same
// change here.
#define DMS_NATIVE(ret, name) extern "C" JNIEXPORT ret JNICALL Java_com_tavo_pirl_dlna_DlnaDmsJni_##name

namespace
{

const char kSkipMacKey[] = "PirlDmsSkipGettingMacAddress";
// The letters of kSkipMacKey without its terminator. The two must change together, as the
// comparison in dlnadmsSetProperty covers exactly this many characters.
const size_t kSkipMacKeyLength = 28;
// Size in bytes of the serialised interface list, terminator included.
const unsigned int kNwIfTextSize = 256;

// The access control while the use lasts, or null with the error line every client native writes.
PirlNacImpl* AccessControl(const PirlDmsServerUse& use)
{
    // The state is looked at only while the use is held. The pointer returned is good for no
    // longer than that use, which is why the callers declare it first and keep it until they
    // return.
    PirlNetworkAccessControl* control = use.Held() ? PirlDmsState().accessControl : nullptr;
    PirlNacImpl* nac = control != nullptr ? control->getNacInstance() : nullptr;
    if (nac == nullptr) {
        PIRL_JNI_DLOG(ANDROID_LOG_ERROR, "s_pNetworkAccessControl == NULL");
    }
    return nac;
}

// Client modes of the natives: 0 allowed, 1 pending, 2 denied, 100 all; -1 selects nothing.
int StateOfMode(int mode)
{
    // The "all" mode is not a state of the table, so it is passed through unconverted for the
    // visitors to recognise.
    if (PirlClientInfoUtil::IsAccessModeAll(mode)) {
        return mode;
    }
    int state = PirlClientInfoUtil::ConvertPirlAccessModeToVaskNacState(mode);
    // The callers test for a negative state, so an unknown mode becomes -1 here rather than a
    // value the visitors might match.
    return state == VASK_NAC_STATE_NONE ? -1 : state;
}

// The state a ClientInfo's mode flag asks for: 1 pending, 2 denied, anything else allowed.
VaskNacState StateOfFlag(int flag)
{
    return flag == 1 ? VASK_NAC_STATE_PENDING : flag == 2 ? VASK_NAC_STATE_DENIED : VASK_NAC_STATE_ALLOWED;
}

// A ClientInfo read into the table's terms.
struct Client {
    // The buffers below stay uninitialised until Read succeeds, so nothing may use them after it
    // has returned false.
    int mode = -1;
    char mac[PirlClientInfoUtil::m_MAC_SIZE];
    char ip[PirlClientInfoUtil::m_IP_SIZE];
    char friendlyName[PirlClientInfoUtil::m_FRIENDLY_NAME_SIZE];
    char avClientInfo[PirlClientInfoUtil::m_AV_CLIENT_INFO_SIZE];

    // True when readable and keyed: an empty key would stand for every client without a MAC.
    bool Read(JNIEnv* env, jobject object)
    {
        // The order of the test matters: mac is examined only once Parse has reported success and
        // so has filled it.
        return PirlClientInfoUtil::Parse(env, object, &mode, mac, ip, friendlyName, avClientInfo) ==
                   PIRL_ERR_NONE &&
               mac[0] != '\0';
    }
    // A new entry: the friendly name in the physical-unit slot, the X-AV text in the client slot.
    VaskDevNacEntryImpl* NewEntry() const
    {
        // The unique_ptr frees the entry if a setter refuses its text; release() gives it up only
        // when all four were accepted. The caller then owns it until the table takes it.
        std::unique_ptr<VaskDevNacEntryImpl> entry(new (std::nothrow) VaskDevNacEntryImpl);
        if (!entry || entry->SetMacAddress(mac) != VASK_OK || entry->SetIpAddress(ip) != VASK_OK ||
            entry->SetPhysicalUnitInfo(friendlyName) != VASK_OK ||
            entry->SetClientInfo(avClientInfo) != VASK_OK) {
            return nullptr;
        }
        return entry.release();
    }
};

// Reads the Java client into client and makes its new entry (the caller's); null, with the
// native's failure line, when either step fails.
VaskDevNacEntryImpl* NewEntry(JNIEnv* env, jobject object, Client& client, char const* failure)
{
    // An unreadable object and a failed allocation both end as null, so one warning covers the two
    // cases and no caller has to tell them apart.
    VaskDevNacEntryImpl* entry = client.Read(env, object) ? client.NewEntry() : nullptr;
    if (entry == nullptr) {
        // The message is passed as an argument and not as the format, so a percent sign in it
        // would be printed as it stands.
        PIRL_JNI_DLOG(ANDROID_LOG_WARN, "%s", failure);
    }
    return entry;
}

// A Java string's standard UTF-8 copy (delete[]); null and "" give a new "".
std::unique_ptr<char[]> Text(JNIEnv* env, jstring s, int* status)
{
    char* copy = nullptr;
    *status = PirlJniUtil::CreateCString(env, s, &copy);
    // Wrapped whatever the status, so a copy made before a failure is still freed. Callers must
    // judge by the status and not by the pointer.
    return std::unique_ptr<char[]>(copy);
}

// A Java string of a copy from the text module (freed here); null for null.
jstring JavaText(JNIEnv* env, char* copy)
{
    // Takes ownership first, so the copy is freed on each path out. It must therefore come from
    // new[].
    std::unique_ptr<char[]> owned(copy);
    if (!owned) {
        return nullptr;
    }
    jstring s = PirlJniUtil::NewJStringUTF8s(env, owned.get());
    // A failed conversion can leave an exception pending. It is cleared so that Java gets null
    // back instead of a throw from a plain getter.
    PirlJniUtil::ClearException(env);
    return s;
}

} // namespace

DMS_NATIVE(jint, dlnadmsGetRegMode)(JNIEnv*, jclass)
{
    PirlDmsServerUse use;
    PirlNacImpl* nac = AccessControl(use);
    if (nac == nullptr) {
        return -1;
    }
    // The numbering runs against the boolean: automatic registration is 0 and manual is 1. The
    // value -1 is kept for "no server".
    return nac->IsAutoMode() ? 0 : 1;
}

DMS_NATIVE(jint, dlnadmsSetRegMode)(JNIEnv*, jclass, jint mode)
{
    PirlDmsServerUse use;
    PirlNacImpl* nac = AccessControl(use);
    if (nac == nullptr) {
        return -1;
    }
    // Only 0 switches automatic registration on; any other number switches it off. The result is
    // the table's status, not the mode that was in force before.
    return nac->SetAutoMode(mode == 0);
}

DMS_NATIVE(jint, dlnadmsGetClientCount)(JNIEnv*, jclass, jint mode)
{
    PirlDmsServerUse use;
    PirlNacImpl* nac = AccessControl(use);
    int state = StateOfMode(mode);
    // An unknown mode and a missing server both count as 0 clients, and so does a failed walk
    // below. Java cannot tell these from an empty list.
    if (nac == nullptr || state < 0) {
        return 0;
    }
    PirlNumCheckVisitor visitor(state);
    return nac->AcceptVisitor(visitor) == VASK_OK ? visitor.GetCount() : 0;
}

// Picks one entry by walking the table with a visitor. Counting and fetching are separate calls,
// so the table may change in between, and a caller looping up to dlnadmsGetClientCount must expect
// null.
DMS_NATIVE(jobject, dlnadmsGetClientInfo)(JNIEnv* env, jclass, jint mode, jint index)
{
    PirlDmsServerUse use;
    PirlNacImpl* nac = AccessControl(use);
    int state = StateOfMode(mode);
    if (nac == nullptr || state < 0 || index < 0) {
        return nullptr;
    }
    PirlGetEntryVisitor visitor(state, index);
    // A walk can succeed without having picked an entry, for instance when the index is beyond the
    // list, so the entry is tested as well as the status.
    if (nac->AcceptVisitor(visitor) != VASK_OK || visitor.GetEntry() == nullptr) {
        return nullptr;
    }
    const VaskDevNacEntryImpl* entry = visitor.GetEntry();
    // The flag comes from the state the visitor found and not from the mode asked for. With mode
    // 100 the request names no single state, yet each client must be reported with its own.
    int flag = PirlClientInfoUtil::ConvertToVaskNacStateToPirlAccessMode(
        static_cast<VaskNacState>(visitor.GetState()));
    // Reverses the slots used by Client::NewEntry: the physical-unit text goes back as the
    // friendly name and the client text as the X-AV information. The entry belongs to the table,
    // so it is read while the use still lasts.
    return PirlClientInfoUtil::CreateInstance(env, flag, entry->GetMacAddress(), entry->GetIpAddress(),
                                              entry->GetPhysicalUnitInfo(), entry->GetClientInfo());
}

DMS_NATIVE(jint, dlnadmsAddClient)(JNIEnv* env, jclass, jobject object)
{
    PirlDmsServerUse use;
    PirlNacImpl* nac = AccessControl(use);
    if (nac == nullptr) {
        return -1;
    }
    Client client;
    VaskDevNacEntryImpl* entry = NewEntry(env, object, client, "AddClient ERROR");
    if (entry == nullptr) {
        return -1;
    }
    // A second pointer of the base type for the call. Whatever the table does with it, entry still
    // names the object for the delete below.
    VaskDevNacEntry* added = entry;
    int result = nac->AddEntry(VaskString(client.mac), added, StateOfFlag(client.mode));
    if (result != VASK_OK) {
        // The table takes the entry only on success. After a refusal it is still ours, and would
        // leak if it were not deleted.
        delete entry;
    }
    return result;
}

DMS_NATIVE(jint, dlnadmsRemoveClient)(JNIEnv* env, jclass, jobject object)
{
    PirlDmsServerUse use;
    PirlNacImpl* nac = AccessControl(use);
    if (nac == nullptr) {
        return -1;
    }
    Client client;
    // The MAC address alone is the key, but the whole object is parsed, so an unreadable field
    // elsewhere in it also ends in -1 and nothing is removed.
    if (!client.Read(env, object)) {
        PIRL_JNI_DLOG(ANDROID_LOG_WARN, "RemoveClient ERROR");
        return -1;
    }
    return nac->RemoveEntry(VaskString(client.mac));
}

DMS_NATIVE(jint, dlnadmsUpdateClient)(JNIEnv* env, jclass, jobject object)
{
    PirlDmsServerUse use;
    PirlNacImpl* nac = AccessControl(use);
    if (nac == nullptr) {
        return -1;
    }
    Client client;
    VaskDevNacEntryImpl* entry = NewEntry(env, object, client, "UpdateClient ERROR");
    if (entry == nullptr) {
        return -1;
    }
    VaskDevNacEntry* given = entry;
    // Starts as null so that the delete below does nothing when the call hands back no old entry.
    VaskDevNacEntry const* previous = nullptr;
    int result = nac->SetEntry(VaskString(client.mac), given, StateOfFlag(client.mode), previous);
    if (result != VASK_OK) {
        // As in dlnadmsAddClient, a refused entry stays ours. The new and the old entry are
        // separate objects, so at most one delete applies to each.
        delete entry;
    }
    delete previous; // the replaced entry is ours now
    return result;
}

DMS_NATIVE(jint, dlnadmsSetProperty)(JNIEnv* env, jclass, jstring key, jstring value)
{
    // The null tests come first because JNI's GetStringLength must not be given a null reference.
    // Empty strings are refused before any copy is made.
    if (key == nullptr || value == nullptr || env->GetStringLength(key) == 0 ||
        env->GetStringLength(value) == 0) {
        return -1;
    }
    int status = 0;
    std::unique_ptr<char[]> k = Text(env, key, &status);
    if (status != PIRL_ERR_NONE) {
        return -1;
    }
    std::unique_ptr<char[]> v = Text(env, value, &status);
    if (status != PIRL_ERR_NONE) {
        return -1;
    }
    PIRL_JNI_DLOG(ANDROID_LOG_DEBUG, "dlnadmsSetProperty(%s, %s)", k.get(), v.get());
    // Compares the first 28 characters only, so a key that continues after them matches too. Any
    // other key gives -1 and changes nothing.
    if (strncmp(k.get(), kSkipMacKey, kSkipMacKeyLength) != 0) {
        return -1;
    }
    // Taken only now, since reading the strings and matching the key need no server.
    PirlDmsServerUse use;
    PirlNetworkAccessControl* control = use.Held() ? PirlDmsState().accessControl : nullptr;
    if (control != nullptr && control->getNacInstance() != nullptr) {
        // Only the first four letters count, in either case: "true" and "TRUE" switch the skipping
        // on, while "1", "yes" and "false" switch it off.
        control->getNacInstance()->SetSkipGettingMacAddress(strncasecmp(v.get(), "true", 4) == 0);
    }
    // The result says that the key is known. Without a server the value is not stored for later,
    // so the call then has no effect.
    return 0;
}

DMS_NATIVE(jint, dlnadmsSetXAvServerInfo)
(JNIEnv* env, jclass, jstring av, jstring hn, jstring cn, jstring mn, jstring mv)
{
    int status = 0;
    std::unique_ptr<char[]> texts[5];
    // The order is that of SetServerInfo's parameters, and the loop below relies on hn being at
    // index 1.
    jstring strings[5] = {av, hn, cn, mn, mv};
    for (int i = 0; i < 5; ++i) {
        // A null hn leaves texts[1] null, which tells SetServerInfo that there is no such value. A
        // null in one of the other four places becomes an empty text instead.
        if (i == 1 && hn == nullptr) {
            continue; // no hn value at all
        }
        // All five texts are read before anything is stored, so an unreadable one leaves the
        // former server information as it was. The copies made so far are freed with the array.
        texts[i] = Text(env, strings[i], &status);
        if (status != PIRL_ERR_NONE) {
            PirlJniUtil::ClearException(env);
            PIRL_JNI_DLOG(ANDROID_LOG_WARN, "SetXAvServerInfo: Error");
            return status;
        }
    }
    int result = PirlDmsServerTexts::SetServerInfo(texts[0].get(), texts[1].get(), texts[2].get(),
                                                   texts[3].get(), texts[4].get());
    if (result != VASK_OK) {
        PIRL_JNI_DLOG(ANDROID_LOG_WARN, "SetXAvServerInfo: Error");
        // Whatever code the text module returned, Java sees this one.
        return PIRL_ERR_NOMEM;
    }
    return 0;
}

DMS_NATIVE(jstring, dlnadmsGetUDN)(JNIEnv* env, jclass)
{
    char* udn = PirlDmsServerTexts::CopyUdn();
    if (udn == nullptr) {
        // Allocated with new[] because JavaText frees it with delete[]. If even this fails, Java
        // gets null.
        udn = new (std::nothrow) char[1]{'\0'}; // empty until built
    }
    return JavaText(env, udn);
}

DMS_NATIVE(jstring, dlnadmsGetFN)(JNIEnv* env, jclass)
{
    return JavaText(env, PirlDmsServerTexts::CopyFriendlyName());
}

DMS_NATIVE(jstring, dlnadmsGetNwIf)(JNIEnv* env, jclass)
{
    // The list is a private copy, so it can be serialised here without holding a server use.
    std::unique_ptr<VaskCsvString> list(PirlDmsCopyInterfaces());
    // Zeroed, so that a missing list yields an empty string rather than null.
    char text[kNwIfTextSize] = {};
    if (list) {
        (void)list->Serialize(text, sizeof(text)); // a longer list is cut
    }
    // JavaText frees what it is given, so the stack buffer cannot be passed directly. The whole
    // buffer is copied, which brings the terminator along.
    char* copy = new (std::nothrow) char[sizeof(text)];
    if (copy != nullptr) {
        memcpy(copy, text, sizeof(text));
    }
    return JavaText(env, copy);
}

DMS_NATIVE(jint, dlnadmsSetFixedContainerName)(JNIEnv* env, jclass, jstring id, jstring title)
{
    int status = 0;
    std::unique_ptr<char[]> i = Text(env, id, &status);
    std::unique_ptr<char[]> t;
    // The title is converted only if the id was. Both share one status, so a second call would
    // overwrite the first failure, and JNI should not be used further while an exception is
    // pending.
    if (status == PIRL_ERR_NONE) {
        t = Text(env, title, &status);
    }
    pirldms::PirlFixedContainer* fixed = pirldms::PirlFixedContainer::GetInstance();
    if (status != PIRL_ERR_NONE || fixed == nullptr) {
        PirlJniUtil::ClearException(env);
        PIRL_JNI_DLOG(ANDROID_LOG_WARN, "SetFixedContainerName(): error");
        return -1;
    }
    (void)fixed->setTitle(i.get(), t.get());
    // Says that both texts could be read; what setTitle made of them is not reported.
    return 0;
}

DMS_NATIVE(jint, dlnadmsAddDmsSearchCallback)(JNIEnv* env, jclass, jobject mediator)
{
    PIRL_JNI_LOG(ANDROID_LOG_DEBUG, "dlnadmsAddDmsSearchCallback");
    PirlDmsSearchCallback* callback = PirlDmsSearchCallback::GetInstance();
    if (callback == nullptr) {
        PIRL_JNI_DLOG(ANDROID_LOG_ERROR, "Failed: PirlDmsSearchCallback::GetInstance()");
        return PIRL_ERR_FATAL;
    }
    // Works before a server exists, since the callback object is a singleton outside the server
    // state. The status goes to Java unchanged.
    return callback->AddCallback(env, mediator);
}

DMS_NATIVE(jint, dlnadmsRemoveDmsSearchCallback)(JNIEnv* env, jclass)
{
    PIRL_JNI_LOG(ANDROID_LOG_DEBUG, "dlnadmsRemoveDmsSearchCallback");
    PirlDmsSearchCallback* callback = PirlDmsSearchCallback::GetInstance();
    if (callback == nullptr) {
        PIRL_JNI_DLOG(ANDROID_LOG_ERROR, "Failed: PirlDmsSearchCallback::GetInstance()");
        return PIRL_ERR_FATAL;
    }
    return callback->RemoveCallback(env);
}

DMS_NATIVE(jint, dlnadmsAddPropertyCallback)(JNIEnv* env, jclass, jobject source)
{
    PIRL_JNI_LOG(ANDROID_LOG_DEBUG, "dlnadmsAddPropertyCallback");
    // No server use is taken: the registration is kept by PirlProperty and not in the server
    // state. The device specification below is registered in the same way.
    return PirlProperty::addCallback(env, source);
}

DMS_NATIVE(jint, dlnadmsRemovePropertyCallback)(JNIEnv* env, jclass)
{
    PIRL_JNI_LOG(ANDROID_LOG_DEBUG, "dlnadmsRemovePropertyCallback");
    return PirlProperty::removeCallback(env);
}

DMS_NATIVE(jint, dlnadmsAddPirlDmsDeviceSpec)(JNIEnv* env, jclass, jobject spec)
{
    PIRL_JNI_LOG(ANDROID_LOG_DEBUG, "dlnadmsAddPirlDmsDeviceSpec");
    return PirlDmsDeviceSpec::AddJObject(env, spec);
}

DMS_NATIVE(jint, dlnadmsRemovePirlDmsDeviceSpec)(JNIEnv* env, jclass)
{
    PIRL_JNI_LOG(ANDROID_LOG_DEBUG, "dlnadmsRemovePirlDmsDeviceSpec");
    return PirlDmsDeviceSpec::RemoveJObject(env);
}

namespace
{

// One {mName, mValue} record of dlnadmsSetCDSObject; false (logged) when the element cannot be
// read, which ends the walk.
bool ReadContentValues(JNIEnv* env, jobject element, android::List<_PirlContentValues*>& values)
{
    // Every element is read through its own class: the array may mix classes.
    PirlLocalRef<jclass> cls(env, env->GetObjectClass(element));
    if (!cls) {
        // GetFieldID throws when the field is absent, and most JNI calls are not allowed while an
        // exception is pending. It is cleared on this path and the similar ones below, so the
        // caller can go on with the records it has.
        PirlJniUtil::ClearException(env);
        PIRL_JNI_DLOG(ANDROID_LOG_WARN, "ERROR: GetObjectClass()");
        return false;
    }
    jfieldID nameField = env->GetFieldID(cls.get(), "mName", "Ljava/lang/String;");
    if (nameField == nullptr) {
        PirlJniUtil::ClearException(env);
        PIRL_JNI_DLOG(ANDROID_LOG_WARN, "ERROR: GetFieldID(mName)");
        return false;
    }
    jfieldID valueField = env->GetFieldID(cls.get(), "mValue", "Ljava/lang/String;");
    if (valueField == nullptr) {
        PirlJniUtil::ClearException(env);
        PIRL_JNI_DLOG(ANDROID_LOG_WARN, "ERROR: GetFieldID(mValue)");
        return false;
    }
    PirlLocalRef<jstring> name(env, static_cast<jstring>(env->GetObjectField(element, nameField)));
    // A null field value is treated as unreadable. Reading a field throws nothing, so there is no
    // exception to clear here.
    if (!name) {
        PIRL_JNI_DLOG(ANDROID_LOG_WARN, "ERROR: GetObjectField(Name)");
        return false;
    }
    PirlLocalRef<jstring> value(env, static_cast<jstring>(env->GetObjectField(element, valueField)));
    if (!value) {
        PIRL_JNI_DLOG(ANDROID_LOG_WARN, "ERROR: GetObjectField(Value)");
        return false;
    }
    char* nameText = nullptr;
    if (PirlJniUtil::NewCString(env, name.get(), &nameText) != PIRL_ERR_NONE) {
        PirlJniUtil::ClearException(env);
        PIRL_JNI_DLOG(ANDROID_LOG_WARN, "ERROR: Invalid arg: Name");
        return false;
    }
    // Owned before the value is converted, so that each later return frees the name as well.
    std::unique_ptr<char[]> nameCopy(nameText);
    char* valueText = nullptr;
    if (PirlJniUtil::NewCString(env, value.get(), &valueText) != PIRL_ERR_NONE) {
        PirlJniUtil::ClearException(env);
        PIRL_JNI_DLOG(ANDROID_LOG_WARN, "ERROR: Invalid arg: Value");
        return false;
    }
    std::unique_ptr<char[]> valueCopy(valueText);
    std::unique_ptr<_PirlContentValues> pair(new (std::nothrow) _PirlContentValues);
    // push_back comes last in the chain, so the list gets only pairs with both texts set. If any
    // step fails, the unique_ptr still owns the pair and frees it.
    if (!pair || pair->mName.setTo(nameCopy.get()) != android::NO_ERROR ||
        pair->mValue.setTo(valueCopy.get()) != android::NO_ERROR || !values.push_back(pair.get())) {
        return false;
    }
    // The list now holds the pointer; the caller deletes the pairs once the database has seen
    // them.
    pair.release();
    return true;
}

} // namespace

// Collects the records first and hands them over in one call. A bad element ends the reading but
// not the call: of five records whose third has a null mValue, the first two still reach the
// database.
DMS_NATIVE(jint, dlnadmsSetCDSObject)(JNIEnv* env, jclass, jobjectArray records)
{
    android::List<_PirlContentValues*> values;
    // A null array counts as an empty one, so the database is then given an empty list.
    const jsize count = records != nullptr ? env->GetArrayLength(records) : 0;
    for (jsize i = 0; i < count; ++i) {
        // Deleted at once, so that a large array never fills the local-reference table.
        PirlLocalRef<jobject> element(env, env->GetObjectArrayElement(records, i));
        if (PirlJniUtil::ClearException(env) || !element) {
            PIRL_JNI_DLOG(ANDROID_LOG_WARN, "WARNING: GetObjectArrayElement() at %d", static_cast<int>(i));
            break;
        }
        if (!ReadContentValues(env, element.get(), values)) {
            break;
        }
    }
    {
        // The use covers only the hand-over. Reading the Java array beforehand and freeing the
        // pairs afterwards need no server, and so do not hold up a finalisation.
        PirlDmsServerUse use;
        MsDBManagerImpl* database = use.Held() ? PirlDmsState().database : nullptr;
        if (database != nullptr) {
            (void)database->SetCDSObject(values);
        }
    }
    // The pairs stay ours even after a successful hand-over, so the database must not keep these
    // pointers beyond the call. The loop also frees them when there was no server.
    for (_PirlContentValues* pair : values) {
        delete pair;
    }
    return 0;
}

DMS_NATIVE(jint, dlnadmsUpdateID)(JNIEnv*, jclass)
{
    PirlDmsServerUse use;
    MsDBManagerImpl* database = use.Held() ? PirlDmsState().database : nullptr;
    // The update counter is tested as well as the database. Without either the answer is 0, not a
    // negative code.
    if (database == nullptr || database->GetSystemUpdateID() == nullptr) {
        return 0;
    }
    return database->UpdateID();
}

DMS_NATIVE(jint, dlnadmsAddDmsContentHandlerFactoryCallback)(JNIEnv* env, jclass, jobject factory)
{
    PIRL_JNI_LOG(ANDROID_LOG_DEBUG, "dlnadmsAddDmsContentHandlerFactoryCallback");
    (void)PirlDmsContentHandlerFactoryCallback::addCallback(env, factory);
    // The outcome of the registration is not passed on. The CDS action factory natives differ in
    // this: they return the status.
    return 0;
}

DMS_NATIVE(jint, dlnadmsRemoveDmsContentHandlerFactoryCallback)(JNIEnv* env, jclass)
{
    PIRL_JNI_LOG(ANDROID_LOG_DEBUG, "dlnadmsRemoveDmsContentHandlerFactoryCallback");
    (void)PirlDmsContentHandlerFactoryCallback::removeCallback(env);
    return 0;
}

// Registers the factory in a class-wide slot, so it needs no server. The status is returned
// unchanged.
DMS_NATIVE(jint, dlnadmsAddCdsActionFactoryCallback)(JNIEnv* env, jclass, jobject factory)
{
    PIRL_JNI_LOG(ANDROID_LOG_DEBUG, "dlnadmsAddCdsActionFactoryCallback");
    return pirldms::PirlCdsActionFactoryCallback::addCallback(env, factory);
}

DMS_NATIVE(jint, dlnadmsRemoveCdsActionFactoryCallback)(JNIEnv* env, jclass)
{
    PIRL_JNI_LOG(ANDROID_LOG_DEBUG, "dlnadmsRemoveCdsActionFactoryCallback");
    return pirldms::PirlCdsActionFactoryCallback::removeCallback(env);
}

DMS_NATIVE(jint, dlnadmsAddPirlContentHandlerCallback)(JNIEnv* env, jclass, jobject callback)
{
    PIRL_JNI_LOG(ANDROID_LOG_DEBUG, "dlnadmsAddPirlContentHandlerCallback");
    (void)PirlContentHandlerCallback::addCallback(env, callback);
    return 0;
}

DMS_NATIVE(jint, dlnadmsRemovePirlContentHandlerCallback)(JNIEnv* env, jclass)
{
    PIRL_JNI_LOG(ANDROID_LOG_DEBUG, "dlnadmsRemovePirlContentHandlerCallback");
    (void)PirlContentHandlerCallback::removeCallback(env);
    return 0;
}
