// Header fields, the field parser (continuations, folds, a name alone on its line, repeated
// fields), SetHeader's rules, Content-Length and the field list's limits.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "VaskHttpHeaderLine.h"
#include "VaskHttpRequest.h"
#include "VaskHttpResponse.h"
#include "VaskStatus.h"

namespace
{

// One input line with the code ParseHeader must return for it. The order of a list of these
// matters, because the parser carries state from line to line: the current field, which a
// continuation extends, and a name still waiting for its colon.
struct Fed {
    const char* line;
    int rc;
};

// Feeds the lines in order and checks each result.
void feed(VaskHttpHeader& head, std::initializer_list<Fed> lines)
{
    // EXPECT lets the remaining lines go in after a mismatch, so one wrong code can cause further
    // ones. The line's text is in the message because a failure is reported here and not at the
    // calling test.
    for (const Fed& f : lines) {
        EXPECT_EQ(head.ParseHeader(f.line), f.rc) << '"' << f.line << '"';
    }
}

TEST(VaskHttpHeaderTest, RepeatedFieldsAreJoined)
{
    VaskHttpResponse head;
    // Names match without regard to case, so all four lines go to one field. "b" joins "a" as "a,
    // b"; the two lines without a value add no separator, otherwise the result would end in ", ".
    feed(head,
         {{"Accept: a", VASK_OK}, {"accept: b", VASK_OK}, {"ACCEPT:", VASK_OK}, {"Accept:   ", VASK_OK}});
    ASSERT_EQ(head.Size(), 1u);
    // The spelling of the first line that brought the field is kept.
    EXPECT_STREQ(head.Get(0)->GetFieldName(), "Accept");
    EXPECT_STREQ(head.GetHeader("accept"), "a, b");
    feed(head, {{"", VASK_ERR_END_OF_HEADER}});
    EXPECT_STREQ(head.GetHeader("Accept"), "a, b"); // the empty line changes nothing
}

TEST(VaskHttpHeaderTest, ContinuationLines)
{
    VaskHttpResponse head;
    // Blanks at both ends of each part are trimmed and a single space joins the parts: "one  ", "
    // two\t" and "\tthree" become "one two three".
    feed(head, {{"Title: one  ", VASK_OK},
                {"   two\t", VASK_OK},
                {"\tthree", VASK_OK},
                {"    ", VASK_OK}, // blank continuation adds nothing
                {"Via: x", VASK_OK},
                {"Via: y", VASK_OK},
                {"  z", VASK_OK},
                {"Empty:", VASK_OK},
                {"  now", VASK_OK}});
    EXPECT_STREQ(head.GetHeader("Title"), "one two three");
    EXPECT_STREQ(head.GetHeader("Via"), "x, y, z"); // a continuation of a repeated field joins with ", "
    // With no value there yet, the continuation becomes the whole value, with no joining space in
    // front.
    EXPECT_STREQ(head.GetHeader("Empty"), "now");
    EXPECT_EQ(head.Size(), 3u);
}

TEST(VaskHttpHeaderTest, NameAloneOnItsLine)
{
    VaskHttpResponse head;
    // A name without a colon is accepted and left pending; the next continuation has to bring the
    // colon. " : example" supplies colon and value, "\t:" only the colon.
    feed(head, {{"Host", VASK_OK}, {" : example", VASK_OK}, {"Server", VASK_OK}, {"\t:", VASK_OK}});
    EXPECT_STREQ(head.GetHeader("Host"), "example");
    EXPECT_EQ(head.GetHeader("Server"), nullptr); // present without a value
    // Server counts as a field although GetHeader gives null for it, so a null result alone does
    // not prove that a field is absent.
    ASSERT_EQ(head.Size(), 2u);

    // A fold after a name-pending line that does not start with ':' is malformed; the flag
    // is gone afterwards, so the next continuation is an ordinary one.
    VaskHttpResponse folded;
    // The blank fold returns VASK_OK but leaves the name pending; that is why "  value" after it
    // is still refused. The refusal ends the pending state, and "  more" then becomes the value of
    // Agent, which is still empty.
    feed(folded,
         {{"Agent", VASK_OK}, {"   ", VASK_OK}, {"  value", VASK_ERR_MALFORMED}, {"  more", VASK_OK}});
    EXPECT_STREQ(folded.GetHeader("Agent"), "more");

    // A name alone followed by another field line is malformed.
    VaskHttpResponse other;
    // "Next: 1" is spent on ending the pending state and is not stored. If it were, the line after
    // it would join and the value would be "1, 2".
    feed(other, {{"Alone", VASK_OK}, {"Next: 1", VASK_ERR_MALFORMED}, {"Next: 2", VASK_OK}});
    EXPECT_STREQ(other.GetHeader("Next"), "2");

    // A repeated name alone joins its continuation to the present field.
    VaskHttpResponse repeated;
    feed(repeated, {{"Allow: GET", VASK_OK}, {"Allow", VASK_OK}, {" : HEAD", VASK_OK}});
    EXPECT_STREQ(repeated.GetHeader("Allow"), "GET, HEAD");
}

TEST(VaskHttpHeaderTest, MalformedLines)
{
    // Each line must be refused as the first line of an empty head.
    struct Case {
        const char* line;
        size_t length; // 0: up to the NUL
    };
    // The NUL case needs its explicit length of 15: 9 characters up to "nul", the NUL itself and 5
    // for "after". Measured up to the NUL, the line would be an ordinary "Name: nul".
    const Case cases[] = {
        {"  continuation first", 0}, {": no name", 0},           {"  : x", 0},          {"Two Words: x", 0},
        {"Tab\tName: x", 0},         {"Bare\rCR: x", 0},         {"Name: bare\rCR", 0}, {"Name: bare\nLF", 0},
        {"Name: nul\0after", 15},    {"Name: trailing cr\r", 0},
    };
    for (const Case& c : cases) {
        // A fresh head for each case, since a field left from an earlier one would give "
        // continuation first" something to continue.
        VaskHttpResponse head;
        // The table's 0 is turned into -1, the length that stands for reading up to the NUL.
        long length = c.length != 0 ? static_cast<long>(c.length) : -1;
        EXPECT_EQ(head.ParseHeader(c.line, length), VASK_ERR_MALFORMED) << c.line;
        EXPECT_EQ(head.Size(), 0u) << c.line;
    }
    // A refused line leaves the fields before it.
    VaskHttpResponse head;
    // Blanks between the name and the colon are trimmed, whereas a blank inside the name, as in
    // "Two Words: x" above, makes the line malformed.
    feed(head, {{"Good: 1", VASK_OK}, {"Bad\r: 2", VASK_ERR_MALFORMED}, {"Name :  spaced  ", VASK_OK}});
    EXPECT_STREQ(head.GetHeader("Good"), "1");
    EXPECT_STREQ(head.GetHeader("Name"), "spaced");
    // The explicit length stops the parser even without a NUL.
    char unterminated[] = {'A', ':', ' ', 'x', 'y', 'z'};
    VaskHttpResponse counted;
    // Four characters cover "A: x"; "y" and "z" lie beyond the length and must not reach the
    // value.
    EXPECT_EQ(counted.ParseHeader(unterminated, 4), VASK_OK);
    EXPECT_STREQ(counted.GetHeader("A"), "x");
}

TEST(VaskHttpHeaderTest, FieldLimits)
{
    VaskHttpResponse head;
    // Fills the head with F0 to F299, 300 distinct names, which is as many as it takes.
    for (int i = 0; i < 300; ++i) {
        std::string line = "F" + std::to_string(i) + ": v";
        ASSERT_EQ(head.ParseHeader(line.c_str()), VASK_OK) << i;
    }
    EXPECT_EQ(head.ParseHeader("F300: v"), VASK_ERR_TOO_MANY_FIELDS);
    EXPECT_EQ(head.GetHeader("F300"), nullptr);
    EXPECT_EQ(head.ParseHeader("  continued"), VASK_ERR_MALFORMED); // the refused field is not current
    EXPECT_EQ(head.ParseHeader("f0: w"), VASK_OK);                  // a repeated field still joins
    EXPECT_STREQ(head.GetHeader("F0"), "v, w");
    // SetHeader is bound by the same limit as the parser.
    EXPECT_EQ(head.SetHeader("New", "1"), VASK_ERR_TOO_MANY_FIELDS);
    EXPECT_EQ(head.Size(), 300u);

    VaskHttpResponse longest;
    // Name and value each have their own limit of 8192 characters, so a line with both at the
    // limit is accepted although it is over 16 KB long.
    std::string name(8192, 'n');
    std::string value(8192, 'v');
    EXPECT_EQ(longest.ParseHeader((name + ": " + value).c_str()), VASK_OK);
    EXPECT_EQ(longest.ParseHeader(" more"), VASK_ERR_INVALID); // the joined value would be too long
    EXPECT_EQ(longest.ParseHeader((name + ": more").c_str()), VASK_ERR_INVALID);
    EXPECT_EQ(longest.ParseHeader((name + "n: x").c_str()), VASK_ERR_INVALID);
    // The refused joins must leave the old value whole, neither cut nor partly extended.
    EXPECT_EQ(strlen(longest.GetHeader(name.c_str())), 8192u);
    VaskHttpResponse over;
    EXPECT_EQ(over.ParseHeader(("N: " + value + "v").c_str()), VASK_ERR_INVALID);
    // An overlong value must not leave its name behind as a field without a value.
    EXPECT_EQ(over.Size(), 0u);
}

TEST(VaskHttpHeaderTest, SetHeaderRules)
{
    VaskHttpResponse head;
    EXPECT_EQ(head.SetHeader("Server", "one"), VASK_OK);
    // Unlike ParseHeader, which joins a repeated field, SetHeader refuses a name that is already
    // present, in whatever case it is written.
    EXPECT_EQ(head.SetHeader("server", "two"), VASK_ERR_INVALID); // never replaced
    EXPECT_STREQ(head.GetHeader("Server"), "one");

    // name + value + 2 may be 998: 996 characters together are taken, 997 refused.
    std::string value994(994, 'v');
    std::string value995(995, 'v');
    // "AB" makes 2 + 994 + 2 = 998 and just fits; "CD" with one more character makes 999.
    EXPECT_EQ(head.SetHeader("AB", value994.c_str()), VASK_OK);
    EXPECT_EQ(head.SetHeader("CD", value995.c_str()), VASK_ERR_INVALID);
    EXPECT_EQ(head.GetHeader("CD"), nullptr);

    struct Case {
        const char* name;
        const char* value;
        int rc;
    };
    // The only line break accepted in a value is a fold: CR LF followed by a space or tab. A lone
    // CR or LF, or a CR LF followed by anything else or by the end, is refused, because it could
    // end the field early and start another, as "Injected: 1" would. A name may not contain even a
    // fold.
    const Case cases[] = {
        {"Fold", "first\r\n second", VASK_OK},
        {"FoldTab", "first\r\n\tsecond", VASK_OK},
        {"Cr", "a\rb", VASK_ERR_INVALID},
        {"Lf", "a\nb", VASK_ERR_INVALID},
        {"CrLf", "a\r\nInjected: 1", VASK_ERR_INVALID},
        {"CrLfEnd", "a\r\n", VASK_ERR_INVALID},
        {"LfSpace", "a\n b", VASK_ERR_INVALID},
        {"CrSpace", "a\r b", VASK_ERR_INVALID},
        {"Name\r\n X", "v", VASK_ERR_INVALID},
        {"Na\nme", "v", VASK_ERR_INVALID},
        {"", "v", VASK_ERR_INVALID},
        {nullptr, "v", VASK_ERR_INVALID},
        {"NullValue", nullptr, VASK_ERR_INVALID},
        {"EmptyValue", "", VASK_OK},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(head.SetHeader(c.name, c.value), c.rc) << (c.name ? c.name : "(null)");
        // A refused call must not leave the field behind. The null and empty names are left out of
        // the lookup.
        if (c.rc != VASK_OK && c.name != nullptr && *c.name != '\0') {
            EXPECT_EQ(head.GetHeader(c.name), nullptr);
        }
    }
    // SetHeader keeps the fold as it was given, while the parser replaces folds by a single space.
    EXPECT_STREQ(head.GetHeader("Fold"), "first\r\n second");
}

TEST(VaskHttpHeaderTest, ContentLength)
{
    struct Case {
        std::vector<const char*> lines;
        int64_t expected;
    };
    // Absent and malformed are separate results. Repeated lines are joined by the parser first, so
    // two lines of 5 are read as "5, 5"; a list is accepted only if its members are equal. Only
    // digits count as a number, and INT64_MAX is the largest one taken, one more being malformed.
    const Case cases[] = {
        {{}, VaskHttpHeader::m_CONTENT_LENGTH_ABSENT},
        {{"Content-Length: 0"}, 0},
        {{"content-length: 1234"}, 1234},
        {{"Content-Length: 9223372036854775807"}, INT64_MAX},
        {{"Content-Length: 9223372036854775808"}, VaskHttpHeader::m_CONTENT_LENGTH_MALFORMED},
        {{"Content-Length: -5"}, VaskHttpHeader::m_CONTENT_LENGTH_MALFORMED},
        {{"Content-Length: +5"}, VaskHttpHeader::m_CONTENT_LENGTH_MALFORMED},
        {{"Content-Length: 5 0"}, VaskHttpHeader::m_CONTENT_LENGTH_MALFORMED},
        {{"Content-Length: abc"}, VaskHttpHeader::m_CONTENT_LENGTH_MALFORMED},
        {{"Content-Length: 0x10"}, VaskHttpHeader::m_CONTENT_LENGTH_MALFORMED},
        {{"Content-Length:"}, VaskHttpHeader::m_CONTENT_LENGTH_MALFORMED},
        {{"Content-Length"}, VaskHttpHeader::m_CONTENT_LENGTH_MALFORMED}, // name without value
        {{"Content-Length: 5", "Content-Length: 5"}, 5},
        {{"Content-Length: 5,5 ,  5"}, 5},
        {{"Content-Length: 5", "Content-Length: 10"}, VaskHttpHeader::m_CONTENT_LENGTH_MALFORMED},
        {{"Content-Length: 5,"}, VaskHttpHeader::m_CONTENT_LENGTH_MALFORMED},
        {{"Content-Length: 5", "  6"}, VaskHttpHeader::m_CONTENT_LENGTH_MALFORMED}, // folded: "5 6"
    };
    for (const Case& c : cases) {
        VaskHttpResponse head;
        std::string trace;
        for (const char* line : c.lines) {
            // The return code is ignored on purpose: what matters is the length read from the head
            // afterwards.
            head.ParseHeader(line);
            trace += std::string(line) + " | ";
        }
        EXPECT_EQ(head.GetContentLengthHeader(), c.expected) << trace;
    }

    VaskHttpResponse set;
    // The value does not fit in 32 bits, so a narrower type anywhere on the way would change it.
    EXPECT_EQ(set.SetContentLengthHeader(5000000000LL), VASK_OK);
    EXPECT_STREQ(set.GetHeader("Content-Length"), "5000000000");
    EXPECT_EQ(set.GetContentLengthHeader(), 5000000000LL);
    EXPECT_EQ(set.SetContentLengthHeader(1), VASK_ERR_INVALID); // already present
    VaskHttpResponse negative;
    EXPECT_EQ(negative.SetContentLengthHeader(-1), VASK_ERR_INVALID);
    // The negative length is refused without leaving a field.
    EXPECT_EQ(negative.Size(), 0u);
    VaskHttpResponse spaced;
    ASSERT_EQ(spaced.SetHeader("Content-Length", " 7"), VASK_OK);
    EXPECT_EQ(spaced.GetContentLengthHeader(), 7);
}

TEST(VaskHttpHeaderTest, InitializeAndProtection)
{
    VaskHttpResponse head;
    ASSERT_EQ(head.SetHeader("Kept", "1"), VASK_OK);
    // Protection covers the fields present at this moment: Kept, but not Dropped, which is set
    // afterwards.
    head.SetHeaderProtection();
    ASSERT_EQ(head.SetHeader("Dropped", "2"), VASK_OK);
    head.SetVersion(VASK_HTTP_VERSION_1_0);
    // The qualified call runs the base class's Initialize. With false it drops the unprotected
    // fields and resets the version, but keeps the protected fields.
    ASSERT_EQ(head.VaskHttpHeader::Initialize(false), VASK_OK);
    EXPECT_EQ(head.GetVersion(), VASK_HTTP_VERSION_UNSET);
    EXPECT_STREQ(head.GetHeader("Kept"), "1");
    EXPECT_EQ(head.GetHeader("Dropped"), nullptr);
    EXPECT_EQ(head.Size(), 1u);
    // A continuation after Initialize has no current field.
    EXPECT_EQ(head.ParseHeader("  more"), VASK_ERR_MALFORMED);
    // Without an argument the protected fields go too, and the status code is back at -1.
    ASSERT_EQ(head.Initialize(), VASK_OK);
    EXPECT_EQ(head.Size(), 0u);
    EXPECT_EQ(head.GetStatusCode(), -1);
    // The protection went with the full clear.
    ASSERT_EQ(head.SetHeader("A", "1"), VASK_OK);
    // Had the old protection of one field outlived the full clear, "A" would now survive in its
    // place.
    ASSERT_EQ(head.VaskHttpHeader::Initialize(false), VASK_OK);
    EXPECT_EQ(head.Size(), 0u);
}

TEST(VaskHttpHeaderTest, HeaderLineAndList)
{
    VaskHttpHeaderLine line;
    EXPECT_EQ(line.GetFieldName(), nullptr);
    EXPECT_EQ(line.AppendFieldValue("abc", 2), VASK_OK); // no value yet: sets
    EXPECT_STREQ(line.GetFieldValue(), "ab");
    EXPECT_EQ(line.AppendFieldValue("cdef"), VASK_OK);
    EXPECT_STREQ(line.GetFieldValue(), "abcdef");
    // "abcdef" takes 6 of the 8192 characters, so the fill reaches the limit exactly and a single
    // further character is refused with the length unchanged.
    std::string fill(8192 - 6, 'x');
    EXPECT_EQ(line.AppendFieldValue(fill.c_str()), VASK_OK);
    EXPECT_EQ(line.AppendFieldValue("y"), VASK_ERR_INVALID);
    EXPECT_EQ(line.GetFieldValueLength(), 8192u);
    std::string tooLong(8193, 'n');
    EXPECT_EQ(line.SetFieldName(tooLong.c_str()), VASK_ERR_INVALID);
    EXPECT_EQ(line.GetFieldName(), nullptr);

    VaskHttpHeaderLineList list;
    // The list itself accepts lines of equal name: all but the one at index 7 are called "x".
    // Joining repeated fields is the parser's work, not the list's.
    for (unsigned int i = 0; i < VaskHttpHeaderLineList::m_MAX_LINES; ++i) {
        VaskHttpHeaderLine* l = new VaskHttpHeaderLine;
        ASSERT_EQ(l->SetFieldName(i == 7 ? "Seven" : "x"), VASK_OK);
        ASSERT_EQ(list.Add(l), VASK_OK);
    }
    // This line is on the stack while the added ones come from new, so the list must not take it
    // over when it refuses it.
    VaskHttpHeaderLine extra;
    EXPECT_EQ(list.Add(&extra), VASK_ERR_TOO_MANY_FIELDS); // the caller keeps it
    EXPECT_EQ(list.Get("SEVEN"), list.Get(7u));
    // Valid indexes run from 0 to 299; the first one past the end gives null.
    EXPECT_EQ(list.Get(300u), nullptr);
    list.RemoveAll(true);
    EXPECT_EQ(list.Size(), 0u);
}

// Heads parsed one after another into the same object: the reused lines and texts of one
// head never show through in the next, and order, limits and first-of-name lookups hold.
TEST(VaskHttpHeaderTest, ReusedHeadKeepsOrderLimitsAndFirstOfName)
{
    struct Case {
        int distinct; // distinct field names, each sent twice with the second in upper case
        const char* suffix;
    };
    // The sizes go up to the limit and down again, so short heads follow long ones in the same
    // object. The suffix changes each round, so a value left over from an earlier head, such as
    // "v0a" where "v0bb" is due, would be noticed.
    const Case cases[] = {{3, "a"}, {299, "bb"}, {300, "c"}, {40, "ddd"}, {1, ""}};
    VaskHttpResponse head;
    for (const Case& c : cases) {
        ASSERT_EQ(head.Initialize(), VASK_OK);
        for (int i = 0; i < c.distinct; ++i) {
            std::string line = "X-F" + std::to_string(i) + ": v" + std::to_string(i) + c.suffix;
            ASSERT_EQ(head.ParseHeader(line.c_str()), VASK_OK) << line;
        }
        // The second pass joins ", w" to every field only after all of them exist, so each value
        // grows while others are already stored behind it.
        for (int i = 0; i < c.distinct; ++i) {
            std::string line = "X-f" + std::to_string(i) + ": w";
            ASSERT_EQ(head.ParseHeader(line.c_str()), VASK_OK) << line;
        }
        // With 299 names the extra field takes the last place; with 300 it is refused and the size
        // stays at 300.
        EXPECT_EQ(head.ParseHeader("X-Over: 1"), c.distinct == 300 ? VASK_ERR_TOO_MANY_FIELDS : VASK_OK);
        ASSERT_EQ(head.Size(), unsigned(c.distinct == 300 ? 300 : c.distinct + 1));
        for (int i = 0; i < c.distinct; ++i) {
            std::string name = "x-F" + std::to_string(i);
            std::string value = "v" + std::to_string(i) + c.suffix + ", w";
            // Fields stay in order of first arrival with their first spelling "X-F", although the
            // second pass wrote "X-f" and the lookup uses "x-F".
            EXPECT_STREQ(head.Get(unsigned(i))->GetFieldName(), ("X-F" + std::to_string(i)).c_str());
            EXPECT_STREQ(head.GetHeader(name.c_str()), value.c_str());
            EXPECT_EQ(head.Get(unsigned(i))->GetFieldValueLength(), value.size());
        }
        EXPECT_EQ(head.GetHeader("X-F300"), nullptr);
    }
}

// A value grown by many continuation lines, then joined by repeated fields while another
// field's value lies after it.
TEST(VaskHttpHeaderTest, LongJoinedValuesAreWhole)
{
    VaskHttpResponse head;
    std::string expectedA = "0";
    ASSERT_EQ(head.ParseHeader("A: 0"), VASK_OK);
    // The 1499 continuations bring A to 6389 characters, and the joins further down add 103 more,
    // so the value stays below the limit of 8192.
    for (int i = 1; i < 1500; ++i) {
        std::string part = std::to_string(i);
        ASSERT_EQ(head.ParseHeader((" " + part).c_str()), VASK_OK);
        expectedA += " " + part;
    }
    std::string expectedB = "b";
    ASSERT_EQ(head.ParseHeader("B: b"), VASK_OK);
    // B and A now grow in turn. A value that ran over the other's text while growing would show in
    // one of the two comparisons at the end.
    for (int i = 1; i < 15; ++i) {
        ASSERT_EQ(head.ParseHeader(("b: " + std::to_string(i)).c_str()), VASK_OK);
        expectedB += ", " + std::to_string(i);
        ASSERT_EQ(head.ParseHeader(("a: x" + std::to_string(i)).c_str()), VASK_OK);
        ASSERT_EQ(head.ParseHeader("\ty"), VASK_OK); // continues the repeated field after ", "
        expectedA += ", x" + std::to_string(i) + ", y";
    }
    EXPECT_EQ(expectedA, head.GetHeader("A"));
    EXPECT_EQ(expectedB, head.GetHeader("B"));
    EXPECT_EQ(head.Size(), 2u);
}

// Fields kept by the protection survive later heads, also when a later line joins them.
TEST(VaskHttpHeaderTest, ProtectedFieldsSurviveLaterHeads)
{
    VaskHttpRequest head;
    ASSERT_EQ(head.SetHeader("User-Agent", "kept/1.0"), VASK_OK);
    ASSERT_EQ(head.ParseHeader("Accept: a"), VASK_OK);
    head.SetHeaderProtection();
    // Protection does not freeze the value: the joined "a, b" is what later heads must still show,
    // not the "a" of the moment of protection.
    ASSERT_EQ(head.ParseHeader("accept: b"), VASK_OK); // joins the protected field
    for (int round = 0; round < 5; ++round) {
        // Drops the previous round's 100 fields and keeps the two protected ones, hence the size
        // of 102 below.
        ASSERT_EQ(head.Initialize(false), VASK_OK);
        for (int i = 0; i < 100; ++i) {
            std::string line =
                "R" + std::to_string(round) + "-" + std::to_string(i) + ": " + std::string(50, 'z');
            ASSERT_EQ(head.ParseHeader(line.c_str()), VASK_OK);
        }
        EXPECT_STREQ(head.GetHeader("user-agent"), "kept/1.0");
        EXPECT_STREQ(head.GetHeader("ACCEPT"), "a, b");
        EXPECT_EQ(head.Size(), 102u);
        // From the second round on this asks for a field of the round before, which must be gone.
        // In the first round the name is "R-1-0", which was not set at all.
        EXPECT_EQ(head.GetHeader(("R" + std::to_string(round - 1) + "-0").c_str()), nullptr);
    }
    ASSERT_EQ(head.Initialize(true), VASK_OK);
    EXPECT_EQ(head.GetHeader("User-Agent"), nullptr);
    EXPECT_EQ(head.Size(), 0u);
}

// A line renamed through the list is found by its new name only.
TEST(VaskHttpHeaderTest, RenamedLineIsFoundByItsNewName)
{
    VaskHttpHeaderLineList list;
    // One line comes from the list's own NewLine and the other from new; both need a separate Add
    // to be in the list.
    VaskHttpHeaderLine* a = list.NewLine();
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->SetFieldName("Old"), VASK_OK);
    ASSERT_EQ(list.Add(a), VASK_OK);
    VaskHttpHeaderLine* b = new VaskHttpHeaderLine;
    ASSERT_EQ(b->SetFieldName("Other"), VASK_OK);
    ASSERT_EQ(list.Add(b), VASK_OK);
    EXPECT_EQ(list.Get("old"), a);
    // The rename goes straight to the line without telling the list, after a lookup has already
    // found it as "old". The list must not answer from what it knew of the former name.
    ASSERT_EQ(a->SetFieldName("Other"), VASK_OK);
    EXPECT_EQ(list.Get("Old"), nullptr);
    // Both lines are now called Other; a was added before b and therefore wins.
    EXPECT_EQ(list.Get("OTHER"), a); // the first of that name
    list.RemoveAll(true);
    EXPECT_EQ(list.Get("Other"), nullptr);
}

} // namespace
