// Formatted output and the console line reader, with standard input replaced by a pipe.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "PplConsole.h"

namespace
{

// Puts a pipe holding text (then end of input) on standard input for the test's lifetime.
class StdinFromText
{
  public:
    explicit StdinFromText(const std::string& text)
    {
        saved_ = dup(STDIN_FILENO);
        int fds[2];
        if (pipe(fds) != 0) {
            ADD_FAILURE() << "pipe";
            return;
        }
        // Nothing reads the pipe yet, so the text has to fit in its buffer; a longer one would
        // block here.
        EXPECT_EQ(static_cast<ssize_t>(text.size()), write(fds[1], text.data(), text.size()));
        // The write end has to be closed, or a reader would wait for more input instead of seeing
        // the end.
        close(fds[1]);
        dup2(fds[0], STDIN_FILENO);
        close(fds[0]);
        // The end-of-file mark stays set on the stream and would carry over from an earlier case.
        clearerr(stdin);
    }
    ~StdinFromText()
    {
        dup2(saved_, STDIN_FILENO);
        close(saved_);
        clearerr(stdin);
    }

  private:
    int saved_ = -1;
};

// One call of PplGetLine: the size to pass, then the status and buffer content expected from it.
struct Read {
    int size;
    PplStatus status;
    const char* text;
};

// The reads run in turn on one input, so each shows what the call before it left in the stream.
struct LineCase {
    const char* name;
    std::string input;
    std::vector<Read> reads;
};

TEST(PplGetLine, ReadsLinesFromStandardInput)
{
    // A call consumes at most size + 1 characters: size 1 takes "he" and stores an empty string,
    // and the next call gets "llo". The embedded NUL case passes its length, since the string
    // would otherwise end at the NUL.
    const LineCase cases[] = {
        {"size one", "hello\n", {{1, 0, ""}, {10, 0, "llo"}, {10, PPL_STATUS_END_OF_INPUT, ""}}},
        {"carriage return", "ab\r\n", {{10, 0, "ab"}, {10, PPL_STATUS_END_OF_INPUT, ""}}},
        {"empty input", "", {{10, PPL_STATUS_END_OF_INPUT, ""}}},
        // size 3 reads 4 characters: "ab" kept, "cd" dropped, the rest stays in the stream
        {"long line", "abcdefgh\n", {{3, 0, "ab"}, {10, 0, "efgh"}, {10, PPL_STATUS_END_OF_INPUT, ""}}},
        {"exact fit", "12345\nxy\n", {{6, 0, "12345"}, {6, 0, "xy"}, {6, PPL_STATUS_END_OF_INPUT, ""}}},
        {"no final newline", "last", {{100, 0, "last"}, {100, PPL_STATUS_END_OF_INPUT, ""}}},
        {"embedded NUL", std::string("a\0b\n", 4), {{10, 0, "a"}, {10, PPL_STATUS_END_OF_INPUT, ""}}},
        {"empty line", "\nz\n", {{10, 0, ""}, {10, 0, "z"}}},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        StdinFromText input(c.input);
        for (const Read& r : c.reads) {
            char buffer[128];
            // Filling the buffer proves that the terminator comes from PplGetLine, also at the end
            // of input, where the text is empty.
            memset(buffer, 'x', sizeof(buffer));
            EXPECT_EQ(r.status, PplGetLine(nullptr, buffer, r.size));
            EXPECT_STREQ(r.text, buffer);
        }
    }
}

TEST(PplGetLine, RefusesBadArgumentsAndPrintsThePrompt)
{
    StdinFromText input("line\n");
    char buffer[8] = "keep";
    EXPECT_EQ(PPL_STATUS_INVALID, PplGetLine(nullptr, nullptr, 8));
    EXPECT_EQ(PPL_STATUS_INVALID, PplGetLine(nullptr, buffer, 0));
    EXPECT_EQ(PPL_STATUS_INVALID, PplGetLine(nullptr, buffer, -5));
    // Refused calls leave the buffer alone and take no input: "line" is still there to be read
    // below.
    EXPECT_STREQ("keep", buffer);

    // Output still buffered from before would otherwise end up in the captured file.
    fflush(stdout);
    int savedOut = dup(STDOUT_FILENO);
    FILE* captured = tmpfile();
    ASSERT_NE(nullptr, captured);
    dup2(fileno(captured), STDOUT_FILENO);
    PplStatus status = PplGetLine("name? ", buffer, sizeof(buffer));
    // The prompt has to leave the buffer while descriptor 1 still points to the file.
    fflush(stdout);
    dup2(savedOut, STDOUT_FILENO);
    close(savedOut);
    EXPECT_EQ(0, status);
    EXPECT_STREQ("line", buffer);
    rewind(captured);
    char printed[32] = {0};
    ASSERT_NE(nullptr, fgets(printed, sizeof(printed), captured));
    fclose(captured);
    EXPECT_STREQ("name? ", printed);
}

TEST(PplFormat, SnPrintfReportsTheNeededLength)
{
    char buffer[8];
    EXPECT_EQ(5, PplSnPrintf(buffer, sizeof(buffer), "%d-%s", 12, "ab"));
    EXPECT_STREQ("12-ab", buffer);
    // The result is the full length, 11, although 7 characters and the terminator fit.
    EXPECT_EQ(11, PplSnPrintf(buffer, sizeof(buffer), "%s", "hello world"));
    EXPECT_STREQ("hello w", buffer); // cut and terminated
    // With size 0 nothing is written, so a null buffer can be used to measure.
    EXPECT_EQ(3, PplSnPrintf(nullptr, 0, "%s", "abc"));
}

TEST(PplFormat, PrintfWithoutFormatPrintsNothing)
{
    EXPECT_EQ(0, PplPrintf(nullptr));
    EXPECT_EQ(0, PplErrPrintf(nullptr));
    EXPECT_EQ(0, PplConsoleInit());
    PplConsoleFinalize();
}

} // namespace
