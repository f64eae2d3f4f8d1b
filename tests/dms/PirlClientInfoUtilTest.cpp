// ClientInfo records in a real VM (-Xcheck:jni) and the visitors that count and fetch the
// table's clients for the client natives.
#include <string.h>

#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "PirlClientInfoUtil.h"
#include "PirlGetEntryVisitor.h"
#include "PirlNumCheckVisitor.h"
#include "PirlTestJvmLoaded.h"
#include "VaskDevNacAccessClassifierImpl.h"
#include "VaskDevNacImpl.h"
#include "VaskStatus.h"

namespace
{

// Checks how Java ClientInfo records are written and read through JNI, how access modes map to
// table states, and how visitors count and pick clients in an access table. The VM cases build a
// record with CreateInstance, overwrite single fields through SetText, then read the result back
// with Parse or GetText. The plain cases at the end need no VM and share no state with the others.
// A VM case also fails if it leaves a Java exception pending, because TearDown looks for one.
class PirlClientInfoUtilTest : public PirlJvmTest
{
  protected:
    void TearDown() override { EXPECT_FALSE(env->ExceptionCheck()); }
    void SetText(jobject object, const char* field, const char* value)
    {
        jclass cls = env->GetObjectClass(object);
        // A null value stores a Java null, not an empty string; the parse case relies on this to
        // make a field missing.
        jstring s = value != nullptr ? env->NewStringUTF(value) : nullptr;
        env->SetObjectField(object, env->GetFieldID(cls, field, "Ljava/lang/String;"), s);
        if (s != nullptr) {
            env->DeleteLocalRef(s);
        }
        env->DeleteLocalRef(cls);
    }
    std::string GetText(jobject object, const char* field)
    {
        jclass cls = env->GetObjectClass(object);
        jstring s = static_cast<jstring>(
            env->GetObjectField(object, env->GetFieldID(cls, field, "Ljava/lang/String;")));
        env->DeleteLocalRef(cls);
        // A std::string cannot be built from a null pointer, so a Java null gets its own text and
        // stays distinct from an empty string.
        if (s == nullptr) {
            return "(null)";
        }
        const char* chars = env->GetStringUTFChars(s, nullptr);
        // The copy has to be made before ReleaseStringUTFChars, after which chars is no longer
        // valid.
        std::string out(chars);
        env->ReleaseStringUTFChars(s, chars);
        env->DeleteLocalRef(s);
        return out;
    }
};

TEST_F(PirlClientInfoUtilTest, ParseCutsEachTextToItsBufferOnWholeCharacters)
{
    jobject client = PirlClientInfoUtil::CreateInstance(env, 1, "mac", "ip", "name", "av");
    ASSERT_NE(client, nullptr);
    std::string longMac(30, 'a');
    std::string name;
    for (int i = 0; i < 70; ++i) {
        name += "\xC3\xA9"; // 140 bytes of two-byte characters: the cut may not split one
    }
    SetText(client, "mMacAddress", longMac.c_str());
    SetText(client, "mIpAddress", "255.255.255.255x");
    SetText(client, "mFriendlyName", name.c_str());
    SetText(client, "mAvClientInfo", std::string(300, 'v').c_str());

    int mode = 0;
    char mac[21], ip[16], friendly[129], av[257];
    ASSERT_EQ(PirlClientInfoUtil::Parse(env, client, &mode, mac, ip, friendly, av), 0);
    EXPECT_EQ(mode, 1);
    EXPECT_EQ(std::string(mac), std::string(20, 'a'));
    EXPECT_STREQ(ip, "255.255.255.255");
    EXPECT_EQ(strlen(friendly), 128u);
    // 128 bytes hold 64 of the 70 two-byte characters.
    EXPECT_EQ(std::string(friendly), name.substr(0, 128));
    EXPECT_EQ(strlen(av), 256u);

    // A missing value fails the whole record, a missing buffer is an argument error.
    SetText(client, "mFriendlyName", nullptr);
    EXPECT_EQ(PirlClientInfoUtil::Parse(env, client, &mode, mac, ip, friendly, av), 3);
    // The mode is reset to -1 although the record's own mode was readable, so a failed parse does
    // not leave the earlier 1 behind.
    EXPECT_EQ(mode, -1);
    EXPECT_EQ(PirlClientInfoUtil::Parse(env, client, &mode, nullptr, ip, friendly, av), 9);
    env->DeleteLocalRef(client);
}

TEST_F(PirlClientInfoUtilTest, CreateInstanceKeepsNullsAndDecodesMalformedText)
{
    jobject client =
        PirlClientInfoUtil::CreateInstance(env, 2, "ip:10.0.0.7", "10.0.0.7", nullptr, "mn=\"\xFF\"");
    ASSERT_NE(client, nullptr);
    jclass cls = env->GetObjectClass(client);
    EXPECT_EQ(env->GetIntField(client, env->GetFieldID(cls, "mModeFlag", "I")), 2);
    env->DeleteLocalRef(cls);
    EXPECT_EQ(GetText(client, "mMacAddress"), "ip:10.0.0.7");
    EXPECT_EQ(GetText(client, "mFriendlyName"), "(null)");
    // The byte FF is not valid UTF-8. It becomes the replacement character U+FFFD, which reads
    // back as the three bytes EF BF BD, and the text around it survives.
    EXPECT_EQ(GetText(client, "mAvClientInfo"), "mn=\"\xEF\xBF\xBD\"");
    env->DeleteLocalRef(client);
}

TEST(PirlClientInfoUtilPlainTest, ModeConversionsAndSeparator)
{
    struct Case {
        int mode;
        int state;
    };
    const Case cases[] = {{0, VASK_NAC_STATE_ALLOWED},
                          {1, VASK_NAC_STATE_PENDING},
                          {2, VASK_NAC_STATE_DENIED},
                          {100, VASK_NAC_STATE_NONE},
                          {-1, VASK_NAC_STATE_NONE}};
    for (const Case& c : cases) {
        EXPECT_EQ(PirlClientInfoUtil::ConvertPirlAccessModeToVaskNacState(c.mode), c.state) << c.mode;
        // Two modes, 100 and -1, share the NONE state, so NONE cannot be turned back into either
        // one. The way back is checked for the other three, and NONE itself gives -1 below.
        if (c.state != VASK_NAC_STATE_NONE) {
            EXPECT_EQ(
                PirlClientInfoUtil::ConvertToVaskNacStateToPirlAccessMode(static_cast<VaskNacState>(c.state)),
                c.mode);
        }
    }
    EXPECT_EQ(PirlClientInfoUtil::ConvertToVaskNacStateToPirlAccessMode(VASK_NAC_STATE_NONE), -1);
    EXPECT_TRUE(PirlClientInfoUtil::IsAccessModeAll(100));
    // An array and not a literal, because the separators are removed in place: 17 characters
    // shrink to 12.
    char mac[] = "02:1a:b3:00:00:0f";
    PirlClientInfoUtil::RemoveSeparator(mac, ':');
    EXPECT_STREQ(mac, "021ab300000f");
}

TEST(PirlClientInfoUtilPlainTest, VisitorsCountAndFetchByStateInVisitingOrder)
{
    VaskDevNacAccessClassifierImpl classifier(8080, 8200);
    VaskDevNacImpl table(classifier, nullptr, 8, 8, 8, 50, 0);
    struct Client {
        const char* mac;
        VaskNacState state;
    };
    const Client clients[] = {{"a", VASK_NAC_STATE_PENDING},
                              {"b", VASK_NAC_STATE_ALLOWED},
                              {"c", VASK_NAC_STATE_PENDING},
                              {"d", VASK_NAC_STATE_DENIED},
                              {"e", VASK_NAC_STATE_PENDING}};
    for (const Client& c : clients) {
        VaskDevNacEntryImpl* entry = new VaskDevNacEntryImpl;
        entry->SetMacAddress(c.mac);
        entry->SetIpAddress("10.0.0.1");
        entry->SetPhysicalUnitInfo(nullptr);
        ASSERT_EQ(table.AddEntry(VaskString(c.mac), entry, c.state), VASK_OK);
    }
    struct Count {
        int mode;
        int count;
    };
    // The visitor compares with table states, not with Java modes. Mode 0 means allowed on the
    // Java side, yet 0 counts nothing here although client b is allowed; a caller must convert
    // first. The value 100 matches all five clients, and an unknown value such as 7 gives 0
    // without an error.
    const Count counts[] = {
        {100, 5}, {VASK_NAC_STATE_PENDING, 3}, {VASK_NAC_STATE_ALLOWED, 1}, {0, 0}, {7, 0}};
    for (const Count& c : counts) {
        PirlNumCheckVisitor visitor(c.mode);
        ASSERT_EQ(table.AcceptVisitor(visitor), VASK_OK);
        EXPECT_EQ(visitor.GetCount(), c.count) << c.mode;
    }
    // Which pending client is second depends on the table's visiting order: find it first.
    std::string pendingOrder;
    for (int i = 0; i < 3; ++i) {
        PirlGetEntryVisitor visitor(VASK_NAC_STATE_PENDING, i);
        ASSERT_EQ(table.AcceptVisitor(visitor), VASK_OK);
        ASSERT_NE(visitor.GetEntry(), nullptr) << i;
        EXPECT_EQ(visitor.GetState(), VASK_NAC_STATE_PENDING);
        EXPECT_STREQ(visitor.GetEntry()->GetPhysicalUnitInfo(), ""); // absent texts read as empty
        pendingOrder += visitor.GetEntry()->GetMacAddress();
    }
    // Sorting removes the visiting order from the check, while a client returned twice or skipped
    // would still show, for example as "aac".
    std::sort(pendingOrder.begin(), pendingOrder.end());
    EXPECT_EQ(pendingOrder, "ace");
    // Indexes start at 0, so 3 is one past the last pending client. The visit itself still
    // succeeds; only the null entry says that nothing was found.
    PirlGetEntryVisitor beyond(VASK_NAC_STATE_PENDING, 3);
    ASSERT_EQ(table.AcceptVisitor(beyond), VASK_OK);
    EXPECT_EQ(beyond.GetEntry(), nullptr);
    // With 100 the index runs over clients of every state, so 4 is the last of the five.
    PirlGetEntryVisitor any(100, 4);
    ASSERT_EQ(table.AcceptVisitor(any), VASK_OK);
    EXPECT_NE(any.GetEntry(), nullptr);
}

} // namespace
