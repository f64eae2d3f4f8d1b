// The JNI helpers against a real VM (-Xcheck:jni): text both ways, field and setter access
// on a probe class, environments of native threads, the error names and the exception.
#include <string.h>

#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "PirlAndroidLogCapture.h"
#include "PirlJniLoad.h"
#include "PirlJniUtil.h"
#include "PirlTestJvmLoaded.h"

namespace
{

// Calls each JNI helper on a live probe object and checks the outcome by another route: plain JNI
// reads, the opposite helper, or the captured log. SetUp opens one local frame per test and
// creates the object inside it, so cls and obj are local references, usable only on the test's
// thread and only until TearDown pops the frame. Test bodies typically write through a setter,
// then read back with Units, Field or a getter. An exception left pending by any helper fails the
// test at teardown.
class PirlJniUtilTest : public PirlJvmTest
{
  protected:
    void SetUp() override
    {
        // A fatal failure in the base returns only from the base's SetUp, so it is passed on here
        // before env is used.
        ASSERT_NO_FATAL_FAILURE(PirlJvmTest::SetUp());
        // Room for at least 64 local references. The frame also collects those the tests never
        // delete, such as the objects that getters return.
        ASSERT_EQ(env->PushLocalFrame(64), 0);
        cls = env->FindClass("com/tavo/pirl/dlna/FieldProbe");
        ASSERT_NE(cls, nullptr);
        obj = env->NewObject(cls, env->GetMethodID(cls, "<init>", "()V"));
        ASSERT_NE(obj, nullptr);
    }
    void TearDown() override
    {
        // Catches a helper that left an exception behind even when the test body never looked for
        // one.
        EXPECT_FALSE(env->ExceptionCheck());
        // Null means that no reference is carried out: cls, obj and every leftover local die here
        // together.
        env->PopLocalFrame(nullptr);
    }

    // Compares UTF-16 units, so surrogates and U+FFFD show up exactly as Java holds them. A null
    // string becomes a visible marker, which turns a failed conversion into a mismatch rather than
    // a crash.
    std::u16string Units(jstring s)
    {
        if (s == nullptr) {
            return u"<null>";
        }
        const jchar* chars = env->GetStringChars(s, nullptr);
        // The length comes from the VM because GetStringChars does not promise a terminator and a
        // Java string may contain U+0000.
        std::u16string text(reinterpret_cast<const char16_t*>(chars), env->GetStringLength(s));
        env->ReleaseStringChars(s, chars);
        return text;
    }
    // Reads a String field with raw JNI, independent of the helpers under test. The bytes are
    // modified UTF-8, which equals standard UTF-8 only without U+0000 and characters above U+FFFF,
    // so expected values must keep to that range.
    std::string Field(const char* name)
    {
        jstring s =
            static_cast<jstring>(env->GetObjectField(obj, env->GetFieldID(cls, name, "Ljava/lang/String;")));
        if (s == nullptr) {
            return "<null>";
        }
        const char* chars = env->GetStringUTFChars(s, nullptr);
        std::string text(chars);
        env->ReleaseStringUTFChars(s, chars);
        return text;
    }

