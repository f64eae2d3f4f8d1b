// VaskStringTokenizer: tokens with and without the following delimiter run, through next,
// NextToken, GetNextTokenLength, SkipToken and CountTokens.
#include "VaskStringTokenizer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "VaskStatus.h"

namespace
{

// Holds the tokenizer's ways of advancing to one table of expected splits, so that next, NextToken
// and SkipToken must agree on where tokens begin and end. A run of delimiters ends a token, one at
// the start is dropped, and with keep set the run stays on the token before it. Each row gets a
// fresh tokenizer, because taking or skipping a token moves the position that the counts and
// lengths start from. Separate tests cover the buffer behind next, the argument checks of Parse
// and use through the iterator base.
struct Case {
    const char* text;
    const char* delimiters;
    bool keep;
    std::vector<std::string> tokens; // as next() gives them
    int count;                       // CountTokens at the start
};

// With keep set, ",,a,,b," loses its two leading commas and splits into "a,," and "b,", so the
// count stays 2 in both modes. Empty delimiters leave the text as one token, while delimiters
// alone give none.
const Case kCases[] = {
    {",,a,,b,", ",", false, {"a", "b"}, 2},
    {",,a,,b,", ",", true, {"a,,", "b,"}, 2},
    {"a b,c", "", false, {"a b,c"}, 1},
    {"a b,c", "", true, {"a b,c"}, 1},
    {"", ",", false, {}, 0},
    {",,,", ",", true, {}, 0},
    {"abc", ",", false, {"abc"}, 1},
    {"a;b,c", ",;", false, {"a", "b", "c"}, 3},
    {" x  yz ", " ", true, {"x  ", "yz "}, 2},
    {"k=v", "=", true, {"k=", "v"}, 2},
};

std::string Name(const Case& c)
{
    return std::string("\"") + c.text + "\" by \"" + c.delimiters + "\"" + (c.keep ? " keep" : "");
}

TEST(VaskStringTokenizerTest, NextTable)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(Name(c));
        VaskStringTokenizer tok(c.text, c.delimiters, c.keep);
        EXPECT_EQ(c.count, tok.CountTokens());
        EXPECT_EQ(c.count, tok.CountTokens()); // counting does not move
        int left = c.count;
        for (const std::string& expect : c.tokens) {
            EXPECT_TRUE(tok.hasNext());
            // Asked before next moves on; kept delimiters count, so "a,," has length 3.
            EXPECT_EQ(static_cast<int>(expect.size()), tok.GetNextTokenLength());
            char*& got = tok.next();
            ASSERT_NE(nullptr, got);
            EXPECT_EQ(expect, got);
            EXPECT_EQ(--left, tok.CountTokens());
        }
        EXPECT_FALSE(tok.hasNext());
        EXPECT_EQ(-1, tok.GetNextTokenLength());
        EXPECT_EQ(nullptr, tok.next());
        EXPECT_EQ(nullptr, tok.next());
        EXPECT_FALSE(tok.remove());
    }
}

TEST(VaskStringTokenizerTest, NextTokenPointsIntoTheText)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(Name(c));
        VaskStringTokenizer tok(c.text, c.delimiters, c.keep);
        for (const std::string& expect : c.tokens) {
            int length = -1;
            const char* at = tok.NextToken(length);
            ASSERT_NE(nullptr, at);
            EXPECT_GE(at, c.text);
            // The text goes on after the token, so length, not a terminator, marks its end.
            EXPECT_EQ(expect, std::string(at, length));
        }
        int length = -1;
        EXPECT_EQ(nullptr, tok.NextToken(length));
        EXPECT_EQ(0, length);
    }
}

TEST(VaskStringTokenizerTest, SkipTokenNeverTakesDelimiters)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(Name(c));
        VaskStringTokenizer tok(c.text, c.delimiters, c.keep);
        if (c.tokens.size() >= 2) {
            EXPECT_TRUE(tok.SkipToken());
            EXPECT_EQ(c.tokens[1], tok.next()); // skipping with keep set leaves the next token whole
            continue;
        }
        // Rows with no token or one: each skip must use up a token, so the skips add up to count.
        int skipped = 0;
        while (tok.SkipToken()) {
            ++skipped;
        }
        EXPECT_EQ(c.count, skipped);
        EXPECT_FALSE(tok.SkipToken());
    }
}

TEST(VaskStringTokenizerTest, BufferIsReusedAndGrows)
{
    VaskStringTokenizer tok("abcdef,ab,abcdefghij", ",", false);
    char* first = tok.next();
    // Checked before the following next call, which writes over this buffer.
    EXPECT_STREQ("abcdef", first);
    char* second = tok.next();
    EXPECT_EQ(first, second); // shorter token: the same buffer
    EXPECT_STREQ("ab", second);
    EXPECT_STREQ("abcdefghij", tok.next());
    EXPECT_EQ(nullptr, tok.next());
}

TEST(VaskStringTokenizerTest, ParseStatuses)
{
    struct ParseCase {
        const char* text;
        const char* delimiters;
        int status;
    };
    const ParseCase cases[] = {
        {"a,b", ",", VASK_OK}, {nullptr, ",", VASK_ERR_INVALID}, {"a", nullptr, VASK_ERR_INVALID}};
    for (const ParseCase& c : cases) {
        int status = -1;
        std::unique_ptr<VaskStringTokenizer> tok(
            VaskStringTokenizer::Parse(c.text, c.delimiters, false, &status));
        EXPECT_EQ(c.status, status);
        EXPECT_EQ(c.status == VASK_OK, tok != nullptr);
    }
    // A null status pointer is allowed, both when Parse succeeds and when it fails.
    std::unique_ptr<VaskStringTokenizer> tok(VaskStringTokenizer::Parse("x y", " ", false, nullptr));
    ASSERT_NE(nullptr, tok);
    EXPECT_EQ(2, tok->CountTokens());
    EXPECT_EQ(nullptr, VaskStringTokenizer::Parse(nullptr, nullptr, true, nullptr));
}

TEST(VaskStringTokenizerTest, IteratesAsAnIterator)
{
    VaskStringTokenizer tok("one two  three", " ", false);
    VaskIteratorT<char*>& it = tok;
    std::vector<std::string> got;
    while (it.hasNext()) {
        // Copied into a string at once, since next reuses its buffer and stored pointers would not
        // keep the earlier tokens.
        got.push_back(it.next());
    }
    EXPECT_EQ((std::vector<std::string>{"one", "two", "three"}), got);
}

} // namespace
