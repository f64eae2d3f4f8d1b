// The last-error store through its natives, called with a real VM's strings: per-device
// records, the global pair, the bounded maps and their eviction, and concurrent records.
#include <stdio.h>

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "DlnaJniLastError.h"
#include "DlnaJniLastErrorTestHooks.h"
#include "PirlJniLoad.h"
#include "PirlTestJvmLoaded.h"

namespace
{

// Checks the last-error store by recording through the native calls and reading back through the
// Java natives, which Code and Message wrap; a null udn there asks for the global pair. The store
// outlives a single test, so SetUp empties the per-device maps and resets the global pair before
// each one. The tests then follow a record through being written, overwritten, removed, evicted
// and raced, telling a device's own record from the global fallback by pairing a code check with a
// message check.
class DlnaJniLastErrorTest : public PirlJvmTest
{
  protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(PirlJvmTest::SetUp());
        // Code and Message leave their strings as local references, and this thread does not
        // return to Java to have them freed, so the frame collects them until TearDown pops it.
        ASSERT_EQ(env->PushLocalFrame(64), 0);
        DlnaJni_ClearDeviceErrors();
        DlnaJni_SetError(0, nullptr, nullptr);
    }
    void TearDown() override
    {
        EXPECT_FALSE(env->ExceptionCheck());
        env->PopLocalFrame(nullptr);
    }

    int Code(const char* udn)
    {
        jstring s = udn != nullptr ? env->NewStringUTF(udn) : nullptr;
        return Java_com_tavo_pirl_dlna_DlnaJni_dlnaGetLastError(env, nullptr, s);
    }
    std::u16string Message(const char* udn)
    {
        jstring s = udn != nullptr ? env->NewStringUTF(udn) : nullptr;
        jstring m = Java_com_tavo_pirl_dlna_DlnaJni_dlnaGetLastErrorMsg(env, nullptr, s);
        if (m == nullptr) {
            // A marker keeps a null string apart from an empty one, which is a valid message.
            return u"<null>";
        }
        const jchar* chars = env->GetStringChars(m, nullptr);
        // The length is passed because JNI does not promise a terminator after these characters.
        // UTF-16 lets the tests compare surrogate pairs and replacement characters directly.
        std::u16string text(reinterpret_cast<const char16_t*>(chars), env->GetStringLength(m));
        env->ReleaseStringChars(m, chars);
        return text;
    }
};

TEST_F(DlnaJniLastErrorTest, RecordsPerDeviceAndGlobally)
{
    DlnaJni_SetError(714, "No such resource", "uuid:A");
    EXPECT_EQ(Code("uuid:A"), 714);
    EXPECT_EQ(Message("uuid:A"), u"No such resource");
    EXPECT_EQ(Code(nullptr), 714);
    EXPECT_EQ(Message(nullptr), u"No such resource");

    DlnaJni_SetError(501, "Action failed", "uuid:B");
    EXPECT_EQ(Code("uuid:A"), 714); // another device's record leaves A's
    EXPECT_EQ(Code(nullptr), 501);

    DlnaJni_SetError(0, nullptr, "uuid:A"); // a success clears A
    EXPECT_EQ(Code("uuid:A"), 0);
    EXPECT_EQ(Message("uuid:A"), u"");

    // A device never recorded: code 0, but the global message.
    DlnaJni_SetError(-1, "internal error", nullptr);
    EXPECT_EQ(Code("uuid:C"), 0);
    EXPECT_EQ(Message("uuid:C"), u"internal error");
}

TEST_F(DlnaJniLastErrorTest, StoppingForgetsDevicesButKeepsTheGlobalError)
{
    DlnaJni_SetError(402, "Invalid Args", "uuid:A");
    DlnaJni_ClearDeviceErrors();
    EXPECT_EQ(Code("uuid:A"), 0);
    // The same text now comes from the global pair; the code of 0 above shows that A's own record
    // is gone.
    EXPECT_EQ(Message("uuid:A"), u"Invalid Args");
    EXPECT_EQ(Code(nullptr), 402);
}

