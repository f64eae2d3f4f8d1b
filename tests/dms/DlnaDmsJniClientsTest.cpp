// The client, registration-mode, property and text natives of DlnaDmsJni in a real VM
// (-Xcheck:jni), on an access control built as dlnadmsInitialize builds it.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "MsDBManagerImpl.h"
#include "PirlDmsServerState.h"
#include "PirlDmsServerTexts.h"
#include "PirlFixedContainer.h"
#include "PirlNetworkAccessControl.h"
#include "PirlTestJvmLoaded.h"
#include "VaskStatus.h"

// Calls the exported natives directly as C functions, hands them real Java objects and compares
// their answers with the native state behind them. No initialisation native runs: the fixture
// places its own access control in PirlDmsState(), and the container test places a database there
// in the same way. That state and PirlDmsServerTexts are shared by the whole process, so the
// fixture clears them around a test. The macro declares the natives, and its ## drops the comma
// for those without further arguments.
#define DMS(ret, name, ...)                                                                                  \
    extern "C" ret Java_com_tavo_pirl_dlna_DlnaDmsJni_##name(JNIEnv*, jclass, ##__VA_ARGS__)
DMS(jint, dlnadmsGetRegMode);
DMS(jint, dlnadmsSetRegMode, jint);
DMS(jint, dlnadmsGetClientCount, jint);
DMS(jobject, dlnadmsGetClientInfo, jint, jint);
DMS(jint, dlnadmsAddClient, jobject);
DMS(jint, dlnadmsRemoveClient, jobject);
DMS(jint, dlnadmsUpdateClient, jobject);
DMS(jint, dlnadmsSetProperty, jstring, jstring);
DMS(jint, dlnadmsSetXAvServerInfo, jstring, jstring, jstring, jstring, jstring);
DMS(jstring, dlnadmsGetUDN);
DMS(jstring, dlnadmsGetFN);
DMS(jint, dlnadmsSetCDSObject, jobjectArray);

