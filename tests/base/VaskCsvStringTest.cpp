// VaskCsvString: the comma list with backslash escapes, its serialiser and its states.
#include "VaskCsvString.h"

#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "VaskStatus.h"

namespace
{

// Checks a list class that splits comma-separated text into elements, joins them again with
// escapes, and reports its state through status codes. Elements copies the current contents into a
// vector of strings, so that a whole list can be compared in one step; the tests use it after
// parsing, adding, serialising and copying. The parse and serialise tests run tables of cases,
// while the last two tests walk single lists through filling, clearing and copying.
std::vector<std::string> Elements(VaskCsvString& list)
{
    std::vector<std::string> out;
    for (int i = 0; i < list.GetCount(); ++i) {
        const char* e = list.GetElement(i);
        // Building a std::string from a null pointer is undefined, so a null element becomes a
        // visible marker that makes the comparison fail instead.
        out.push_back(e != nullptr ? e : "(null)");
    }
    return out;
}

// A backslash makes the next character literal, whatever it is, and one at the end of the text has
// nothing to escape and fails the parse. Elements finished before the failure stay readable:
// "a,b\" keeps "a" but drops the unfinished "b". Empty text is one empty element, and n commas
// give n + 1 elements.
TEST(VaskCsvString, ParseTable)
{
    struct Case {
        const char* text;
        int rc;
        std::vector<std::string> elements;
    };
    const Case cases[] = {
        {"a\\,b,c", VASK_OK, {"a,b", "c"}},
        {"", VASK_OK, {""}},
        {"a,", VASK_OK, {"a", ""}},
        {",,", VASK_OK, {"", "", ""}},
        {"dc:title,upnp:artist,res@size", VASK_OK, {"dc:title", "upnp:artist", "res@size"}},
        {"a\\\\,b", VASK_OK, {"a\\", "b"}},
        {"\\x\\y", VASK_OK, {"xy"}},
        {" a , b ", VASK_OK, {" a ", " b "}}, // no trimming
        {"\"a,b\"", VASK_OK, {"\"a", "b\""}}, // quotes are plain characters here
        {"a\\", VASK_ERR_FAILURE, {}},
        {"a,b\\", VASK_ERR_FAILURE, {"a"}},
        {"\\", VASK_ERR_FAILURE, {}},
    };
    for (const Case& c : cases) {
        VaskCsvString list(c.text);
        EXPECT_EQ(c.rc, list.GetStatus()) << c.text;
        EXPECT_EQ(c.rc == VASK_OK, list.IsValid()) << c.text;
        EXPECT_EQ(c.elements, Elements(list)) << c.text;
        EXPECT_EQ(nullptr, list.GetElement(-1));
        EXPECT_EQ(nullptr, list.GetElement(list.GetCount()));
        // Parse reports the same and replaces the contents each time.
        EXPECT_EQ(VASK_OK, list.Parse("x,y"));
        // The good parse just before leaves "x" and "y" in the list, so leftovers would show up
        // here, even when this text fails.
        EXPECT_EQ(c.rc, list.Parse(c.text)) << c.text;
        EXPECT_EQ(c.elements, Elements(list)) << c.text;
    }
}

TEST(VaskCsvString, SerializeWritesTheEscapedText)
{
    struct Case {
        const char* text;
        const char* serialized;
    };
    const Case cases[] = {
        {"a\\,b,c", "a\\,b,c"}, {"", ""},         {"a,", "a,"},           {",,", ",,"},
        {"a\\\\b", "a\\\\b"},   {"\\x,y", "x,y"}, {"a:b,c d", "a:b,c d"},
    };
    for (const Case& c : cases) {
        VaskCsvString list(c.text);
        char buf[64];
        // The filler guarantees that a missing terminator cannot pass unnoticed as a zero that
        // happened to be in the buffer.
        memset(buf, '#', sizeof buf);
        ASSERT_EQ(VASK_OK, list.Serialize(buf, sizeof buf)) << c.text;
        EXPECT_STREQ(c.serialized, buf);
        // And the written text parses back into the same elements.
        VaskCsvString again(buf);
        EXPECT_EQ(Elements(list), Elements(again)) << c.text;
    }
}

// The size counts the terminating NUL. Output stops at the last piece that fits whole and is still
// terminated: "a,b" needs five bytes as a, backslash, comma, b and NUL, so with three bytes only
// "a" is written, because the escape pair would leave no room for the NUL.
TEST(VaskCsvString, SerializeTruncatesAtEachBoundary)
{
    struct Case {
        std::vector<std::string> elements;
        unsigned long size;
        int rc;
        const char* written;
    };
    const Case cases[] = {
        // Inside an element.
        {{"abc"}, 3, VASK_ERR_BUFFER_TOO_SMALL, "ab"},
        {{"abc"}, 4, VASK_OK, "abc"},
        {{"abc"}, 1, VASK_ERR_BUFFER_TOO_SMALL, ""},
        // At an escape pair: both characters or neither.
        {{"a,b"}, 3, VASK_ERR_BUFFER_TOO_SMALL, "a"},
        {{"a,b"}, 4, VASK_ERR_BUFFER_TOO_SMALL, "a\\,"},
        {{"a,b"}, 5, VASK_OK, "a\\,b"},
        {{"\\"}, 2, VASK_ERR_BUFFER_TOO_SMALL, ""},
        // At a separator with its NUL.
        {{"a", "b"}, 2, VASK_ERR_BUFFER_TOO_SMALL, "a"},
        {{"a", "b"}, 3, VASK_ERR_BUFFER_TOO_SMALL, "a,"},
        {{"a", "b"}, 4, VASK_OK, "a,b"},
        {{"", ""}, 1, VASK_ERR_BUFFER_TOO_SMALL, ""},
        {{"", ""}, 2, VASK_OK, ","},
        // Nothing to write.
        {{}, 1, VASK_OK, ""},
        {{""}, 1, VASK_OK, ""},
    };
    for (const Case& c : cases) {
        // The capacity is exactly the number of elements, so each AddElement must fit, and the
        // empty case builds a list of capacity 0.
        VaskCsvString list(static_cast<int>(c.elements.size()));
        for (const std::string& e : c.elements) {
            ASSERT_EQ(VASK_OK, list.AddElement(e.c_str()));
        }
        char buf[16];
        memset(buf, '#', sizeof buf);
        EXPECT_EQ(c.rc, list.Serialize(buf, c.size)) << c.written << " in " << c.size;
        EXPECT_STREQ(c.written, buf) << c.size;
        // The sizes in the table are at most 5 and the buffer has 16 bytes, so this index is the
        // first byte past the stated size and still inside the array.
        EXPECT_EQ('#', buf[c.size]) << "wrote past the buffer";
        EXPECT_EQ(c.elements, Elements(list)); // unchanged
    }
    VaskCsvString list("a");
    char buf[4] = {'#', '#', '#', '#'};
    // With size 0 there is no room even for the NUL, so the buffer must stay untouched.
    EXPECT_EQ(VASK_ERR_BUFFER_TOO_SMALL, list.Serialize(buf, 0));
    EXPECT_EQ('#', buf[0]);
}

TEST(VaskCsvString, CapacityAddAndClear)
{
    VaskCsvString list(2);
    EXPECT_TRUE(list.IsValid());
    EXPECT_EQ(2, list.GetCapacity());
    EXPECT_EQ(VASK_OK, list.AddElement("one"));
    EXPECT_EQ(VASK_OK, list.AddElement(""));
    EXPECT_EQ(VASK_ERR_FAILURE, list.AddElement("three")); // full
    EXPECT_EQ((std::vector<std::string>{"one", ""}), Elements(list));
    EXPECT_TRUE(list.IsIncluded("one"));
    EXPECT_TRUE(list.IsIncluded(""));
    EXPECT_FALSE(list.IsIncluded("ONE"));
    EXPECT_FALSE(list.IsIncluded("on"));
    EXPECT_FALSE(list.IsIncluded(nullptr));

    list.clear();
    EXPECT_EQ(0, list.GetCount());
    EXPECT_EQ(0, list.GetCapacity());
    EXPECT_TRUE(list.IsValid());
    EXPECT_EQ(VASK_ERR_STATE, list.AddElement("x")); // no array
    char buf[8];
    EXPECT_EQ(VASK_ERR_STATE, list.Serialize(buf, sizeof buf));

    // A capacity of 0 differs from a cleared list: this one is merely full, so adding fails with
    // VASK_ERR_FAILURE and serialising gives an empty string, where the cleared list answers
    // VASK_ERR_STATE to both.
    VaskCsvString none(0);
    EXPECT_TRUE(none.IsValid());
    EXPECT_EQ(VASK_ERR_FAILURE, none.AddElement("x"));
    ASSERT_EQ(VASK_OK, none.Serialize(buf, sizeof buf));
    EXPECT_STREQ("", buf);

    // A parsed list is full: its capacity became its count.
    VaskCsvString parsed("a,b");
    EXPECT_EQ(2, parsed.GetCapacity());
    EXPECT_EQ(VASK_ERR_FAILURE, parsed.AddElement("c"));
}

TEST(VaskCsvString, CopyConstructorCopiesValidListsOnly)
{
    VaskCsvString source("x,y\\,z,");
    VaskCsvString copy(source);
    EXPECT_TRUE(copy.IsValid());
    EXPECT_EQ(Elements(source), Elements(copy));
    // Equal text at different addresses shows that the copy holds its own strings.
    EXPECT_NE(source.GetElement(0), copy.GetElement(0));
    EXPECT_EQ(VASK_ERR_FAILURE, copy.AddElement("more")); // room for the count only

    VaskCsvString broken("bad\\");
    ASSERT_FALSE(broken.IsValid());
    VaskCsvString brokenCopy(broken);
    EXPECT_EQ(VASK_ERR_FAILURE, brokenCopy.GetStatus());
    EXPECT_EQ(0, brokenCopy.GetCount());
}

} // namespace