TEST_F(DlnaJniLastErrorTest, ARemovedDeviceLeavesBothMapsAndNoOtherEntry)
{
    DlnaJni_SetError(701, "gone soon", "uuid:R");
    DlnaJni_SetError(702, "stays", "uuid:S");
    size_t codesBefore = 0;
    size_t messagesBefore = 0;
    DlnaJni_GetDeviceErrorCounts(&codesBefore, &messagesBefore);
    DlnaJni_RemoveError("uuid:R");
    // An unknown udn and a null one must change nothing: the counts below may drop by exactly one,
    // for uuid:R.
    DlnaJni_RemoveError("uuid:never");
    DlnaJni_RemoveError(nullptr);
    size_t codes = 0;
    size_t messages = 0;
    DlnaJni_GetDeviceErrorCounts(&codes, &messages);
    EXPECT_EQ(codes, codesBefore - 1);
    EXPECT_EQ(messages, messagesBefore - 1);
    EXPECT_EQ(Code("uuid:R"), 0);
    EXPECT_EQ(Message("uuid:R"), u"stays"); // the global message, as for any unknown device
    EXPECT_EQ(Code("uuid:S"), 702);
}

TEST_F(DlnaJniLastErrorTest, PeerMessagesAreDecodedNotTrusted)
{
    // C3 A9 and F0 9F 8E B5 are complete sequences. E2 82 lacks its third byte, and each of the
    // two leftover bytes becomes its own U+FFFD.
    DlnaJni_SetError(720, "caf\xC3\xA9 \xF0\x9F\x8E\xB5 cut\xE2\x82", "uuid:A");
    EXPECT_EQ(Message("uuid:A"), u"caf\u00E9 \U0001F3B5 cut\uFFFD\uFFFD");
}

TEST_F(DlnaJniLastErrorTest, KeysAndTheBoundOf128Devices)
{
    EXPECT_EQ(DlnaJni_UdnKey("a"), 97u);
    EXPECT_EQ(DlnaJni_UdnKey("ab"), 97u * 37 + 98);
    EXPECT_EQ(DlnaJni_UdnKey(""), 0u);
    // Wraps modulo 2^64 rather than stopping.
    std::string longUdn(40, '\xFF');
    uint64_t expected = 0;
    for (size_t i = 0; i < longUdn.size(); ++i) {
        // Bytes count as unsigned, so 0xFF adds 255 rather than -1.
        expected = expected * 37 + 0xFF;
    }
    EXPECT_EQ(DlnaJni_UdnKey(longUdn.c_str()), expected);

    // "u000" .. "u128": keys grow with the number (digits differ by less than 37), so "u000"
    // has the smallest.
    char udn[8];
    // One device more than the bound, so storing u128 pushes out u000. From u009 to u010 the key
    // still rises: 37 for the tens digit, less 9 for the units.
    for (int i = 0; i < 129; ++i) {
        snprintf(udn, sizeof(udn), "u%03d", i);
        DlnaJni_SetError(1000 + i, "m", udn);
    }
    size_t codes = 0;
    size_t messages = 0;
    DlnaJni_GetDeviceErrorCounts(&codes, &messages);
    EXPECT_EQ(codes, 128u);
    EXPECT_EQ(messages, 128u);
    EXPECT_EQ(Code("u000"), 0);
    EXPECT_EQ(Code("u001"), 1001);
    EXPECT_EQ(Code("u128"), 1128);

    // A new device whose key is the smallest is itself the one evicted.
    DlnaJni_SetError(7, "m", "t999");
    EXPECT_EQ(Code("t999"), 0);
    EXPECT_EQ(Code("u001"), 1001);
}

TEST_F(DlnaJniLastErrorTest, ConcurrentRecordsAndReadsStayConsistent)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            std::string udn = "uuid:T" + std::to_string(t);
            for (int i = 0; i < 2000; ++i) {
                // Each thread writes codes from its own range to its own device, and the
                // alternating messages differ in length, so the text changes size while the main
                // thread reads.
                DlnaJni_SetError(t * 10000 + i, i % 2 ? "odd message of some length" : "even", udn.c_str());
            }
        });
    }
    for (int i = 0; i < 500; ++i) {
        Code(nullptr);
        EXPECT_NE(Message(nullptr), u"<null>");
        // Every round leaves another string reference, and 500 would outgrow the frame of 64.
        // Pushing again at once keeps a frame open for TearDown to pop.
        env->PopLocalFrame(nullptr);
        env->PushLocalFrame(64);
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (int t = 0; t < 4; ++t) {
        std::string udn = "uuid:T" + std::to_string(t);
        // The last write has i = 1999, which is odd: for t = 3 the code is 31999 with the odd
        // message.
        EXPECT_EQ(Code(udn.c_str()), t * 10000 + 1999);
        EXPECT_EQ(Message(udn.c_str()), u"odd message of some length");
    }
}

} // namespace