    jclass cls = nullptr;
    jobject obj = nullptr;
};

TEST_F(PirlJniUtilTest, LoadReadsTheLogSwitch)
{
    EXPECT_EQ(gLogEnabled, 1); // Log.DEBUG is true in the app's classes
    EXPECT_EQ(PirlJniUtil::GetVM(), gVM);
}

// Network text in standard UTF-8: well-formed sequences keep their characters, every byte
// that does not begin one becomes U+FFFD.
TEST_F(PirlJniUtilTest, NetworkTextIsDecodedStrictly)
{
    struct Case {
        const char* bytes;
        // Most bytes to read from the input; 0 reads up to the terminator.
        int limit;
        std::u16string expected;
    };
    // Replacement goes byte by byte, not once per broken sequence. In E2 82 'z' the lead byte
    // lacks its third byte and gives one U+FFFD, 82 cannot begin a sequence and gives another, and
    // 'z' is kept: three units. When adding rows, note that a hex escape swallows following hex
    // digits, so a letter from a to f right after one needs a split literal.
    const Case cases[] = {
        {"abc", 0, u"abc"},
        {"\xC3\xA9t\xC3\xA9", 0, u"\u00E9t\u00E9"},
        {"\xE2\x82\xAC", 0, u"\u20AC"},
        {"\xF0\x9F\x8E\xB5", 0, u"\U0001F3B5"},
        {"\xF4\x8F\xBF\xBF", 0, u"\U0010FFFF"},
        {"a\x80z", 0, u"a\uFFFDz"},                 // stray continuation byte
        {"ab\xE2\x82", 0, u"ab\uFFFD\uFFFD"},       // cut at the end
        {"\xE2\x82z", 0, u"\uFFFD\uFFFDz"},         // cut inside
        {"\xC0\xAF", 0, u"\uFFFD\uFFFD"},           // overlong '/'
        {"\xE0\x80\xAF", 0, u"\uFFFD\uFFFD\uFFFD"}, // overlong
        {"\xF0\x80\x80\xAF", 0, u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"\xED\xA0\xBC\xED\xBE\xB5", 0, u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"}, // encoded surrogates
        {"\xF4\x90\x80\x80", 0, u"\uFFFD\uFFFD\uFFFD\uFFFD"},                     // above U+10FFFF
        {"\xF5\xF8\xFF", 0, u"\uFFFD\uFFFD\uFFFD"},
        {"", 0, u""},
        {"abcdef", 3, u"abc"},
        {"a\xF0\x9F\x8E\xB5", 3, u"a\uFFFD\uFFFD"}, // the limit cuts the sequence
    };
    for (const Case& c : cases) {
        jstring s = NewStringUTF8s(env, c.bytes, c.limit);
        EXPECT_EQ(Units(s), c.expected) << "input: " << c.bytes;
        env->DeleteLocalRef(s);
    }
    // Null input gives a null reference, unlike the empty input above, which gives an empty Java
    // string.
    EXPECT_EQ(NewStringUTF8s(env, nullptr, 0), nullptr);
    // The member form takes no limit and must decode the same way: one character above U+FFFF, two
    // UTF-16 units.
    EXPECT_EQ(Units(PirlJniUtil::NewJStringUTF8s(env, "\xF0\x9F\x8E\xB5")), u"\U0001F3B5");
}

// This helper accepts the VM's own encoding first, so the bytes ED A0 BC ED BE B5 are read as the
// surrogates D83C DFB5 and give U+1F3B5, where the strict decoder gives six U+FFFD. Four-byte and
// cut sequences are not modified UTF-8; passed to NewStringUTF they would break its contract,
// which -Xcheck:jni reports.
TEST_F(PirlJniUtilTest, OwnTextThatIsNotModifiedUtf8NeverReachesTheVmRaw)
{
    EXPECT_EQ(Units(PirlJniUtil::NewJString(env, "plain")), u"plain");
    EXPECT_EQ(Units(PirlJniUtil::NewJString(env, "\xED\xA0\xBC\xED\xBE\xB5")), u"\U0001F3B5");
    EXPECT_EQ(Units(PirlJniUtil::NewJString(env, "x\xF0\x9F\x8E\xB5")), u"x\U0001F3B5");
    EXPECT_EQ(Units(PirlJniUtil::NewJString(env, "cut\xE2\x82")), u"cut\uFFFD\uFFFD");
}

// Copies from Java are standard UTF-8, whichever of the copying helpers makes them.
TEST_F(PirlJniUtilTest, JavaStringsBecomeStandardUtf8Copies)
{
    // A marker that is never dereferenced. It shows that a null string leaves the output pointer
    // unwritten, which a null start value could not tell from a cleared one.
    char* out = reinterpret_cast<char*>(0x1);
    EXPECT_EQ(PirlJniUtil::NewCString(env, nullptr, &out), PIRL_ERR_INVALID_ARG);
    EXPECT_EQ(out, reinterpret_cast<char*>(0x1));

    struct Case {
        std::u16string units;
        int status;
        const char* bytes;
    };
    // A lone surrogate has no UTF-8 form and becomes U+FFFD (EF BF BD). An embedded U+0000 is
    // refused, since a C string would end after "a"; that row passes the length 3 explicitly
    // because the constructor would otherwise stop at the zero too.
    const Case cases[] = {
        {u"caf\u00E9", PIRL_ERR_NONE, "caf\xC3\xA9"},
        {u"\u20AC", PIRL_ERR_NONE, "\xE2\x82\xAC"},
        {u"A\U0001F3B5", PIRL_ERR_NONE, "A\xF0\x9F\x8E\xB5"},
        {u"x\xD83Cy", PIRL_ERR_NONE, "x\xEF\xBF\xBDy"},               // lone high surrogate
        {u"\xDFB5\xD83C", PIRL_ERR_NONE, "\xEF\xBF\xBD\xEF\xBF\xBD"}, // pair in the wrong order
        {std::u16string(u"a\0b", 3), PIRL_ERR_INVALID_ARG, nullptr},
    };
    // The longest expected text is 6 bytes plus the terminator, so truncation cannot affect these
    // rows.
    char field[16];
    for (const Case& c : cases) {
        // NewString takes units and a length, so lone surrogates and the zero reach Java
        // unaltered; NewStringUTF could not carry them.
        jstring s = env->NewString(reinterpret_cast<const jchar*>(c.units.data()),
                                   static_cast<jsize>(c.units.size()));
        ASSERT_NE(s, nullptr);
        // Reset each turn: the previous block was deleted below, and a refused string must leave
        // this null.
        out = nullptr;
        EXPECT_EQ(PirlJniUtil::NewCString(env, s, &out), c.status);
        VaskString text;
        EXPECT_EQ(PirlJniUtil::GetCString(env, s, text), c.status);
        env->SetObjectField(obj, env->GetFieldID(cls, "mText", "Ljava/lang/String;"), s);
        EXPECT_EQ(PirlJniUtil::GetStrFromJObjField(env, cls, obj, "mText", field, sizeof(field)), c.status);
        // The same string travels in a one-element array, so the array helper is held to the same
        // bytes as the other three.
        jobjectArray array = PirlJniUtil::CreateStringArray(env, 1);
        env->SetObjectArrayElement(array, 0, s);
        env->SetObjectField(obj, env->GetFieldID(cls, "mTexts", "[Ljava/lang/String;"), array);
        char** strings = nullptr;
        int count = 0;
        int arrayStatus = PirlJniUtil::GetStrArrayFromJObjField(env, cls, obj, "mTexts", &strings, &count);
        // On success the caller owns the array and each element as separate new[] blocks, elements
        // freed first. On failure there is nothing to free, and the array helper reports
        // PIRL_ERR_FAILED where the others give PIRL_ERR_INVALID_ARG.
        if (c.bytes != nullptr) {
            EXPECT_STREQ(out, c.bytes);
            EXPECT_STREQ(text.CStr(), c.bytes);
            EXPECT_STREQ(field, c.bytes);
            ASSERT_EQ(arrayStatus, PIRL_ERR_NONE);
            EXPECT_STREQ(strings[0], c.bytes);
            delete[] strings[0];
            delete[] strings;
        } else {
            EXPECT_EQ(out, nullptr);
            EXPECT_EQ(arrayStatus, PIRL_ERR_FAILED);
        }
        delete[] out;
        env->DeleteLocalRef(array);
        env->DeleteLocalRef(s);
    }

    jstring empty = env->NewStringUTF("");
    // CreateCString treats null as empty text and still allocates, so the caller has a block to
    // delete either way. NewCString and GetCString refuse null instead.
    for (jstring s : {static_cast<jstring>(nullptr), empty}) {
        out = nullptr;
        ASSERT_EQ(PirlJniUtil::CreateCString(env, s, &out), PIRL_ERR_NONE);
        EXPECT_STREQ(out, "");
        delete[] out;
    }
    VaskString text;
    EXPECT_EQ(PirlJniUtil::GetCString(env, nullptr, text), PIRL_ERR_INVALID_ARG);

    jobjectArray array = PirlJniUtil::CreateStringArray(env, 3);
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(env->GetArrayLength(array), 3);
    // Any nonzero jboolean collapses to exactly 1.
    EXPECT_EQ(PirlJniUtil::ConvertJBool2Int(7), 1);
    EXPECT_EQ(PirlJniUtil::ConvertJBool2Int(JNI_FALSE), 0);
}

// Helpers with "Field" in their name write the field directly, while the others call a Java method
// by name. The probe's text, int, long and bool methods store under separate "called" names, so a
// value found there proves that the method ran.
TEST_F(PirlJniUtilTest, SettersStoreFieldsAndCallMethods)
{
    EXPECT_EQ(PirlJniUtil::SetCString2JObjField(env, cls, obj, "mText", "field"), 0);
    EXPECT_EQ(Field("mText"), "field");
    EXPECT_EQ(PirlJniUtil::SetCString2JObjField(env, cls, obj, "mText", nullptr), PIRL_ERR_INVALID_ARG);
    EXPECT_EQ(Field("mText"), "field"); // a null value leaves the field
    // FF never occurs in UTF-8, so the UTF8s variant stores U+FFFD, read back as EF BF BD.
    EXPECT_EQ(PirlJniUtil::SetCString2JObjFieldUTF8s(env, cls, obj, "mText", "bad\xFF"), 0);
    EXPECT_EQ(Field("mText"), "bad\xEF\xBF\xBD");
    EXPECT_EQ(PirlJniUtil::SetCString2JObj(env, cls, obj, "setText", "called"), 0);
    EXPECT_EQ(Field("calledText"), "called");

    EXPECT_EQ(PirlJniUtil::SetInt2JObjField(env, cls, obj, "mInt", -7), 0);
    EXPECT_EQ(PirlJniUtil::GetJIntFromJObjField(env, cls, obj, "mInt"), -7);
    EXPECT_EQ(PirlJniUtil::SetInt2JObj(env, cls, obj, "setInt", 12), 0);
    EXPECT_EQ(PirlJniUtil::GetJIntFromJObjField(env, cls, obj, "calledInt"), 12);
    // The values 2^40 and, below, -2^33 have all-zero low 32 bits, so a cut to int anywhere on the
    // way would read back as 0.
    EXPECT_EQ(PirlJniUtil::SetLong2JObjField(env, cls, obj, "mLong", 1LL << 40), 0);
    EXPECT_EQ(PirlJniUtil::GetJLongFromJObjField(env, cls, obj, "mLong"), 1LL << 40);
    EXPECT_EQ(PirlJniUtil::SetLong2JObj(env, cls, obj, "setLong", -(1LL << 33)), 0);
    EXPECT_EQ(PirlJniUtil::GetJLongFromJObjField(env, cls, obj, "calledLong"), -(1LL << 33));
    // Any nonzero int is stored as true, so 5 reads back as 1.
    EXPECT_EQ(PirlJniUtil::SetBool2JObjField(env, cls, obj, "mBool", 5), 0);
    EXPECT_EQ(PirlJniUtil::GetBoolFromJObjField(env, cls, obj, "mBool"), 1);
    EXPECT_EQ(PirlJniUtil::SetBool2JObj(env, cls, obj, "setBool", 1), 0);
    EXPECT_EQ(PirlJniUtil::GetBoolFromJObjField(env, cls, obj, "calledBool"), 1);

    jstring value = env->NewStringUTF("o");
    EXPECT_EQ(PirlJniUtil::SetJObj2JObjField(env, cls, obj, "mObject", "Ljava/lang/Object;", value), 0);
    // Two references to one object may differ as pointers, so identity has to be asked of the VM.
    EXPECT_TRUE(env->IsSameObject(
        PirlJniUtil::GetJObjFromJObjFiled(env, cls, obj, "mObject", "Ljava/lang/Object;"), value));
    EXPECT_EQ(PirlJniUtil::SetJObj2JObj(env, cls, obj, "setObject", "(Ljava/lang/Object;)V", value), 0);

    const int ints[] = {3, 1, 4};
    EXPECT_EQ(PirlJniUtil::SetIntArray2JObjField(env, cls, obj, "mInts", ints, 3), 0);
    EXPECT_EQ(PirlJniUtil::SetIntArray2JObj(env, cls, obj, "setInts", ints, 3), 0);
    int buffer[3] = {0, 0, 0};
    // Goes in as the buffer's capacity and comes back as the number of elements copied.
    int count = 3;
    EXPECT_EQ(PirlJniUtil::GetIntArrayFromJObj(env, cls, obj, "getInts", buffer, &count), 0);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(buffer[2], 4);

    const char* texts[] = {"one", nullptr, "thr\xF0\x9F\x8E\xB5"};
    // Storing accepts a null element; only the read below turns the array down.
    EXPECT_EQ(PirlJniUtil::SetStrArray2JObjField(env, cls, obj, "mTexts", texts, 3), 0);
    char** strings = nullptr;
    count = 0;
    // The null element is refused on the way back, and nothing leaks.
    EXPECT_EQ(PirlJniUtil::GetStrArrayFromJObjField(env, cls, obj, "mTexts", &strings, &count),
              PIRL_ERR_FAILED);
    const char* full[] = {"one", "thr\xF0\x9F\x8E\xB5"};
    EXPECT_EQ(PirlJniUtil::SetStrArray2JObjField(env, cls, obj, "mTexts", full, 2), 0);
    // Must be fatal, because the lines below index and delete what this call allocated.
    ASSERT_EQ(PirlJniUtil::GetStrArrayFromJObjField(env, cls, obj, "mTexts", &strings, &count), 0);
    ASSERT_EQ(count, 2);
    EXPECT_STREQ(strings[0], "one");
    EXPECT_STREQ(strings[1], "thr\xF0\x9F\x8E\xB5");
    for (int i = 0; i < count; ++i) {
        delete[] strings[i];
    }
    delete[] strings;

    EXPECT_EQ(PirlJniUtil::GetJIntFromJObj(env, cls, obj, "getInt"), 41);
    EXPECT_EQ(PirlJniUtil::GetBoolFromJObj(env, cls, obj, "isOn"), 1);
    jobject got = PirlJniUtil::GetJObjFromJObj(env, cls, obj, "getObject", "()Ljava/lang/Object;");
    EXPECT_NE(got, nullptr);
}

// Looking up a missing member makes the VM throw, and few JNI calls are allowed while an exception
// is pending. Each helper therefore has to clear it before returning, or the next row would
// already run in a broken state.
TEST_F(PirlJniUtilTest, MissingMembersAndThrowingMethodsReportWithoutPendingException)
{
    PirlAndroidLogCapture log;
    struct Case {
        const char* what;
        int result;
        int expected;
    };
    int buffer[1];
    int count = 1;
    char** strings = nullptr;
    char text[4];
    // The helpers run while this array is being initialised, in row order, so the log capture has
    // to exist before it. Failure values differ by kind: a failed int method gives -1, a failed
    // bool method 0, and a failed field read PIRL_ERR_FAILED. The "int field" row names an
    // existing String field: lookup goes by name and type together, so it fails like a missing
    // one.
    const Case cases[] = {
        {"string field", PirlJniUtil::SetCString2JObjField(env, cls, obj, "mNone", "x"), PIRL_ERR_FAILED},
        {"string setter", PirlJniUtil::SetCString2JObj(env, cls, obj, "setNone", "x"), PIRL_ERR_FAILED},
        {"int field", PirlJniUtil::SetInt2JObjField(env, cls, obj, "mText", 1), PIRL_ERR_FAILED},
        {"int getter", PirlJniUtil::GetJIntFromJObj(env, cls, obj, "getNone"), -1},
        {"int field read", PirlJniUtil::GetJIntFromJObjField(env, cls, obj, "mNone"), PIRL_ERR_FAILED},
        {"bool getter", PirlJniUtil::GetBoolFromJObj(env, cls, obj, "isNone"), 0},
        {"bool field read", PirlJniUtil::GetBoolFromJObjField(env, cls, obj, "mNone"), PIRL_ERR_FAILED},
        {"int array method", PirlJniUtil::GetIntArrayFromJObj(env, cls, obj, "getNone", buffer, &count),
         PIRL_ERR_FAILED},
        {"null int array", PirlJniUtil::GetIntArrayFromJObjField(env, cls, obj, "mInts", buffer, &count),
         PIRL_ERR_FAILED},
        {"null string array",
         PirlJniUtil::GetStrArrayFromJObjField(env, cls, obj, "mTexts", &strings, &count), PIRL_ERR_FAILED},
        {"string read", PirlJniUtil::GetStrFromJObjField(env, cls, obj, "mNone", text, sizeof(text)),
         PIRL_ERR_FAILED},
        {"throwing setter", PirlJniUtil::SetInt2JObj(env, cls, obj, "setThrows", 1), PIRL_ERR_FAILED},
        {"throwing getter", PirlJniUtil::GetJIntFromJObj(env, cls, obj, "getThrows"), -1},
        {"null name", PirlJniUtil::SetInt2JObjField(env, cls, obj, nullptr, 1), PIRL_ERR_INVALID_ARG},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.result, c.expected) << c.what;
    }
    EXPECT_FALSE(env->ExceptionCheck());
    // Matched literally, spelling included, so a change to the helpers' log text has to be made
    // here as well.
    EXPECT_TRUE(log.Contains("E/Pirl: Unknwon Error: mNone is not found"));
    EXPECT_TRUE(log.Contains("E/Pirl: Unknwon Error: setNone() is not found"));
    EXPECT_TRUE(log.Contains("Unknwon Error: CallObjectMethod() failed"));
    EXPECT_TRUE(log.Contains("Unknwon Error: GetObjectField() failed"));
    // The failed array reads left the capacity as it was.
    EXPECT_EQ(count, 1);
}

TEST_F(PirlJniUtilTest, ReadsAreBoundedByTheCallersBuffer)
{
    PirlAndroidLogCapture log;
    // Room for five bytes and the terminator.
    char text[6];
    EXPECT_EQ(PirlJniUtil::GetStrFromJObjField(env, cls, obj, "mText", text, sizeof(text)), 0);
    EXPECT_STREQ(text, ""); // a null field reads as empty
    PirlJniUtil::SetCString2JObjField(env, cls, obj, "mText", "12345");
    EXPECT_EQ(PirlJniUtil::GetStrFromJObjField(env, cls, obj, "mText", text, sizeof(text)), 0);
    EXPECT_STREQ(text, "12345");
    // Has to come before the first overlong read, since the capture keeps what was logged.
    EXPECT_FALSE(log.Contains("too long"));
    PirlJniUtil::SetCString2JObjField(env, cls, obj, "mText", "123456"); // exactly the buffer's size
    // A cut still reports success; only the log tells. Six bytes in a six-byte buffer lose the
    // last one to the terminator.
    EXPECT_EQ(PirlJniUtil::GetStrFromJObjField(env, cls, obj, "mText", text, sizeof(text)), 0);
    EXPECT_STREQ(text, "12345");
    EXPECT_TRUE(log.Contains("mText is too long. sz=6 val=123456"));
    // The text is 1234 C3 A9, six bytes. Keeping five would leave C3 without its partner, so the
    // cut moves back to the character's start and four remain.
    PirlJniUtil::SetCString2JObjFieldUTF8s(env, cls, obj, "mText", "1234\xC3\xA9"); // é does not fit
    EXPECT_EQ(PirlJniUtil::GetStrFromJObjField(env, cls, obj, "mText", text, sizeof(text)), 0);
    EXPECT_STREQ(text, "1234");

    const int ints[] = {1, 2, 3};
    PirlJniUtil::SetIntArray2JObjField(env, cls, obj, "mInts", ints, 3);
    int buffer[2] = {-1, -1};
    int count = 2;
    // Integers are not cut as text is: three elements for a capacity of two are refused outright,
    // with buffer and count untouched.
    EXPECT_EQ(PirlJniUtil::GetIntArrayFromJObjField(env, cls, obj, "mInts", buffer, &count), PIRL_ERR_NOMEM);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(buffer[0], -1);
    EXPECT_TRUE(log.Contains("invalid size. pName=mInts"));
}

TEST_F(PirlJniUtilTest, NativeThreadsAttachAndDetach)
{
    int attached = -1;
    // This thread already belongs to the VM, so the same environment comes back, and the flag 0
    // tells the caller not to detach.
    EXPECT_EQ(PirlJniUtil::GetJNIEnv(&attached), env);
    EXPECT_EQ(attached, 0);

    int threadAttached = -1;
    bool hadEnv = false;
    int detached = -1;
    jint afterDetach = JNI_OK;
    std::thread worker([&] {
        // The new thread is unknown to the VM, so this call attaches it. The flag 1 makes the
        // caller responsible for DetachVM before the thread ends.
        JNIEnv* own = PirlJniUtil::GetJNIEnv(&threadAttached);
        hadEnv = own != nullptr && own->FindClass("java/lang/String") != nullptr;
        detached = PirlJniUtil::DetachVM();
        JNIEnv* none = nullptr;
        // GetEnv only reports and never attaches, so it shows the state that DetachVM left.
        afterDetach = gVM->GetEnv(reinterpret_cast<void**>(&none), JNI_VERSION_1_4);
    });
    // The results are plain variables written by the worker; the join makes reading them here well
    // defined.
    worker.join();
    EXPECT_TRUE(hadEnv);
    EXPECT_EQ(threadAttached, 1);
    EXPECT_EQ(detached, 0);
    EXPECT_EQ(afterDetach, JNI_EDETACHED);
    EXPECT_EQ(PirlJniUtil::GetJNIEnv(nullptr, &attached), nullptr);
    EXPECT_EQ(attached, 0);
}

TEST_F(PirlJniUtilTest, ScopedReferencesAndFramesReleaseWhatTheyHold)
{
    // Far more references than a native's default capacity of 16: the checker would warn
    // if a frame or a scoped reference kept them.
    jstring kept = nullptr;
    for (int i = 0; i < 500; ++i) {
        // Capacity 4 covers one turn: three scoped strings and the result.
        PirlLocalFrame frame(env, 4);
        ASSERT_TRUE(frame.ok());
        for (int k = 0; k < 3; ++k) {
            PirlLocalRef<jstring> s(env, env->NewStringUTF("x"));
            ASSERT_TRUE(static_cast<bool>(s));
        }
        jstring result = env->NewStringUTF("result");
        if (i == 499) {
            // Pop ends the frame early and carries one reference out to the enclosing frame. In
            // the other 499 turns the destructor ends the frame and the result goes with it.
            kept = static_cast<jstring>(frame.Pop(result));
        }
    }
    EXPECT_EQ(Units(kept), u"result");
    PirlLocalRef<jstring> owned(env, env->NewStringUTF("y"));
    // After release the holder's destructor deletes nothing, and the reference lives on until the
    // test's own frame is popped.
    jstring released = owned.release();
    EXPECT_EQ(Units(released), u"y"); // still valid after its holder let go
}

TEST_F(PirlJniUtilTest, DefaultObjectsAreMadeOrFailWithNothingPending)
{
    struct Case {
        const char* className;
        bool made;
    };
    const Case cases[] = {
        {"com/tavo/pirl/dlna/FieldProbe", true},
        {"com/tavo/pirl/dlna/NoSuchClass", false}, // FindClass throws NoClassDefFoundError
        {"java/lang/Integer", false},              // no "()V" constructor
        {"java/lang/Number", false},               // abstract: NewObject throws
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.className);
        // Starts as a non-null garbage value, so the null check below proves that the helper wrote
        // the output on failure as well. Left unwritten, it would also be handed to madeClass for
        // deletion.
        jclass objectClass = reinterpret_cast<jclass>(&objectClass); // overwritten in every case
        PirlLocalRef<jobject> made(env, PirlJniUtil::NewDefaultObject(env, c.className, &objectClass));
        PirlLocalRef<jclass> madeClass(env, objectClass);
        EXPECT_FALSE(env->ExceptionCheck());
        EXPECT_EQ(static_cast<bool>(made), c.made);
        // The class reference comes back only together with an object; a class that was found but
        // could not be instantiated yields null too.
        EXPECT_EQ(objectClass != nullptr, c.made);
        if (c.made) {
            EXPECT_TRUE(env->IsSameObject(objectClass, cls));
            EXPECT_TRUE(env->IsInstanceOf(made.get(), cls));
        }
    }
}

