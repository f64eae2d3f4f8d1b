// File reads and copies in a temporary directory, the XML and CSV escapers, and the
// per-thread module error number.
#include "UpnpDaUtil.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "PirlAllocFail.h"
#include "UpnpStatus.h"

namespace
{
// Tests the file helpers on real files in a temporary directory, then the XML and CSV escapers,
// and last the error number kept for each thread. The fixture makes a fresh directory for each
// file test and removes it afterwards. Many file tests count the open descriptors before and after
// a call, so a descriptor left open on an error path shows up. The escaper tests fill the output
// with a marker letter and check that the first byte past the given size is untouched.
int openDescriptors()
{
    int n = 0;
    DIR* dir = opendir("/proc/self/fd");
    if (dir == nullptr) {
        return -1;
    }
    // The count includes the dot entries and the descriptor of this directory scan. They are the
    // same in every call, so only a difference between two counts has a meaning.
    while (readdir(dir) != nullptr) {
        ++n;
    }
    closedir(dir);
    return n;
}

class UpnpDaUtilFileTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // mkdtemp replaces the X characters in place, so the pattern must be a writable array.
        char pattern[] = "/tmp/upnpdautil-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        dir_ = pattern;
    }
    void TearDown() override
    {
        // rmdir removes only an empty directory, so a test that creates a file under another name
        // must add it here. Unlinking a name that was not created does no harm.
        for (const char* name : {"a", "b", "big", "empty"}) {
            unlink(path(name).c_str());
        }
        rmdir(dir_.c_str());
    }
    std::string path(const std::string& name) const { return dir_ + "/" + name; }
    void write(const std::string& name, const std::string& content)
    {
        // An ASSERT that fails here leaves only this helper; the calling test goes on.
        FILE* f = fopen(path(name).c_str(), "wb");
        ASSERT_NE(nullptr, f);
        ASSERT_EQ(content.size(), fwrite(content.data(), 1, content.size(), f));
        fclose(f);
    }
    std::string read(const std::string& name)
    {
        std::string content;
        FILE* f = fopen(path(name).c_str(), "rb");
        if (f == nullptr) {
            // A marker text keeps a file that does not exist apart from an empty one.
            return "(missing)";
        }
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) {
            content.append(buffer, n);
        }
        fclose(f);
        return content;
    }
    std::string dir_;
};
} // namespace

TEST_F(UpnpDaUtilFileTest, ReadsWholeFilesUpToTheLimit)
{
    struct Case {
        size_t size;
        int rc;
    };
    // The limit of 1048576 bytes is inclusive, and one byte more is a read error rather than a
    // shortened text.
    const Case cases[] = {{0, UPNP_OK}, {3, UPNP_OK}, {1048576, UPNP_OK}, {1048577, UPNP_ERR_FILE_READ}};
    for (const Case& c : cases) {
        std::string content(c.size, 'x');
        // The last byte differs from the rest so that the end of the file is recognisable. An
        // empty file is skipped because size - 1 would wrap.
        if (c.size > 0) {
            content[c.size - 1] = 'z';
        }
        write("big", content);
        int before = openDescriptors();
        // Starts as a non-null value, so finding null after a failure proves that the function set
        // it.
        char* text = reinterpret_cast<char*>(1);
        EXPECT_EQ(c.rc, UpnpDaUtilReadAFile(path("big").c_str(), &text)) << c.size;
        EXPECT_EQ(before, openDescriptors()) << c.size;
        // The caller owns the text and releases it with delete[].
        std::unique_ptr<char[]> owned(text);
        if (c.rc == UPNP_OK) {
            ASSERT_NE(nullptr, text);
            // Building the string from a bare pointer relies on the terminator that the reader
            // adds. For an empty file the result is an empty text, not null.
            EXPECT_EQ(content, std::string(text)) << c.size;
        } else {
            EXPECT_EQ(nullptr, text);
        }
    }
    char* text = reinterpret_cast<char*>(1);
    EXPECT_EQ(UPNP_ERR_FILE_OPEN, UpnpDaUtilReadAFile(path("missing").c_str(), &text));
    EXPECT_EQ(nullptr, text);
}

TEST_F(UpnpDaUtilFileTest, ReadWithoutMemory)
{
    write("a", std::string(5000, 'x'));
    int before = openDescriptors();
    char* text = reinterpret_cast<char*>(1);
    // The text of 5000 bytes needs more than this threshold, while the short path strings stay
    // below it. The limit is lifted right after the call, before the checks.
    g_failAbove = 4096;
    EXPECT_EQ(VASK_ERR_NO_MEMORY, UpnpDaUtilReadAFile(path("a").c_str(), &text));
    g_failAbove = 0;
    EXPECT_EQ(nullptr, text);
    EXPECT_EQ(before, openDescriptors());
}

