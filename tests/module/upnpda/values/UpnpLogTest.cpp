// The UPnP log front end: formatting, the truncation line, levels, adaptor hand-over.
#include "UpnpLog.h"

#include <gtest/gtest.h>

#include "PirlAllocFail.h"

#include <string>
#include <utility>
#include <vector>

namespace
{
// Records each line handed over together with its level. The text is copied into a std::string, so
// the checks do not depend on how long the logger keeps its buffer.
class CapturingAdaptor : public UpnpLogAdaptor
{
  public:
    void Write(UpnpLogLevel level, const char* text) override { lines.emplace_back(level, text); }
    std::vector<std::pair<UpnpLogLevel, std::string>> lines;
};

class UpnpLogTest : public ::testing::Test
{
  protected:
    // The adaptor is registered through a static call and so outlives the fixture object. TearDown
    // has to clear it, or the logger would keep a pointer to a destroyed adaptor when the next
    // test starts.
    void SetUp() override { UpnpLog::SetAdaptor(&adaptor); }
    void TearDown() override { UpnpLog::SetAdaptor(nullptr); }
    CapturingAdaptor adaptor;
};

const char kTruncated[] = "\n*** The last message was truncated ***\n";
} // namespace

TEST_F(UpnpLogTest, PrefixWithLevelNameFileAndLine)
{
    struct Case {
        UpnpLogLevel level;
        const char* expected;
    };
    // Level names are fitted to five characters: "INFO " is padded, "VERBO" is cut. The values 7
    // and -1 have no name and print as "[NONE]", but the adaptor still receives the number
    // unchanged.
    const Case cases[] = {
        {UPNP_LOG_TRACE, "[TRACE] f.cpp:7 | x=1"},
        {UPNP_LOG_VERBOSE, "[VERBO] f.cpp:7 | x=1"},
        {UPNP_LOG_DEBUG, "[DEBUG] f.cpp:7 | x=1"},
        {UPNP_LOG_INFO, "[INFO ] f.cpp:7 | x=1"},
        {UPNP_LOG_WARN, "[WARN ] f.cpp:7 | x=1"},
        {UPNP_LOG_ERROR, "[ERROR] f.cpp:7 | x=1"},
        {UPNP_LOG_FATAL, "[FATAL] f.cpp:7 | x=1"},
        {7, "[NONE] f.cpp:7 | x=1"},
        {-1, "[NONE] f.cpp:7 | x=1"},
    };
    for (const Case& c : cases) {
        adaptor.lines.clear();
        UpnpLog::Log("f.cpp", 7, c.level, "x=%d", 1);
        ASSERT_EQ(1u, adaptor.lines.size()) << c.expected;
        EXPECT_EQ(c.level, adaptor.lines[0].first);
        EXPECT_EQ(c.expected, adaptor.lines[0].second);
    }
    adaptor.lines.clear();
    // The C entry points follow the same split as the C++ ones: the form with file and line adds
    // the prefix, the form without them passes just the formatted message.
    UpnpLogCf("g.c", 9, UPNP_LOG_WARN, "%s", "y");
    UpnpLogCs(UPNP_LOG_ERROR, "plain %d", 2);
    UpnpLog::Log(UPNP_LOG_DEBUG, "alone");
    ASSERT_EQ(3u, adaptor.lines.size());
    EXPECT_EQ("[WARN ] g.c:9 | y", adaptor.lines[0].second);
    EXPECT_EQ("plain 2", adaptor.lines[1].second);
    EXPECT_EQ("alone", adaptor.lines[2].second);
}

TEST_F(UpnpLogTest, MacroUsesBaseNameOfSourceFile)
{
    UPNP_LOG(UPNP_LOG_INFO, "here");
    ASSERT_EQ(1u, adaptor.lines.size());
    // Compared as a prefix, because the number after the colon changes whenever this test file is
    // edited.
    EXPECT_EQ(0u, adaptor.lines[0].second.find("[INFO ] UpnpLogTest.cpp:")) << adaptor.lines[0].second;
    adaptor.lines.clear();
    // Directories are stripped from names passed in directly as well, for absolute and relative
    // paths.
    UpnpLogCf("/src/module/x.c", 5, UPNP_LOG_INFO, "c");
    UpnpLog::Log("rel/y.cpp", 6, UPNP_LOG_INFO, "d");
    ASSERT_EQ(2u, adaptor.lines.size());
    EXPECT_EQ("[INFO ] x.c:5 | c", adaptor.lines[0].second);
    EXPECT_EQ("[INFO ] y.cpp:6 | d", adaptor.lines[1].second);
    EXPECT_STREQ("b.cpp", upnpLogBaseName("/a/b.cpp"));
    EXPECT_STREQ("b.cpp", upnpLogBaseName("b.cpp"));
}