TEST_F(PirlJniUtilTest, ErrorNamesAndTheThrownException)
{
    struct Case {
        int code;
        const char* name;
    };
    // Covers both sides of the gaps: 10 has a name and 11 does not, 17 has none and 18 does.
    // Unassigned codes, negative ones included, share the name of code 1.
    const Case cases[] = {
        {0, "PIRL_ERR_NONE"},        {1, "PIRL_ERR_UNKNOWN"},
        {5, "PIRL_ERR_NOMEM"},       {10, "PIRL_ERR_INVALID_STATE"},
        {11, "PIRL_ERR_UNKNOWN"},    {18, "PIRL_ERR_ACCES"},
        {25, "PIRL_ERR_TIMEDOUT"},   {31, "PIRL_ERR_INTR"},
        {32, "PIRL_ERR_UNKNOWN"},    {1001, "PIRL_ERR_MEDIASTORE_ERROR"},
        {1002, "PIRL_ERR_UNKNOWN"},  {-1, "PIRL_ERR_UNKNOWN"},
        {2, "PIRL_ERR_NOTIMPL"},     {3, "PIRL_ERR_FAILED"},
        {4, "PIRL_ERR_FATAL"},       {6, "PIRL_ERR_NOBUFS"},
        {7, "PIRL_ERR_NOT_FOUND"},   {8, "PIRL_ERR_NO_RESOURCE"},
        {9, "PIRL_ERR_INVALID_ARG"}, {17, "PIRL_ERR_UNKNOWN"},
        {19, "PIRL_ERR_PERM"},       {20, "PIRL_ERR_BADF"},
        {21, "PIRL_ERR_FAULT"},      {22, "PIRL_ERR_UNKNOWN"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(PirlJniUtil::GetErrorString(static_cast<pirl_error_t>(c.code)), c.name) << c.code;
    }

    // Unlike the other helpers, this one is meant to leave its exception pending for Java to
    // receive.
    PirlJniUtil::ThrowError(env, PIRL_ERR_NOMEM);
    jthrowable thrown = env->ExceptionOccurred();
    ASSERT_NE(thrown, nullptr);
    // Clearing comes before FindClass and the method calls, which may not run with an exception
    // pending. The local reference keeps the object alive.
    env->ExceptionClear();
    jclass type = env->FindClass("com/tavo/pirl/dlna/PirlException");
    EXPECT_TRUE(env->IsInstanceOf(thrown, type));
    jint code = env->CallIntMethod(thrown, env->GetMethodID(type, "getCode", "()I"));
    ASSERT_FALSE(env->ExceptionCheck());
    jstring message = static_cast<jstring>(
        env->CallObjectMethod(thrown, env->GetMethodID(type, "getMessage", "()Ljava/lang/String;")));
    ASSERT_FALSE(env->ExceptionCheck());
    EXPECT_EQ(code, 5);
    // The message joins the number, the name that GetErrorString gives for it, and a newline.
    EXPECT_EQ(Units(message), u"Pirl Native Error:5 (PIRL_ERR_NOMEM)\n");
}

} // namespace