TEST_F(UpnpDaUtilFileTest, CopiesExactlyTheSourceBytes)
{
    write("a", "abc");
    ASSERT_EQ(UPNP_OK, UpnpDaUtilCopyAFile(path("a").c_str(), path("b").c_str()));
    EXPECT_EQ("abc", read("b"));
    struct stat st;
    ASSERT_EQ(0, stat(path("b").c_str(), &st));
    // umask can only be read by setting it, so it is set to 0 and put back at once. With a mask of
    // 022 the expected mode is 0644.
    mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(0664 & ~mask, st.st_mode & 0777);

    // Over a longer destination: no stale tail.
    write("b", std::string(10000, 'o'));
    ASSERT_EQ(UPNP_OK, UpnpDaUtilCopyAFile(path("a").c_str(), path("b").c_str()));
    EXPECT_EQ("abc", read("b"));

    // A source larger than one copy block.
    std::string large(70000, 'q');
    large[69999] = 'e';
    write("a", large);
    ASSERT_EQ(UPNP_OK, UpnpDaUtilCopyAFile(path("a").c_str(), path("b").c_str()));
    EXPECT_EQ(large, read("b"));
}

TEST_F(UpnpDaUtilFileTest, CopyFailures)
{
    write("a", "abc");
    int before = openDescriptors();
    // The source is already open when the destination cannot be created, so the count checks that
    // it is closed again. A destination that cannot be opened is reported as a write failure.
    EXPECT_EQ(UPNP_ERR_FILE_WRITE, UpnpDaUtilCopyAFile(path("a").c_str(), path("nodir/b").c_str()));
    EXPECT_EQ(before, openDescriptors());
    EXPECT_EQ(UPNP_ERR_FILE_OPEN, UpnpDaUtilCopyAFile(path("missing").c_str(), path("b").c_str()));
    EXPECT_EQ(before, openDescriptors());
    // The failed copy must not have created the destination.
    EXPECT_EQ("(missing)", read("b"));
    // A directory opens for reading but cannot be read: a read failure, not success.
    EXPECT_EQ(UPNP_ERR_FILE_READ, UpnpDaUtilCopyAFile(dir_.c_str(), path("b").c_str()));
    EXPECT_EQ(before, openDescriptors());
    // Writing to a full device fails.
    if (access("/dev/full", W_OK) == 0) {
        // /dev/full opens normally and refuses the data with a no-space error, which the copy must
        // pass on.
        EXPECT_EQ(UPNP_ERR_FILE_WRITE, UpnpDaUtilCopyAFile(path("a").c_str(), "/dev/full"));
        EXPECT_EQ(before, openDescriptors());
    }
}

TEST(UpnpDaUtilTest, EscapeXML)
{
    struct Case {
        const char* in;
        unsigned long size;
        int rc;
        const char* out;
    };
    // The size includes the terminator. Escaping a<b gives 6 characters and needs 7 bytes; with 6
    // the b is lost, and with 5 the whole entity is left out rather than cut.
    const Case cases[] = {
        {"a<b&c\"d", 64, UPNP_OK, "a&lt;b&amp;c&quot;d"},
        {"'>", 64, UPNP_OK, "&apos;&gt;"},
        {"a<b", 6, UPNP_ERR_TRUNCATED, "a&lt;"},
        {"a<b", 7, UPNP_OK, "a&lt;b"},
        {"a<b", 5, UPNP_ERR_TRUNCATED, "a"}, // the entity would not fit with the terminator
        {"ab", 1, UPNP_ERR_TRUNCATED, ""},
        {"", 1, UPNP_OK, ""},
        {"", 64, UPNP_OK, ""},
    };
    for (const Case& c : cases) {
        char out[80];
        memset(out, 'G', sizeof out);
        EXPECT_EQ(c.rc, UpnpDaUtilEscapeXML(out, c.in, c.size)) << c.in << " " << c.size;
        EXPECT_STREQ(c.out, out) << c.in << " " << c.size;
        EXPECT_EQ('G', out[c.size]) << "past the array: " << c.in << " " << c.size;
    }
    char out[4] = {'G', 'G', 'G', 'G'};
    // With size 0 not even the terminator may be written, so the empty input is reported as
    // truncated too.
    EXPECT_EQ(UPNP_ERR_TRUNCATED, UpnpDaUtilEscapeXML(out, "a", 0));
    EXPECT_EQ(UPNP_ERR_TRUNCATED, UpnpDaUtilEscapeXML(out, "", 0));
    EXPECT_EQ('G', out[0]);

    // Four plain letters plus entities of 4, 5 and 6 characters make 19. The terminator is not
    // counted, so a buffer needs one byte more.
    EXPECT_EQ(19u, UpnpDaUtilGetEscapedXMLLength("a<b&c\"d"));
    EXPECT_EQ(0u, UpnpDaUtilGetEscapedXMLLength(""));
    EXPECT_EQ(4u + 4 + 5 + 6 + 6 + 1, UpnpDaUtilGetEscapedXMLLength("<>&'\"x"));
}