TEST_F(UpnpLogTest, LongMessagesAreCutWithASecondLine)
{
    struct Case {
        size_t length;   // message characters
        bool withPrefix; // the file-and-line form
        size_t kept;     // characters of the first line
        bool truncated;
    };
    const std::string prefix = "[ERROR] f.cpp:1 | ";
    // A line holds 4095 characters, prefix included. The prefix here has 18, so a message of 4077
    // just fits and one of 4078 loses its last character and brings the second line.
    const Case cases[] = {
        {5000, false, 4095, true},
        {4095, false, 4095, false},
        {4096, false, 4095, true},
        {4095 - prefix.size(), true, 4095, false},
        {4096 - prefix.size(), true, 4095, true},
    };
    for (const Case& c : cases) {
        adaptor.lines.clear();
        std::string message(c.length, 'm');
        if (c.withPrefix) {
            UpnpLog::Log("f.cpp", 1, UPNP_LOG_ERROR, "%s", message.c_str());
        } else {
            UpnpLog::Log(UPNP_LOG_ERROR, "%s", message.c_str());
        }
        ASSERT_EQ(c.truncated ? 2u : 1u, adaptor.lines.size()) << c.length;
        // The line as it would read uncut; substr returns it whole when it is no longer than the
        // limit.
        const std::string expected = (c.withPrefix ? prefix : std::string()) + message;
        EXPECT_EQ(expected.substr(0, c.kept), adaptor.lines[0].second) << c.length;
        if (c.truncated) {
            // The notice goes out at the level of the message it belongs to, so both pass or fail
            // a level filter together.
            EXPECT_EQ(UPNP_LOG_ERROR, adaptor.lines[1].first);
            EXPECT_EQ(kTruncated, adaptor.lines[1].second);
        }
    }
}

TEST_F(UpnpLogTest, PrefixFillingTheLineLeavesNoRoomForTheMessage)
{
    // The file name alone exceeds the line, so the 4095 characters kept are all prefix. The
    // message must then be skipped, not written past the end, and the truncation line still
    // follows.
    std::string file(5000, 'f');
    UpnpLog::Log(file.c_str(), 3, UPNP_LOG_INFO, "msg");
    ASSERT_EQ(2u, adaptor.lines.size());
    EXPECT_EQ(4095u, adaptor.lines[0].second.size());
    EXPECT_EQ(std::string::npos, adaptor.lines[0].second.find("msg"));
    EXPECT_EQ(kTruncated, adaptor.lines[1].second);
}

TEST_F(UpnpLogTest, ResetAdaptorSaysSoThenDropsEverything)
{
    // The notice has to go out through the old adaptor before the pointer is cleared, which is why
    // one line arrives here and the later calls add none.
    UpnpLog::ResetAdaptor();
    ASSERT_EQ(1u, adaptor.lines.size());
    EXPECT_EQ(UPNP_LOG_INFO, adaptor.lines[0].first);
    // The expected text contains the position of the log call inside UpnpLog.cpp. An edit there
    // that moves the call requires a change here.
    EXPECT_EQ("[INFO ] UpnpLog.cpp:224 | Log adaptor is reset.\n", adaptor.lines[0].second);
    UpnpLog::Log(UPNP_LOG_FATAL, "dropped");
    UpnpLog::LogString(UPNP_LOG_FATAL, "dropped");
    EXPECT_EQ(1u, adaptor.lines.size());
    EXPECT_EQ(nullptr, UpnpLog::m_pLogAdaptor.load());
}

TEST_F(UpnpLogTest, LogStringHandsTheTextOverUnchanged)
{
    // LogString does no formatting: "%d" stays as it is, no argument is read and no prefix is
    // added.
    UpnpLog::LogString(UPNP_LOG_WARN, "as is %d");
    ASSERT_EQ(1u, adaptor.lines.size());
    EXPECT_EQ("as is %d", adaptor.lines[0].second);
}

TEST_F(UpnpLogTest, MessageWithoutItsLineBufferIsDropped)
{
    // Zero makes the next allocation fail, and -1 switches the failure off again. It is reset
    // straight after the call so that the message "kept" can show that logging recovers.
    g_failAfter = 0;
    UpnpLog::Log(UPNP_LOG_ERROR, "lost");
    g_failAfter = -1;
    EXPECT_TRUE(adaptor.lines.empty());
    UpnpLog::Log(UPNP_LOG_ERROR, "kept");
    EXPECT_EQ(1u, adaptor.lines.size());
}
