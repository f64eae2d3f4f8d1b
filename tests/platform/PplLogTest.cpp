// The levelled logger through a capturing sink, and the standard-error stand-in for the
// Android log captured from file descriptor 2.
#include <gtest/gtest.h>
#include <stdio.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "PirlLogCapture.h"
#include "PplAndroidLogStandIn.h"
#include "PplLog.h"

namespace
{

// Drives the levelled logger and compares the exact lines that reach its sink. PirlLogCapture
// collects them for the tests of format, threshold and truncation; another test swaps two counting
// sinks while threads log, and the last two read descriptor 2 through a temporary file. Sink and
// threshold are shared by the whole process, so the thread test puts the defaults back when it
// ends. The text here arrives as a separate line after a message that was cut.
const char kTruncation[] = "\n*** The last message was truncated ***\n";

TEST(PplLog, DefaultThresholdIsInfo)
{
    PirlLogCapture capture;
    EXPECT_EQ(3, PplGetLogLevel());
    PplLog("Http.cpp", 12, PPL_LOG_DEBUG, "hidden %d", 1);
    PplLogCS(PPL_LOG_DEBUG, "hidden");
    EXPECT_TRUE(capture.Lines().empty());
    PplLog("Http.cpp", 12, PPL_LOG_INFO, "shown %d", 2);
    ASSERT_EQ(1u, capture.Lines().size());
    EXPECT_EQ("[INFO ] Http.cpp:12 | shown 2", capture.Lines()[0]);
}

TEST(PplLog, PrefixesAndLevelNames)
{
    PirlLogCapture capture(PPL_LOG_TRACE);
    struct Case {
        int level;
        const char* name;
    };
    // Names are padded to five characters, as in "INFO ", so the text after the bracket starts in
    // the same column at each level.
    const Case cases[] = {{0, "TRACE"}, {1, "VERBO"}, {2, "DEBUG"}, {3, "INFO "},
                          {4, "WARN "}, {5, "ERROR"}, {6, "FATAL"}};
    for (const Case& c : cases) {
        capture.Clear();
        PplLog("a/b.cpp", 7, c.level, "m%s", "sg");
        PplLogCS(c.level, "%d|%d", 1, 2);
        std::vector<std::string> lines = capture.Lines();
        ASSERT_EQ(2u, lines.size()) << c.level;
        EXPECT_EQ(std::string("[") + c.name + "] b.cpp:7 | msg", lines[0]);
        // PplLogCS has no file or line to show but keeps the bar before the message.
        EXPECT_EQ(std::string("[") + c.name + "] | 1|2", lines[1]);
    }
}

TEST(PplLog, NoneAndOutOfRangeLevelsWriteNothing)
{
    // With the threshold at -100 none of these levels lies below it, so -1 and -100 have to be
    // refused for being outside the range 0 to 6.
    PirlLogCapture capture(-100);
    const int levels[] = {7, 8, 100, -1, -100};
    for (int level : levels) {
        PplLog("f", 1, level, "x");
        PplLogCS(level, "x");
    }
    EXPECT_TRUE(capture.Lines().empty());
}

TEST(PplLog, ThresholdDropsLowerLevels)
{
    PirlLogCapture capture(PPL_LOG_ERROR);
    for (int level = 0; level < 8; ++level) {
        PplLogCS(level, "%d", level);
    }
    // Level 7 is above the threshold but still writes nothing.
    std::vector<std::string> expected = {"[ERROR] | 5", "[FATAL] | 6"};
    EXPECT_EQ(expected, capture.Lines());
}

TEST(PplLog, LongMessagesAreCutAndFlagged)
{
    PirlLogCapture capture;
    std::string message(5000, 'm');
    PplLogCS(PPL_LOG_WARN, "%s", message.c_str());
    PplLog("file.cpp", 99, PPL_LOG_WARN, "%s", message.c_str());
    std::vector<std::string> lines = capture.Lines();
    // Each of the two messages makes two sink calls: the cut line and the notice.
    ASSERT_EQ(4u, lines.size());
    // 4095 characters is the longest line, prefix included, so a longer file name leaves less room
    // for the message.
    EXPECT_EQ(4095u, lines[0].size());
    EXPECT_EQ("[WARN ] | mmm", lines[0].substr(0, 13));
    EXPECT_EQ(kTruncation, lines[1]);
    EXPECT_EQ(4095u, lines[2].size());
    EXPECT_EQ("[WARN ] file.cpp:99 | m", lines[2].substr(0, 23));
    EXPECT_EQ(kTruncation, lines[3]);
}

TEST(PplLog, ExactFitIsNotTruncated)
{
    PirlLogCapture capture;
    const std::string prefix = "[INFO ] | ";
    // The prefix has 10 characters, so 4085 remain. The "!" added further down is the one
    // character too many that brings the notice.
    std::string fits(4095 - prefix.size(), 'f');
    PplLogCS(PPL_LOG_INFO, "%s", fits.c_str());
    ASSERT_EQ(1u, capture.Lines().size());
    EXPECT_EQ(prefix + fits, capture.Lines()[0]);

    capture.Clear();
    PplLogCS(PPL_LOG_INFO, "%s!", fits.c_str());
    ASSERT_EQ(2u, capture.Lines().size());
    EXPECT_EQ(prefix + fits, capture.Lines()[0]);
    EXPECT_EQ(kTruncation, capture.Lines()[1]);
}

TEST(PplLog, PrefixThatFillsTheLineLeavesNoRoomForTheMessage)
{
    PirlLogCapture capture;
    // The name has no slash, so all 5000 characters count as the base name and the prefix itself
    // is cut.
    std::string file(5000, 'p');
    PplLog(file.c_str(), 1, PPL_LOG_INFO, "never seen");
    std::vector<std::string> lines = capture.Lines();
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ(4095u, lines[0].size());
    EXPECT_EQ(std::string::npos, lines[0].find("never"));
    EXPECT_EQ(kTruncation, lines[1]);

    // A prefix of exactly 4095 characters with an empty message fits.
    capture.Clear();
    // The rest of the prefix, "[INFO ] :1 | ", has 13 characters, so a name of 4082 fills the line
    // exactly.
    std::string exact(4095 - std::string("[INFO ] :1 | ").size(), 'q');
    PplLog(exact.c_str(), 1, PPL_LOG_INFO, "%s", "");
    ASSERT_EQ(1u, capture.Lines().size());
    EXPECT_EQ(4095u, capture.Lines()[0].size());
}

TEST(PplLog, MessageThatFailsToFormatIsFlagged)
{
    PirlLogCapture capture;
    // In the C locale a wide character above 0x7f cannot be converted: vsnprintf fails.
    const wchar_t wide[] = {0xe9, 0};
    PplLogCS(PPL_LOG_INFO, "before %ls after", wide);
    std::vector<std::string> lines = capture.Lines();
    ASSERT_EQ(2u, lines.size());
    // A failed conversion drops the whole message, including the plain word "before", while the
    // prefix stays.
    EXPECT_EQ("[INFO ] | ", lines[0]);
    EXPECT_EQ(kTruncation, lines[1]);
}

TEST(PplLog, MacroPassesFileAndLine)
{
    PirlLogCapture capture;
    // The macro call has to stay on the very next line, or the expected number is wrong.
    int line = __LINE__ + 1;
    PPL_LOG(PPL_LOG_ERROR, "code %d", 2002);
    ASSERT_EQ(1u, capture.Lines().size());
    EXPECT_EQ("[ERROR] PplLogTest.cpp:" + std::to_string(line) + " | code 2002", capture.Lines()[0]);
    // Only the base name of a path is written.
    PplLog("/build/machine/dir/source.cpp", 7, PPL_LOG_ERROR, "x");
    // A null file name is written as an empty one, and the line number still follows.
    PplLog(nullptr, 8, PPL_LOG_ERROR, "y");
    ASSERT_EQ(3u, capture.Lines().size());
    EXPECT_EQ("[ERROR] source.cpp:7 | x", capture.Lines()[1]);
    EXPECT_EQ("[ERROR] :8 | y", capture.Lines()[2]);
}

// The counters are atomic because four logging threads may be inside the same sink at once.
std::atomic<int> g_sinkA{0};
std::atomic<int> g_sinkB{0};
void SinkA(const char*)
{
    g_sinkA++;
}
void SinkB(const char*)
{
    g_sinkB++;
}

TEST(PplLog, SinkAndThresholdChangeWhileThreadsLog)
{
    std::atomic<bool> running{true};
    std::vector<std::thread> threads;
    PplSetLogAdaptor(SinkA);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&running] {
            while (running.load()) {
                // ERROR passes both thresholds used below, so switching the level does not stop
                // the lines from reaching a sink.
                PplLogCS(PPL_LOG_ERROR, "line %d", 1);
            }
        });
    }
    // At least 200 switches, and on until both sinks were used (bounded, for a busy machine).
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (int i = 0; i < 200 || ((g_sinkA.load() == 0 || g_sinkB.load() == 0) &&
                                std::chrono::steady_clock::now() < deadline);
         ++i) {
        // Even rounds set SinkB with TRACE and odd rounds SinkA with INFO, so both settings change
        // in each round under the running threads.
        PplSetLogAdaptor(i % 2 == 0 ? SinkB : SinkA);
        PplSetLogLevel(i % 2 == 0 ? PPL_LOG_TRACE : PPL_LOG_INFO);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    // The threads are stopped and joined before the sink is reset; a thread still logging would
    // write to the default sink and into later tests.
    running = false;
    for (std::thread& th : threads) {
        th.join();
    }
    PplSetLogAdaptor(nullptr);
    PplSetLogLevel(PPL_LOG_DEFAULT_LEVEL);
    EXPECT_GT(g_sinkA.load(), 0);
    EXPECT_GT(g_sinkB.load(), 0);
}