TEST(UpnpDaUtilTest, DeescapeXML)
{
    struct Case {
        const char* in;
        unsigned long size;
        int rc;
        const char* out;
    };
    // Only the five named entities are replaced. Unknown names, numeric references and an entity
    // without its semicolon are copied as they are. The size limits the output: ab< and its
    // terminator fill 4 bytes although the input is longer.
    const Case cases[] = {
        {"a&lt;b&gt;", 64, UPNP_OK, "a<b>"},
        {"&amp;&apos;&quot;", 64, UPNP_OK, "&'\""},
        {"&foo;", 64, UPNP_OK, "&foo;"},
        {"&#60;", 64, UPNP_OK, "&#60;"},
        {"&amp", 64, UPNP_OK, "&amp"},
        {"a&", 64, UPNP_OK, "a&"},
        {"", 64, UPNP_OK, ""},
        {"ab&lt;c", 4, UPNP_ERR_TRUNCATED, "ab<"},
        {"ab", 1, UPNP_ERR_TRUNCATED, ""},
        {"", 1, UPNP_OK, ""},
    };
    for (const Case& c : cases) {
        char out[80];
        memset(out, 'G', sizeof out);
        EXPECT_EQ(c.rc, UpnpDaUtilDeescapeXML(out, c.in, c.size)) << c.in;
        EXPECT_STREQ(c.out, out) << c.in;
        EXPECT_EQ('G', out[c.size]) << c.in;
        // In place gives the same.
        char same[80];
        // Working in place is possible because the result is never longer than the input, so
        // writing does not overtake reading.
        strcpy(same, c.in);
        EXPECT_EQ(c.rc, UpnpDaUtilDeescapeXML(same, same, c.size)) << c.in;
        EXPECT_STREQ(c.out, same) << c.in;
    }
    char out[2] = {'G', 'G'};
    EXPECT_EQ(UPNP_ERR_TRUNCATED, UpnpDaUtilDeescapeXML(out, "a", 0));
    EXPECT_EQ('G', out[0]);
}

TEST(UpnpDaUtilTest, CsvRoundTrip)
{
    struct Case {
        const char* in;
        int size;
        int rc;
        const char* out;
    };
    // An escaped pair is not split: a and the pair need 4 bytes with the terminator, so size 3
    // stops after a and size 4 has no room for b.
    const Case cases[] = {
        {"a,b\\c", 64, UPNP_OK, "a\\,b\\\\c"},  {"a,b", 3, UPNP_ERR_TRUNCATED, "a"},
        {"a,b", 4, UPNP_ERR_TRUNCATED, "a\\,"}, {"", 1, UPNP_OK, ""},
        {"x", 1, UPNP_ERR_TRUNCATED, ""},
    };
    for (const Case& c : cases) {
        char out[80];
        memset(out, 'G', sizeof out);
        EXPECT_EQ(c.rc, UpnpDaUtilEscapeCSV(out, c.in, c.size)) << c.in;
        EXPECT_STREQ(c.out, out) << c.in;
        EXPECT_EQ('G', out[c.size]) << c.in;
    }
    char back[80];
    EXPECT_EQ(UPNP_OK, UpnpDaUtilDeescapeCSV(back, "a\\,b\\\\c", sizeof back));
    EXPECT_STREQ("a,b\\c", back);
    // Any other backslash stays, a trailing one included.
    EXPECT_EQ(UPNP_OK, UpnpDaUtilDeescapeCSV(back, "\\x\\", sizeof back));
    // This differs from UpnpCsvString, which drops the backslash of \x and rejects one at the end.
    EXPECT_STREQ("\\x\\", back);
    EXPECT_EQ(UPNP_ERR_TRUNCATED, UpnpDaUtilDeescapeCSV(back, "a\\,b", 3));
    EXPECT_STREQ("a,", back);
    char guard[2] = {'G', 'G'};
    EXPECT_EQ(UPNP_ERR_TRUNCATED, UpnpDaUtilEscapeCSV(guard, "a", 0));
    EXPECT_EQ(UPNP_ERR_TRUNCATED, UpnpDaUtilDeescapeCSV(guard, "a", 0));
    EXPECT_EQ('G', guard[0]);
}

TEST(UpnpDaUtilTest, ErrnoIsPerThread)
{
    UpnpDaUtilResetErrno();
    // The -1 is neither value the thread could normally report, so 22 shows that the thread ran
    // and read back its own number.
    int seen = -1;
    std::thread other([&seen] {
        UpnpDaUtilSetErrno(22);
        seen = UpnpDaUtilErrno();
    });
    // The join must come before seen is read, as nothing else orders the two threads.
    other.join();
    EXPECT_EQ(22, seen);
    // The other thread's 22 has not changed the 0 set here.
    EXPECT_EQ(0, UpnpDaUtilErrno());
    UpnpDaUtilSetErrno(5);
    EXPECT_EQ(5, UpnpDaUtilErrno());
    UpnpDaUtilResetErrno();
    EXPECT_EQ(0, UpnpDaUtilErrno());
}