namespace
{

class DlnaDmsJniClientsTest : public PirlJvmTest
{
  protected:
    void SetUp() override
    {
        // A failure in the base set-up ends this method here, so nothing below runs without a VM.
        ASSERT_NO_FATAL_FAILURE(PirlJvmTest::SetUp());
        // The texts outlive a test. Without this a name set by an earlier test would show up where
        // null is expected.
        PirlDmsServerTexts::Reset();
    }
    // Works for tests that did not call Start as well, because Stop copes with a null control. The
    // last check fails a test that left a Java exception pending in the shared VM.
    void TearDown() override
    {
        Stop();
        PirlDmsServerTexts::Reset();
        EXPECT_FALSE(env->ExceptionCheck());
    }
    // Builds the access control that the natives will find. The default of two allowed entries is
    // raised by the list test. A failed assertion in here returns from Start and does not by
    // itself end the test that called it.
    void Start(int allowedMax = 2)
    {
        control = new PirlNetworkAccessControl(VaskCsvString("lo"), 8080, 8200, allowedMax, 2, 2);
        ASSERT_NE(control->getNacInstance(), nullptr);
        // With automatic mode off dlnadmsGetRegMode answers 1; with it on, 0.
        control->getNacInstance()->SetAutoMode(false);
        // Published last, once the control is complete and its mode is set. The shared state
        // borrows the pointer, and the fixture keeps ownership.
        PirlDmsState().accessControl = control;
    }
    // Clears the shared pointer before the delete, so that a native called afterwards finds null
    // and refuses instead of using freed memory. A second call does no harm, since control is null
    // by then.
    void Stop()
    {
        PirlDmsState().accessControl = nullptr;
        delete control;
        control = nullptr;
    }
    // A null text becomes a Java null, which lets a case send an absent value as distinct from an
    // empty one. The result is a local reference that the caller has to release.
    jstring S(const char* text) { return text != nullptr ? env->NewStringUTF(text) : nullptr; }
    // Builds a ClientInfo with its no-argument constructor and then fills the fields one by one. A
    // null text leaves the matching field null, which is how the unreadable record is made. The
    // caller releases the returned local reference.
    jobject Client(int mode, const char* mac, const char* ip, const char* name, const char* av)
    {
        jclass cls = env->FindClass("com/tavo/pirl/dlna/ClientInfo");
        jobject object = env->NewObject(cls, env->GetMethodID(cls, "<init>", "()V"));
        env->SetIntField(object, env->GetFieldID(cls, "mModeFlag", "I"), mode);
        const char* fields[] = {"mMacAddress", "mIpAddress", "mFriendlyName", "mAvClientInfo"};
        const char* values[] = {mac, ip, name, av};
        for (int i = 0; i < 4; ++i) {
            jstring s = S(values[i]);
            env->SetObjectField(object, env->GetFieldID(cls, fields[i], "Ljava/lang/String;"), s);
            // The object now holds the string itself, so the local reference can go. Test code is
            // not a Java native method, so no return to Java would free it.
            env->DeleteLocalRef(s);
        }
        env->DeleteLocalRef(cls);
        return object;
    }
    // Reads a String field by name. Chars releases the string, while the object stays with the
    // caller.
    std::string Field(jobject object, const char* field)
    {
        jclass cls = env->GetObjectClass(object);
        jstring s = static_cast<jstring>(
            env->GetObjectField(object, env->GetFieldID(cls, field, "Ljava/lang/String;")));
        env->DeleteLocalRef(cls);
        return Chars(s);
    }
    // Takes over the local reference and deletes it, so the argument must not be used afterwards.
    // A null string gives "(null)", which keeps it apart from an empty one: with nothing set, the
    // UDN reads as "" and the friendly name as "(null)".
    std::string Chars(jstring s)
    {
        if (s == nullptr) {
            return "(null)";
        }
        // JNI returns modified UTF-8. It equals ordinary UTF-8 for the accented letter and the
        // replacement character compared here, but a character above U+FFFF comes back as six
        // bytes instead of four, which is why the emoji test counts UTF-16 units.
        const char* chars = env->GetStringUTFChars(s, nullptr);
        std::string out(chars);
        env->ReleaseStringUTFChars(s, chars);
        env->DeleteLocalRef(s);
        return out;
    }
    int Mode(jobject object)
    {
        jclass cls = env->GetObjectClass(object);
        int mode = env->GetIntField(object, env->GetFieldID(cls, "mModeFlag", "I"));
        env->DeleteLocalRef(cls);
        return mode;
    }
    // Clients added here share one IP address, name and AV text, so the MAC text alone tells the
    // entries apart.
    int Add(int mode, const char* mac)
    {
        jobject client = Client(mode, mac, "10.0.0.9", "Phone", "mn=\"X\"");
        int result = Java_com_tavo_pirl_dlna_DlnaDmsJni_dlnadmsAddClient(env, nullptr, client);
        env->DeleteLocalRef(client);
        return result;
    }