// Captures what is written to file descriptor 2 while the object lives.
class StderrCapture
{
  public:
    StderrCapture()
    {
        // Text still buffered for the old target has to go out before descriptor 2 changes.
        fflush(stderr);
        file_ = tmpfile();
        saved_ = dup(STDERR_FILENO);
        dup2(fileno(file_), STDERR_FILENO);
    }
    ~StderrCapture()
    {
        Restore();
        fclose(file_);
    }
    std::string Text()
    {
        // Restoring first flushes stderr into the file, so the text is complete when it is read.
        // Output written after this call is no longer captured.
        Restore();
        std::string text;
        rewind(file_);
        char buffer[8192];
        size_t n;
        while ((n = fread(buffer, 1, sizeof(buffer), file_)) > 0) {
            text.append(buffer, n);
        }
        return text;
    }

  private:
    void Restore()
    {
        // Both Text() and the destructor come here. Setting saved_ to -1 makes the second call do
        // nothing, so the descriptor is not restored or closed twice.
        if (saved_ >= 0) {
            fflush(stderr);
            dup2(saved_, STDERR_FILENO);
            close(saved_);
            saved_ = -1;
        }
    }
    FILE* file_;
    int saved_;
};

TEST(PplLogStandIn, DefaultSinkWritesPriorityTagAndTextToStderr)
{
    // A null adaptor selects the default sink, the one under test here.
    PplSetLogAdaptor(nullptr);
    std::string text;
    {
        StderrCapture capture;
        PplLogCS(PPL_LOG_INFO, "to stderr %d", 5);
        PplLog("x.cpp", 3, PPL_LOG_DEBUG, "below the threshold");
        PplLogCS(PPL_LOG_FATAL, "%s", std::string(5000, 'z').c_str());
        text = capture.Text();
    }
    // Both records carry the priority letter D although one is INFO and the other FATAL; the level
    // shows in the logger's own prefix.
    std::string expected = "D/Pirl: [INFO ] | to stderr 5\n";
    // "[FATAL] | " takes 10 of the 4095 characters, which leaves 4085 for the message.
    expected += "D/Pirl: [FATAL] | " + std::string(4095 - 10, 'z') + "\n";
    // The notice brings its own line breaks and the sink adds one more, so blank lines surround
    // it.
    expected += std::string("D/Pirl: ") + kTruncation + "\n";
    EXPECT_EQ(expected, text);
}

TEST(PplLogStandIn, PrioritiesHaveTheirLetters)
{
    struct Case {
        int priority;
        const char* record;
    };
    // ANDROID_LOG_DEFAULT has no letter and is written as its number, 1.
    const Case cases[] = {
        {ANDROID_LOG_VERBOSE, "V/t: a 1\n"}, {ANDROID_LOG_DEBUG, "D/t: a 1\n"},
        {ANDROID_LOG_INFO, "I/t: a 1\n"},    {ANDROID_LOG_WARN, "W/t: a 1\n"},
        {ANDROID_LOG_ERROR, "E/t: a 1\n"},   {ANDROID_LOG_FATAL, "F/t: a 1\n"},
        {ANDROID_LOG_DEFAULT, "1/t: a 1\n"},
    };
    for (const Case& c : cases) {
        StderrCapture capture;
        int written = __android_log_print(c.priority, "t", "%s %d", "a", 1);
        std::string text = capture.Text();
        EXPECT_EQ(c.record, text);
        // The returned count covers the whole record with priority, tag and newline: "V/t: a 1"
        // and its line end make 9.
        EXPECT_EQ(static_cast<int>(text.size()), written);
    }
}

} // namespace