    // Owned by the fixture and null until Start has run.
    PirlNetworkAccessControl* control = nullptr;
};

// Start is not called, so the natives meet a null access control. Commands and the mode query
// answer -1, the count is 0 and the lookup gives null, so a caller can loop over the count without
// a special case.
TEST_F(DlnaDmsJniClientsTest, BeforeInitialisationEveryClientNativeRefuses)
{
    jobject client = Client(0, "02:00:00:00:00:09", "10.0.0.9", "n", "a");
    EXPECT_EQ(Java_com_tavo_pirl_dlna_DlnaDmsJni_dlnadmsGetRegMode(env, nullptr), -1);
    EXPECT_EQ(Java_com_tavo_pirl_dlna_DlnaDmsJni_dlnadmsSetRegMode(env, nullptr, 0), -1);
    EXPECT_EQ(Java_com_tavo_pirl_dlna_DlnaDmsJni_dlnadmsGetClientCount(env, nullptr, 100), 0);
    EXPECT_EQ(Java_com_tavo_pirl_dlna_DlnaDmsJni_dlnadmsGetClientInfo(env, nullptr, 100, 0), nullptr);
    EXPECT_EQ(Java_com_tavo_pirl_dlna_DlnaDmsJni_dlnadmsAddClient(env, nullptr, client), -1);
    EXPECT_EQ(Java_com_tavo_pirl_dlna_DlnaDmsJni_dlnadmsRemoveClient(env, nullptr, client), -1);
    EXPECT_EQ(Java_com_tavo_pirl_dlna_DlnaDmsJni_dlnadmsUpdateClient(env, nullptr, client), -1);
    env->DeleteLocalRef(client);
    // The property is accepted and changes nothing yet.
    EXPECT_EQ(Java_com_tavo_pirl_dlna_DlnaDmsJni_dlnadmsSetProperty(
                  env, nullptr, S("PirlDmsSkipGettingMacAddress"), S("true")),
              0);
    // SetUp cleared the texts, and an unset name reaches Java as null, not as an empty string.
    EXPECT_EQ(Chars(Java_com_tavo_pirl_dlna_DlnaDmsJni_dlnadmsGetFN(env, nullptr)), "(null)");
}

TEST_F(DlnaDmsJniClientsTest, ClientListsByModeWithAddressKeys)
{
    Start(4);
    EXPECT_EQ(Java_com_tavo_pirl_dlna_DlnaDmsJni_dlnadmsGetRegMode(env, nullptr), 1);
    EXPECT_EQ(Add(0, "02:00:00:00:00:01"), VASK_OK);
    EXPECT_EQ(Add(1, "ip:10.0.0.2"), VASK_OK); // a client without a readable MAC
    EXPECT_EQ(Add(1, "ip:10.0.0.3"), VASK_OK);
    EXPECT_EQ(Add(2, "02:00:00:00:00:04"), VASK_OK);
    EXPECT_EQ(Add(7, "02:00:00:00:00:05"), VASK_OK); // any other flag is allowed
    EXPECT_EQ(Add(0, ""), -1);                       // never keyed by the empty text
    struct Case {
        int mode;
        int count;
    };
    // Five additions succeeded. Mode 0 counts 01 and 05, mode 1 the two address keys and mode 2
    // only 04, while 100 stands for the sum of the lists. Modes 3 and -1 name no list and count
    // zero.
    const Case counts[] = {{100, 5}, {0, 2}, {1, 2}, {2, 1}, {3, 0}, {-1, 0}};
    for (const Case& c : counts) {
        EXPECT_EQ(Java_com_tavo_pirl_dlna_DlnaDmsJni_dlnadmsGetClientCount(env, nullptr, c.mode), c.count)
            << c.mode;
    }
    std::string pending;
    // The two pending clients may come in either order, so their keys are collected and compared
    // with both sequences. Index 2, one past the end, and index 0 of a mode without a list give
    // null below.
    for (int i = 0; i < 2; ++i) {
        jobject info = Java_com_tavo_pirl_dlna_DlnaDmsJni_dlnadmsGetClientInfo(env, nullptr, 1, i);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(Mode(info), 1);
        EXPECT_EQ(Field(info, "mFriendlyName"), "Phone");
        EXPECT_EQ(Field(info, "mAvClientInfo"), "mn=\"X\"");
        pending += Field(info, "mMacAddress") + ";";
        env->DeleteLocalRef(info);
    }
    EXPECT_TRUE(pending == "ip:10.0.0.2;ip:10.0.0.3;" || pending == "ip:10.0.0.3;ip:10.0.0.2;") << pending;
    EXPECT_EQ(Java_com_tavo_pirl_dlna_DlnaDmsJni_dlnadmsGetClientInfo(env, nullptr, 1, 2), nullptr);
    EXPECT_EQ(Java_com_tavo_pirl_dlna_DlnaDmsJni_dlnadmsGetClientInfo(env, nullptr, 3, 0), nullptr);

    // Allowing one MAC-less client leaves the other pending.
    jobject update = Client(0, "ip:10.0.0.2", "10.0.0.2", "Tablet", "");
    // The entry is found by the text in mMacAddress, here the address key, and moves to the list
    // named by the mode. Its twin with another address must not move along.
    EXPECT_EQ(Java_com_tavo_pirl_dlna_DlnaDmsJni_dlnadmsUpdateClient(env, nullptr, update), VASK_OK);
    EXPECT_EQ(control->getNacInstance()->GetEntryState(VaskString("ip:10.0.0.2")), VASK_NAC_STATE_ALLOWED);
    EXPECT_EQ(control->getNacInstance()->GetEntryState(VaskString("ip:10.0.0.3")), VASK_NAC_STATE_PENDING);
    // The same record serves for the removal, which takes the total from five to four.
    EXPECT_EQ(Java_com_tavo_pirl_dlna_DlnaDmsJni_dlnadmsRemoveClient(env, nullptr, update), VASK_OK);
    EXPECT_EQ(Java_com_tavo_pirl_dlna_DlnaDmsJni_dlnadmsGetClientCount(env, nullptr, 100), 4);
    env->DeleteLocalRef(update);

    // A record that cannot be read is refused.
    jobject broken = Client(0, "02:00:00:00:00:06", "10.0.0.6", nullptr, "");
    // The null friendly name makes the record unreadable. An empty text is accepted, as the update
    // above shows with its AV text.
    EXPECT_EQ(Java_com_tavo_pirl_dlna_DlnaDmsJni_dlnadmsAddClient(env, nullptr, broken), -1);
    env->DeleteLocalRef(broken);
}

// Modes 0 and 1 have to read back as they were set. The second half sets properties on the same
// access control and reads the effect from the control itself.
TEST_F(DlnaDmsJniClientsTest, RegistrationModeAndSkipProperty)
{
    Start();
    EXPECT_EQ(Java_com_tavo_pirl_dlna_DlnaDmsJni_dlnadmsSetRegMode(env, nullptr, 0), 0);
    EXPECT_EQ(Java_com_tavo_pirl_dlna_DlnaDmsJni_dlnadmsGetRegMode(env, nullptr), 0);
    EXPECT_EQ(Java_com_tavo_pirl_dlna_DlnaDmsJni_dlnadmsSetRegMode(env, nullptr, 1), 0);
    EXPECT_EQ(Java_com_tavo_pirl_dlna_DlnaDmsJni_dlnadmsGetRegMode(env, nullptr), 1);

    struct Case {
        const char* key;
        const char* value;
        int result;
        bool skip;
    };
    // The rows build on one another. Row one turns skipping on whatever the case of the value, row
    // two turns it off and row three turns it on again. The four refused rows then expect it still
    // on, and the last of them carries "false" to show that a foreign key does not switch it off.
    const Case cases[] = {
        {"PirlDmsSkipGettingMacAddress", "TRUE", 0, true},
        {"PirlDmsSkipGettingMacAddress", "false", 0, false},
        {"PirlDmsSkipGettingMacAddressAndMore", "trueish", 0, true}, // both compared by their prefix
        {"PirlDmsSkipGettingMacAddress", "", -1, true},
        {"", "true", -1, true},
        {"PirlDmsSkipGettingMac", "true", -1, true},
        {"OtherKey", "false", -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        jstring k = S(c.key), v = S(c.value);
        EXPECT_EQ(Java_com_tavo_pirl_dlna_DlnaDmsJni_dlnadmsSetProperty(env, nullptr, k, v), c.result);
        EXPECT_EQ(control->getNacInstance()->IsSkipGettingMacAddress(), c.skip);
        env->DeleteLocalRef(k);
        env->DeleteLocalRef(v);
    }
    // A null key is refused like an empty one.
    EXPECT_EQ(Java_com_tavo_pirl_dlna_DlnaDmsJni_dlnadmsSetProperty(env, nullptr, nullptr, S("true")), -1);
}

// The two null arguments come out differently: hn stays null while mn becomes an empty text. Code
// that uses the filled structure has to expect both.
TEST_F(DlnaDmsJniClientsTest, ServerInfoAndTextsFromJava)
{
    EXPECT_EQ(Java_com_tavo_pirl_dlna_DlnaDmsJni_dlnadmsSetXAvServerInfo(env, nullptr, S("5.0"), nullptr,
                                                                         S("Maker"), nullptr, S("1.2")),
              0);
    PometDeviceInformation parts;
    ASSERT_EQ(PirlDmsServerTexts::FillServerInfo(&parts), 0);
    EXPECT_STREQ(parts.av, "5.0");
    EXPECT_EQ(parts.hn, nullptr);
    EXPECT_STREQ(parts.cn, "Maker");
    EXPECT_STREQ(parts.mn, "");
    EXPECT_STREQ(parts.mv, "1.2");
    // The strings in the structure have to be given back through FreeInfo.
    PirlDmsServerTexts::FreeInfo(&parts);

    // Texts handed to Java go through the UTF-8 decoder.
    ASSERT_EQ(PirlDmsServerTexts::SetFriendlyName("Caf\xC3\xA9 \xFF"), 0);
    EXPECT_EQ(Chars(Java_com_tavo_pirl_dlna_DlnaDmsJni_dlnadmsGetFN(env, nullptr)),
              "Caf\xC3\xA9 \xEF\xBF\xBD");
    // No initialisation has set a UDN, and the answer is an empty string where an unset name gives
    // null.
    EXPECT_EQ(Chars(Java_com_tavo_pirl_dlna_DlnaDmsJni_dlnadmsGetUDN(env, nullptr)), "");
}

// The records are read element by element through each element's own class; the walk stops
// at a null element or one it cannot read, and what came before is applied.
TEST_F(DlnaDmsJniClientsTest, SetCdsObjectAppliesTheRecordsBeforeTheFirstBadElement)
{
    using pirldms::PirlFixedContainer;
    pirldms::MsDBManagerImpl database;
    // The shared state now points at a local object, so it has to be cleared again before this
    // test returns.
    PirlDmsState().database = &database;
    const char* first = PirlFixedContainer::getContainerID(0);
    const char* second = PirlFixedContainer::getContainerID(1);
    jclass valueClass = env->FindClass("com/tavo/pirl/dlna/TestContentValue");
    jclass nameOnlyClass = env->FindClass("com/tavo/pirl/dlna/TestNameOnly");
    jmethodID newValue = env->GetMethodID(valueClass, "<init>", "(Ljava/lang/String;Ljava/lang/String;)V");
    jmethodID newNameOnly = env->GetMethodID(nameOnlyClass, "<init>", "(Ljava/lang/String;)V");
    // Makes one name and value pair. A container's record is a run of such pairs between "{" and
    // "}", with @id choosing the container that the following values apply to.
    auto record = [&](const char* name, const char* value) {
        jstring n = S(name), v = S(value);
        jobject object = env->NewObject(valueClass, newValue, n, v);
        env->DeleteLocalRef(n);
        env->DeleteLocalRef(v);
        return object;
    };
    // Elements start out null, so the null-element case simply leaves index 4 unfilled.
    auto array = [&](int n) { return env->NewObjectArray(n, env->FindClass("java/lang/Object"), nullptr); };
    // The array keeps the object alive, so the local reference is dropped at once. The loop over
    // ten thousand elements depends on this.
    auto put = [&](jobjectArray a, int i, jobject o) {
        env->SetObjectArrayElement(a, i, o);
        env->DeleteLocalRef(o);
    };
    struct Case {
        const char* name;
        int bad; // what stands at index 4, after the first container's record: 0 none, 1 null, 2 no mValue
        const char* secondTitle;
    };
    // With nothing bad the second title becomes "Second". In the other two cases the walk ends at
    // index 4, and the title stays at the "S" set before the call.
    const Case cases[] = {
        {"all read", 0, "Second"}, {"null element", 1, "S"}, {"element without mValue", 2, "S"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The containers live in a singleton that keeps titles from one case to the next, so both
        // are set back to known values first.
        PirlFixedContainer::GetInstance()->setTitle(0, "F");
        PirlFixedContainer::GetInstance()->setTitle(1, "S");
        jobjectArray records = array(9);
        put(records, 0, record("{", ""));
        put(records, 1, record("@id", first));
        put(records, 2, record("dc:title", "First"));
        put(records, 3, record("}", ""));
        // This object carries the name "{" but has no mValue field. Looking that field up raises a
        // Java exception, which the native has to clear before it returns.
        if (c.bad == 2) {
            jstring n = S("{");
            put(records, 4, env->NewObject(nameOnlyClass, newNameOnly, n));
            env->DeleteLocalRef(n);
        } else if (c.bad == 0) {
            put(records, 4, record("{", ""));
        }
        put(records, 5, record("@id", second));
        put(records, 6, record("dc:title", "Second"));
        put(records, 7, record("}", ""));
        // A record that is opened and not closed at the end of the array does not turn the result
        // into an error.
        put(records, 8, record("{", ""));
        // The result is 0 even when the walk stops early, so the caller cannot tell from it how
        // much was applied.
        EXPECT_EQ(Java_com_tavo_pirl_dlna_DlnaDmsJni_dlnadmsSetCDSObject(env, nullptr, records), 0);
        EXPECT_FALSE(env->ExceptionCheck());
        EXPECT_STREQ(PirlFixedContainer::GetInstance()->getTitle(0).string(), "First");
        EXPECT_STREQ(PirlFixedContainer::GetInstance()->getTitle(1).string(), c.secondTitle);
        env->DeleteLocalRef(records);
    }

    // Ten thousand elements stay within the local-reference table (the checker would say).
    const int n = 10000;
    jobjectArray many = array(n);
    // The pairs stand outside any braces, so this part loads the walk itself and describes no
    // container.
    for (int i = 0; i < n; ++i) {
        put(many, i, record(i % 2 == 0 ? "dc:creator" : "upnp:genre", "x"));
    }
    EXPECT_EQ(Java_com_tavo_pirl_dlna_DlnaDmsJni_dlnadmsSetCDSObject(env, nullptr, many), 0);
    // A null array counts as nothing to apply and also gives 0.
    EXPECT_EQ(Java_com_tavo_pirl_dlna_DlnaDmsJni_dlnadmsSetCDSObject(env, nullptr, nullptr), 0);
    env->DeleteLocalRef(many);
    env->DeleteLocalRef(valueClass);
    env->DeleteLocalRef(nameOnlyClass);
    // Stop in TearDown clears the access control but not this pointer, and the database is
    // destroyed when the test returns.
    PirlDmsState().database = nullptr;
}

// The kept text may use the whole 255 bytes but must not end inside a character. The three leading
// letters make 63 characters end exactly on the limit, the case where a cut that is off by one
// would lose a character.
TEST_F(DlnaDmsJniClientsTest, FriendlyNameIsCutAt255BytesOnAWholeCharacter)
{
    // The loop ends at 303 bytes, that is 3 + 75 * 4, well past the limit.
    std::string name(3, 'a');
    while (name.size() < 300) {
        name += "\xF0\x9F\x8E\xB5"; // a four-byte character
    }
    ASSERT_EQ(PirlDmsServerTexts::SetFriendlyName(name.c_str()), 0);
    // 3 + 63 * 4 bytes: the 64th character would end past byte 255.
    std::unique_ptr<char[]> kept(PirlDmsServerTexts::CopyFriendlyName());
    EXPECT_EQ(std::string(kept.get()), name.substr(0, 255));
    jstring java = Java_com_tavo_pirl_dlna_DlnaDmsJni_dlnadmsGetFN(env, nullptr);
    // The kept text has 129 UTF-16 units. A decoder that broke up the four-byte characters would
    // give another length.
    EXPECT_EQ(env->GetStringLength(java), 3 + 63 * 2); // each a surrogate pair
    env->DeleteLocalRef(java);
    // A null name is accepted and clears the stored one.
    ASSERT_EQ(PirlDmsServerTexts::SetFriendlyName(nullptr), 0);
    EXPECT_EQ(Chars(Java_com_tavo_pirl_dlna_DlnaDmsJni_dlnadmsGetFN(env, nullptr)), "(null)");
}

} // namespace
