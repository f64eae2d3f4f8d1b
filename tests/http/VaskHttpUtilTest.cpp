// X-AV information values (build, parse, round trips through a real head), RFC 1123 dates,
// MIME types and the head parsers' token functions.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "VaskHttpRequest.h"
#include "VaskHttpUtil.h"
#include "VaskStatus.h"
#include "VaskUtil.h"

namespace
{

// Owns a new[] text returned by the functions under test.
struct Text {
    char* p = nullptr;
    ~Text() { delete[] p; }
    char** operator&() { return &p; }
};

// Owns a parsed record.
struct Info : PometDeviceInformation {
    ~Info() { VaskHttpUtil::FreePometDeviceInformation(this); }
};

// av is written bare and the other values in quotes. A null hn leaves out its whole part, and the
// order stays the same in both forms.
TEST(VaskHttpUtilTest, CreateXAvInfoFormat)
{
    Text out;
    ASSERT_EQ(VaskHttpUtil::CreateXAvInfo("1.0", nullptr, "Co", "Model", "2", &out), VASK_OK);
    EXPECT_STREQ(out.p, "av=1.0; cn=\"Co\"; mn=\"Model\"; mv=\"2\";");
    Text withHn;
    ASSERT_EQ(VaskHttpUtil::CreateXAvInfo("1.0", "host", "Co", "Model", "2", &withHn), VASK_OK);
    EXPECT_STREQ(withHn.p, "av=1.0; hn=\"host\"; cn=\"Co\"; mn=\"Model\"; mv=\"2\";");
}

TEST(VaskHttpUtilTest, CreateXAvInfoLimitsAndRefusals)
{
    // The fixed text without hn is 30 characters; mn fills the rest up to the limit.
    const size_t fixed = strlen("av=1; cn=\"c\"; mn=\"\"; mv=\"v\";");
    std::string mn108(108 - fixed, 'm');
    std::string mn109(109 - fixed, 'm');
    Text taken;
    EXPECT_EQ(VaskHttpUtil::CreateXAvInfo("1", nullptr, "c", mn108.c_str(), "v", &taken), VASK_OK);
    ASSERT_NE(taken.p, nullptr);
    EXPECT_EQ(strlen(taken.p), 108u);

    struct Case {
        const char* av;
        const char* hn;
        const char* cn;
        const char* mn;
        const char* mv;
    };
    // Each row breaks one rule. Quotes, semicolons and control characters, 0x7f included, would
    // upset the quoting or the header line and are refused, not escaped. A space is refused in av,
    // which has no quotes around it. hn alone may be null.
    const Case refused[] = {
        {"1", nullptr, "c", mn109.c_str(), "v"},
        {"1 0", nullptr, "c", "m", "v"}, // space in av
        {"1;", nullptr, "c", "m", "v"},
        {"\"1\"", nullptr, "c", "m", "v"},
        {"1", "h\"", "c", "m", "v"},
        {"1", nullptr, "c;x", "m", "v"},
        {"1", nullptr, "c", "m\"", "v"},
        {"1", nullptr, "c", "m", "v;"},
        {"1", nullptr, "c\r\nX-Injected: 1", "m", "v"},
        {"1", "h\n", "c", "m", "v"},
        {"1", nullptr, "c", "m\x01", "v"},
        {"1", nullptr, "c", "m", "v\x7f"},
        {"1\t", nullptr, "c", "m", "v"},
        {nullptr, nullptr, "c", "m", "v"},
        {"1", nullptr, nullptr, "m", "v"},
        {"1", nullptr, "c", nullptr, "v"},
        {"1", nullptr, "c", "m", nullptr},
    };
    for (const Case& c : refused) {
        Text out;
        out.p = nullptr;
        EXPECT_EQ(VaskHttpUtil::CreateXAvInfo(c.av, c.hn, c.cn, c.mn, c.mv, &out), VASK_ERR_INVALID)
            << (c.av ? c.av : "(null)") << " " << (c.cn ? c.cn : "(null)") << " " << (c.mn ? c.mn : "(null)");
        // A refusal must leave no text behind, so a caller has nothing to free after an error.
        EXPECT_EQ(out.p, nullptr);
    }
    EXPECT_EQ(VaskHttpUtil::CreateXAvInfo("1", nullptr, "c", "m", "v", nullptr), VASK_ERR_INVALID);
}

// pa is quoted, with a backslash put before each quote and backslash; pl is written bare. Unlike
// in the client value, a quote in pa is therefore allowed.
TEST(VaskHttpUtilTest, CreateXAvPhysicalUnitInfo)
{
    Text plain;
    ASSERT_EQ(VaskHttpUtil::CreateXAvPhysicalUnitInfo("Living room", "TGl2aW5n", &plain), VASK_OK);
    EXPECT_STREQ(plain.p, "pa=\"Living room\"; pl=TGl2aW5n;");

    Text escaped;
    ASSERT_EQ(VaskHttpUtil::CreateXAvPhysicalUnitInfo("a\"b\\c", nullptr, &escaped), VASK_OK);
    EXPECT_STREQ(escaped.p, "pa=\"a\\\"b\\\\c\";");

    Text none;
    none.p = nullptr;
    // With pa empty and pl null or empty there is nothing to send. That is a success without a
    // text, so callers must check the pointer as well as the code.
    EXPECT_EQ(VaskHttpUtil::CreateXAvPhysicalUnitInfo("", nullptr, &none), VASK_OK);
    EXPECT_EQ(none.p, nullptr);
    EXPECT_EQ(VaskHttpUtil::CreateXAvPhysicalUnitInfo("", "", &none), VASK_OK);
    EXPECT_EQ(none.p, nullptr);
    Text emptyPa;
    // The empty pa part is still written when there is a pl, because the parser refuses a value
    // that has pl but no pa.
    ASSERT_EQ(VaskHttpUtil::CreateXAvPhysicalUnitInfo("", "QQ==", &emptyPa), VASK_OK);
    EXPECT_STREQ(emptyPa.p, "pa=\"\"; pl=QQ==;");

    // 27 + 6 + 95 = 128: the longest pa; an escaped quote counts twice.
    std::string pa95(95, 'p');
    std::string pa96(96, 'p');
    std::string quoted95 = std::string(93, 'p') + "\""; // 94 characters, 95 with the escape
    Text taken;
    EXPECT_EQ(VaskHttpUtil::CreateXAvPhysicalUnitInfo(pa95.c_str(), nullptr, &taken), VASK_OK);
    // 95 characters plus the 6 of pa=""; give 101.
    EXPECT_EQ(strlen(taken.p), 101u);
    Text takenQuoted;
    EXPECT_EQ(VaskHttpUtil::CreateXAvPhysicalUnitInfo(quoted95.c_str(), nullptr, &takenQuoted), VASK_OK);
    Text refused;
    refused.p = nullptr;
    EXPECT_EQ(VaskHttpUtil::CreateXAvPhysicalUnitInfo(pa96.c_str(), nullptr, &refused), VASK_ERR_INVALID);
    EXPECT_EQ(refused.p, nullptr);
    // This has 95 characters, as many as the accepted pa95, but its quote is written as two. The
    // escaped length of 96 is what gets it refused.
    std::string quoted96 = quoted95 + "p";
    EXPECT_EQ(VaskHttpUtil::CreateXAvPhysicalUnitInfo(quoted96.c_str(), nullptr, &refused), VASK_ERR_INVALID);

    // A pl that does not fit the first line moves to a continuation line.
    std::string pl(100, 'Q');
    Text folded;
    ASSERT_EQ(VaskHttpUtil::CreateXAvPhysicalUnitInfo("room", pl.c_str(), &folded), VASK_OK);
    EXPECT_EQ(std::string(folded.p), "pa=\"room\";\r\n pl=" + pl + ";");
    std::string pl121(121, 'Q'); // " pl=" + 121 + ";" + CR LF = 128
    std::string pl122(122, 'Q');
    Text longest;
    EXPECT_EQ(VaskHttpUtil::CreateXAvPhysicalUnitInfo("room", pl121.c_str(), &longest), VASK_OK);
    EXPECT_EQ(VaskHttpUtil::CreateXAvPhysicalUnitInfo("room", pl122.c_str(), &refused), VASK_ERR_INVALID);
    // A short pl stays on the first line as long as both fit 128 bytes.
    std::string pa80(80, 'p');
    std::string pl15(15, 'Q'); // 27 + 86 + 20 = 133 > 128: folds
    std::string pl10(10, 'Q'); // 27 + 86 + 15 = 128: one line
    Text oneLine;
    ASSERT_EQ(VaskHttpUtil::CreateXAvPhysicalUnitInfo(pa80.c_str(), pl10.c_str(), &oneLine), VASK_OK);
    // A CR appears in the result only when it was folded, so its absence shows that all 128 bytes
    // went on one line.
    EXPECT_EQ(strchr(oneLine.p, '\r'), nullptr);
    Text twoLines;
    ASSERT_EQ(VaskHttpUtil::CreateXAvPhysicalUnitInfo(pa80.c_str(), pl15.c_str(), &twoLines), VASK_OK);
    EXPECT_NE(strstr(twoLines.p, "\r\n pl="), nullptr);

    // Control characters are refused in pa, tab and 0x7f among them. Escaping covers just the
    // quote and the backslash.
    const char* const badPa[] = {"a\rb", "a\nb", "a\x1f", "a\x7f", "tab\there"};
    for (const char* pa : badPa) {
        EXPECT_EQ(VaskHttpUtil::CreateXAvPhysicalUnitInfo(pa, nullptr, &refused), VASK_ERR_INVALID) << pa;
    }
    // The function adds a CR LF of its own when it folds, but one inside the given pl is refused.
    EXPECT_EQ(VaskHttpUtil::CreateXAvPhysicalUnitInfo("a", "QQ\r\n==", &refused), VASK_ERR_INVALID);
    // Null and empty differ for pa: an empty pa is written as pa="", a null pa is an error.
    EXPECT_EQ(VaskHttpUtil::CreateXAvPhysicalUnitInfo(nullptr, "QQ==", &refused), VASK_ERR_INVALID);
    EXPECT_EQ(VaskHttpUtil::CreateXAvPhysicalUnitInfo("a", nullptr, nullptr), VASK_ERR_INVALID);
}

TEST(VaskHttpUtilTest, ParseClientOrServerValue)
{
    struct Case {
        const char* value;
        int rc;
        const char* av;
        const char* hn;
        const char* cn;
        const char* mn;
        const char* mv;
    };
    // Names match in any case, blanks around names and values are dropped, and quotes are
    // optional, but blanks inside quotes are kept. av has to come first; hn may be missing; cn, mn
    // and mv must be present. An empty value, a stray quote or a space inside av makes the whole
    // value malformed, while an unknown part at the end is ignored.
    const Case cases[] = {
        {"av=1.0; cn=\"Co\"; mn=\"Model\"; mv=\"2\";", VASK_OK, "1.0", nullptr, "Co", "Model", "2"},
        {"AV=1.0;HN=\"h\";CN=\"Co\";MN=\"M\";MV=\"2\"", VASK_OK, "1.0", "h", "Co", "M", "2"},
        {" av = \"1.0\" ;\thn=h; cn = Co ; mn=M;mv=2; extra=1", VASK_OK, "1.0", "h", "Co", "M", "2"},
        {"av=1; cn=\"Big Co\"; mn=\" spaced \"; mv=\"2\";", VASK_OK, "1", nullptr, "Big Co", " spaced ", "2"},
        {"cn=\"Co\"; av=1.0; mn=\"M\"; mv=\"2\";", VASK_ERR_MALFORMED, nullptr, nullptr, nullptr, nullptr,
         nullptr},
        {"av=1.0; cn=\"\"; mn=\"M\"; mv=\"2\";", VASK_ERR_MALFORMED, nullptr, nullptr, nullptr, nullptr,
         nullptr},
        {"av=1.0; cn=\"Co\"; mn=\"M\";", VASK_ERR_MALFORMED, nullptr, nullptr, nullptr, nullptr, nullptr},
        {"av=1 0; cn=c; mn=m; mv=v;", VASK_ERR_MALFORMED, nullptr, nullptr, nullptr, nullptr, nullptr},
        {"av=1; cn=c\"x; mn=m; mv=v;", VASK_ERR_MALFORMED, nullptr, nullptr, nullptr, nullptr, nullptr},
        {"av=1; hn=\"a\"b\"; cn=c; mn=m; mv=v;", VASK_ERR_MALFORMED, nullptr, nullptr, nullptr, nullptr,
         nullptr},
        {"av=; cn=c; mn=m; mv=v;", VASK_ERR_MALFORMED, nullptr, nullptr, nullptr, nullptr, nullptr},
        {"avx=1; cn=c; mn=m; mv=v;", VASK_ERR_MALFORMED, nullptr, nullptr, nullptr, nullptr, nullptr},
        {"", VASK_ERR_MALFORMED, nullptr, nullptr, nullptr, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        Info info;
        // The null second argument means that no physical-unit value was received. That part is
        // then skipped, not treated as malformed, and pa stays null.
        ASSERT_EQ(VaskHttpUtil::ParsePometDeviceInformation(c.value, nullptr, &info), c.rc);
        if (c.rc != VASK_OK) {
            // A failure returns no partial record. For "av=1.0; cn=\"Co\"; mn=\"M\";" av and cn
            // were readable, but both must be null because mv is missing.
            EXPECT_EQ(info.av, nullptr);
            EXPECT_EQ(info.cn, nullptr);
            continue;
        }
        EXPECT_STREQ(info.av, c.av);
        EXPECT_STREQ(info.hn, c.hn);
        EXPECT_STREQ(info.cn, c.cn);
        EXPECT_STREQ(info.mn, c.mn);
        EXPECT_STREQ(info.mv, c.mv);
        EXPECT_EQ(info.pa, nullptr);
    }
    Info empty;
    // Two absent values are a success with an empty record, so VASK_OK alone doesn't mean that av
    // is set.
    EXPECT_EQ(VaskHttpUtil::ParsePometDeviceInformation(nullptr, nullptr, &empty), VASK_OK);
    EXPECT_EQ(empty.av, nullptr);
    EXPECT_EQ(VaskHttpUtil::ParsePometDeviceInformation(nullptr, nullptr, nullptr), VASK_ERR_INVALID);
}

TEST(VaskHttpUtilTest, ParsePhysicalUnitValue)
{
    struct Case {
        const char* value;
        int rc;
        const char* pa;
        const char* pl;
    };
    // Escapes are undone only inside a quoted pa: "a\\\"b" loses its backslash, while the unquoted
    // plain\text keeps it. pl is taken as written, so quotes around it stay part of the value. pa
    // is required and pl is not. A quoted empty pa counts as present, but "pa=;" is malformed.
    const Case cases[] = {
        {"pa=\"a\\\"b\";", VASK_OK, "a\"b", nullptr},
        {"pa=\"a\\\\b\"; pl=QQ==;", VASK_OK, "a\\b", "QQ=="},
        {"pa=plain\\text; pl=QQ==", VASK_OK, "plain\\text", "QQ=="},
        {"pa=\"\";", VASK_OK, "", nullptr},
        {"pa=\"end\\\"", VASK_OK, "end\\", nullptr},      // a backslash before the closing quote stays
        {"pa=\"a;b\"; pl=QQ==;", VASK_OK, "a;b", "QQ=="}, // ';' inside the quotes
        {"pa=\"half;", VASK_OK, "\"half", nullptr},       // no closing quote: taken unchanged
        {"PA = \"x\" ; PL = \"q\" ;", VASK_OK, "x", "\"q\""},
        {"pa=\"x\"; other=1;", VASK_OK, "x", nullptr},
        {"pl=QQ==;", VASK_ERR_MALFORMED, nullptr, nullptr},
        {"pa=;", VASK_ERR_MALFORMED, nullptr, nullptr},
        {"", VASK_ERR_MALFORMED, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        Info info;
        ASSERT_EQ(VaskHttpUtil::ParsePometDeviceInformation(nullptr, c.value, &info), c.rc);
        EXPECT_STREQ(info.pa, c.pa);
        EXPECT_STREQ(info.pl, c.pl);
    }
    // A failing physical-unit value empties what the client value gave.
    Info info;
    // The client value is valid and would fill av to mv by itself. The second value lacks pa, so
    // the call fails, and the fields from the first must be cleared too.
    EXPECT_EQ(VaskHttpUtil::ParsePometDeviceInformation("av=1; cn=c; mn=m; mv=v;", "pl=QQ==", &info),
              VASK_ERR_MALFORMED);
    EXPECT_EQ(info.av, nullptr);
    EXPECT_EQ(info.mn, nullptr);
}

// Sends the values through a real request head, as a peer would receive them.
void throughHead(const char* xav, const char* physical, std::string* xavOut, std::string* physicalOut)
{
    VaskHttpRequest sent;
    ASSERT_EQ(sent.SetMethod("GET"), VASK_OK);
    ASSERT_EQ(sent.SetURI("/"), VASK_OK);
    ASSERT_EQ(sent.SetHeader("X-AV-Client-Info", xav), VASK_OK);
    ASSERT_EQ(sent.SetHeader("X-AV-Physical-Unit-Info", physical), VASK_OK);
    char head[1024];
    ASSERT_EQ(sent.BuildHeader(head, sizeof head), VASK_OK);

    VaskHttpRequest received;
    char* line = head;
    char* eol = strstr(line, "\r\n");
    ASSERT_NE(eol, nullptr);
    // The head is one string with no NUL between its lines, so each line is passed with its
    // length, from its start to the CR LF.
    ASSERT_EQ(received.ParseRequestLine(line, eol - line), VASK_OK);
    int rc = VASK_OK;
    // Each pass steps over the last CR LF and gives the next line to ParseHeader, until the empty
    // line returns VASK_ERR_END_OF_HEADER. A folded pl arrives as a separate line starting with a
    // blank, and ParseHeader has to join it to the field before it. Any other code stops the test.
    while (rc != VASK_ERR_END_OF_HEADER) {
        line = eol + 2;
        eol = strstr(line, "\r\n");
        ASSERT_NE(eol, nullptr);
        rc = received.ParseHeader(line, eol - line);
        ASSERT_TRUE(rc == VASK_OK || rc == VASK_ERR_END_OF_HEADER) << rc;
    }
    *xavOut = received.GetHeader("X-AV-Client-Info");
    *physicalOut = received.GetHeader("X-AV-Physical-Unit-Info");
}

TEST(VaskHttpUtilTest, BuildAndParseRoundTrip)
{
    // The plain record is used here, not Info, because its fields point at the local arrays below,
    // which must not be freed.
    struct Case {
        PometDeviceInformation info;
    };
    char av[] = "1.0";
    char hn[] = "my host";
    char cn[] = "Some Co";
    char mn[] = "Model X";
    char mv[] = "3.1";
    // Holds the characters that need care: quotes and backslashes, which are escaped, and a
    // semicolon, which must not end the part while inside the quotes.
    char pa[] = "Kitchen \"back\" \\ shelf; left";
    char paLong[] = "ppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppp";
    char pl[] = "S2l0Y2hlbg==";
    char plLong[] = "QUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFB";
    const Case cases[] = {
        {{av, hn, cn, mn, mv, pa, pl}},
        {{av, nullptr, cn, mn, mv, pa, nullptr}},
        {{av, nullptr, cn, mn, mv, paLong, plLong}}, // pl folded onto a continuation line
    };
    for (const Case& c : cases) {
        Text xav;
        Text physical;
        // Both texts must come back, since the head below carries both fields. The third row gives
        // a folded physical value that passes through the head and has to be read back unchanged.
        ASSERT_EQ(VaskHttpUtil::BuildPometDeviceInformation(&c.info, &xav, &physical), VASK_OK);
        ASSERT_NE(xav.p, nullptr);
        ASSERT_NE(physical.p, nullptr);
        std::string xavReceived;
        std::string physicalReceived;
        throughHead(xav.p, physical.p, &xavReceived, &physicalReceived);
        Info back;
        ASSERT_EQ(
            VaskHttpUtil::ParsePometDeviceInformation(xavReceived.c_str(), physicalReceived.c_str(), &back),
            VASK_OK)
            << physicalReceived;
        EXPECT_STREQ(back.av, c.info.av);
        // For the rows without hn this compares null with null: a part left out when building must
        // come back as null, not as an empty text.
        EXPECT_STREQ(back.hn, c.info.hn);
        EXPECT_STREQ(back.cn, c.info.cn);
        EXPECT_STREQ(back.mn, c.info.mn);
        EXPECT_STREQ(back.mv, c.info.mv);
        EXPECT_STREQ(back.pa, c.info.pa);
        EXPECT_STREQ(back.pl, c.info.pl);
    }
}

// Both outputs are set or neither is. badPa is the telling case: its client value is valid by
// itself, but the line break in pa makes the second value fail, so the first must not be handed
// out. noPa shows that a record without pa can't be built at all.
TEST(VaskHttpUtilTest, BuildNeverReturnsOneValueAlone)
{
    char av[] = "1";
    char cn[] = "c";
    char mn[] = "m";
    char mv[] = "v";
    char bad[] = "line\nbreak";
    PometDeviceInformation noPa = {av, nullptr, cn, mn, mv, nullptr, nullptr};
    PometDeviceInformation badPa = {av, nullptr, cn, mn, mv, bad, nullptr};
    PometDeviceInformation badAv = {bad, nullptr, cn, mn, mv, cn, nullptr};
    for (const PometDeviceInformation* info : {&noPa, &badPa, &badAv}) {
        Text xav;
        Text physical;
        EXPECT_EQ(VaskHttpUtil::BuildPometDeviceInformation(info, &xav, &physical), VASK_ERR_INVALID);
        EXPECT_EQ(xav.p, nullptr);
        EXPECT_EQ(physical.p, nullptr);
    }
}

TEST(VaskHttpUtilTest, PhysicalUnitAndModelName)
{
    // Both getters share this signature, so one table can run them, and comparing the pointer with
    // physical picks the label for the trace.
    typedef char* (*Getter)(const char*, int*);
    const Getter physical = VaskHttpUtil::GetPhysicalUnitInfo;
    const Getter model = VaskHttpUtil::GetModelName;
    struct Case {
        Getter get;
        const char* value;
        int rc;
        const char* expected;
    };
    // A pl is decoded and preferred to pa, so "Den" is passed over for "Kitchen". If it can't be
    // decoded, the call fails with the decoder's code and doesn't fall back to pa. A pl without pa
    // is malformed before any decoding, and a null value is malformed here, although the full
    // parser accepts null.
    const Case cases[] = {
        {physical, "pa=\"Den\"; pl=S2l0Y2hlbg==;", VASK_OK, "Kitchen"}, // pl wins
        {physical, "pa=\"Den\";", VASK_OK, "Den"},
        {physical, "pa=\"Den\"; pl=@@@@;", VASK_ERR_FAILURE, nullptr}, // the decoder's code
        {physical, "pl=S2l0Y2hlbg==;", VASK_ERR_MALFORMED, nullptr},
        {physical, nullptr, VASK_ERR_MALFORMED, nullptr},
        {model, "av=1; cn=\"c\"; mn=\"The Model\"; mv=\"v\";", VASK_OK, "The Model"},
        {model, "av=1; cn=\"c\";", VASK_ERR_MALFORMED, nullptr},
        {model, nullptr, VASK_ERR_MALFORMED, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.get == physical ? "physical unit: " : "model name: ") +
                     (c.value ? c.value : "(null)"));
        int rc = -1;
        Text out;
        // The getter returns a new[] text that the caller owns; Text frees it, and a null result
        // needs no special care.
        out.p = c.get(c.value, &rc);
        EXPECT_EQ(rc, c.rc);
        EXPECT_STREQ(out.p, c.expected);
    }
    Text noResult;
    // The result code is optional: with a null pointer the name is still returned.
    noResult.p = VaskHttpUtil::GetModelName("av=1; cn=c; mn=m; mv=v", nullptr);
    EXPECT_STREQ(noResult.p, "m");
}

TEST(VaskHttpUtilTest, CreateDateString)
{
    // 784111777 is Sunday, 06 Nov 1994 08:49:37 UTC (RFC 1123's example).
    const PplTime when = {784111777, 123456};
    const char full[] = "Sun, 06 Nov 1994 08:49:37 GMT";
    struct Case {
        int size;
        int rc;
        const char* text;
    };
    // The date has 29 characters, yet the smallest size that succeeds is 31, one more than the
    // text and its NUL. A buffer of n bytes takes at most n - 2 characters: 30 ends in "GM", 29 in
    // "G", and 2 holds just the NUL. The cut text is terminated but comes with an error.
    const Case cases[] = {
        {31, VASK_OK, full},
        {64, VASK_OK, full},
        {30, VASK_ERR_CREATE, "Sun, 06 Nov 1994 08:49:37 GM"},
        {29, VASK_ERR_CREATE, "Sun, 06 Nov 1994 08:49:37 G"},
        {2, VASK_ERR_CREATE, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        char buffer[72];
        memset(buffer, 'x', sizeof buffer);
        EXPECT_EQ(VaskHttpUtil::CreateDateString(&when, buffer, c.size), c.rc);
        EXPECT_STREQ(buffer, c.text);
        EXPECT_EQ(buffer[c.size], 'x'); // nothing past the buffer
    }
    char one[4] = "abc";
    // Below two bytes nothing is written, not even a terminator, so the old contents stay.
    EXPECT_EQ(VaskHttpUtil::CreateDateString(&when, one, 1), VASK_ERR_BUFFER_TOO_SMALL);
    EXPECT_EQ(VaskHttpUtil::CreateDateString(&when, one, 0), VASK_ERR_BUFFER_TOO_SMALL);
    EXPECT_STREQ(one, "abc");
    EXPECT_EQ(VaskHttpUtil::CreateDateString(nullptr, one, 4), VASK_ERR_INVALID);

    // 2000 is divisible by 400 and so is a leap year despite being a century; a rule that skips
    // every century would give 1 March.
    const PplTime leap = {951782400, 0}; // 29 Feb 2000, a Tuesday
    char buffer[31];
    ASSERT_EQ(VaskHttpUtil::CreateDateString(&leap, buffer, sizeof buffer), VASK_OK);
    EXPECT_STREQ(buffer, "Tue, 29 Feb 2000 00:00:00 GMT");

    char now[31];
    ASSERT_EQ(VaskHttpUtil::CreateDateString(now, sizeof now), VASK_OK);
    // The current time can't be compared with a fixed text, so only the shape is checked: 29
    // characters, with " GMT" starting at offset 25.
    EXPECT_EQ(strlen(now), 29u);
    EXPECT_STREQ(now + 25, " GMT");
}

TEST(VaskHttpUtilTest, MimeTypes)
{
    struct Case {
        const char* name;
        const char* type;
    };
    // Only the text after the last dot counts, in any case: "a.b.jpg" is a JPEG image, but
    // "a.xml.bak" gets the default. The whole extension must match, so mp4 is not caught by the
    // mp1 to mp3 rows. A missing name, a missing extension and an empty one all give
    // application/octet-stream.
    const Case cases[] = {
        {"desc.xml", "text/xml; charset=\"utf-8\""},
        {"a.HTML", "text/html"},
        {"a.htm", "text/html"},
        {"a.b.jpg", "image/jpeg"},
        {"a.JPEG", "image/jpeg"},
        {"a.png", "image/png"},
        {"a.gif", "image/gif"},
        {"song.MP3", "video/mpeg"},
        {"a.mpg", "video/mpeg"},
        {"a.mpe", "video/mpeg"},
        {"a.mp2", "video/mpeg"},
        {"a.mp1", "video/mpeg"},
        {"a.mpga", "video/mpeg"},
        {"a.wav", "audio/x-wav"},
        {"a.vfr", "image/x-filmroll"},
        {"a.vci", "application/x-content-index"},
        {"noextension", "application/octet-stream"},
        {"a.", "application/octet-stream"},
        {"a.mp4", "application/octet-stream"},
        {"a.xml.bak", "application/octet-stream"},
        {nullptr, "application/octet-stream"},
    };
    for (const Case& c : cases) {
        // The returned text is compared and not deleted, unlike the results of the other Create
        // functions that return texts through a char**.
        EXPECT_STREQ(VaskHttpUtil::CreateMimeTypeString(c.name), c.type) << (c.name ? c.name : "(null)");
    }
}

// The search functions look no further than the current line and return null when a CR LF comes
// first, so a line without a colon can't borrow one from the next. The expected pointers are
// offsets into the array: in "Name : value" the space is at 4 and the colon at 5.
TEST(VaskHttpUtilTest, TokenFunctions)
{
    const char text[] = "Name : value\r\nNext: x";
    EXPECT_EQ(VaskHttpUtil::GetNextColon(text), text + 5);
    EXPECT_EQ(VaskHttpUtil::GetNextColon("no colon\r\nlater: x"), nullptr); // stops at CR LF
    EXPECT_EQ(VaskHttpUtil::GetNextColon("none"), nullptr);
    EXPECT_EQ(VaskHttpUtil::GetNextSpace(text), text + 4);
    const char tab[] = "a\tb";
    EXPECT_EQ(VaskHttpUtil::GetNextSpace(tab), tab + 1);
    EXPECT_EQ(VaskHttpUtil::GetNextSpace("ab\r\n c"), nullptr);
    const char spaced[] = " \t x";
    EXPECT_EQ(VaskHttpUtil::SkipSpaces(spaced), spaced + 3);
    const char trailing[] = "ab \t ";
    // The result points just past the last character that isn't a blank, here after "ab", and
    // doesn't change the text. The caller can use it as an end pointer.
    EXPECT_EQ(VaskHttpUtil::TrimEndSpaces(trailing), trailing + 2);
    const char blank[] = "   ";
    EXPECT_EQ(VaskHttpUtil::TrimEndSpaces(blank), blank); // never before the start
    // An empty text passes because it has no character that isn't a digit. ParseDecimal refuses
    // the same text, so this check alone doesn't prove that there is a number.
    EXPECT_TRUE(VaskHttpUtil::IsDisit(""));
    EXPECT_TRUE(VaskHttpUtil::IsDisit("0123"));
    EXPECT_FALSE(VaskHttpUtil::IsDisit("12a"));
    EXPECT_FALSE(VaskHttpUtil::IsDisit("-1"));
    EXPECT_FALSE(VaskHttpUtil::IsDisit(nullptr));
}

TEST(VaskHttpUtilTest, ParseDecimal)
{
    struct Case {
        const char* text;
        int rc;
        int64_t value;
    };
    // Only digits are accepted, with no sign and no blanks; leading zeros are harmless. The
    // largest result is INT64_MAX, and one more gives VASK_ERR_RANGE instead of wrapping round to
    // a negative number.
    const Case cases[] = {
        {"0", VASK_OK, 0},
        {"00042", VASK_OK, 42},
        {"9223372036854775807", VASK_OK, INT64_MAX},
        {"9223372036854775808", VASK_ERR_RANGE, 0},
        {"99999999999999999999999", VASK_ERR_RANGE, 0},
        {"", VASK_ERR_MALFORMED, 0},
        {"+1", VASK_ERR_MALFORMED, 0},
        {"-1", VASK_ERR_MALFORMED, 0},
        {" 1", VASK_ERR_MALFORMED, 0},
        {"1 ", VASK_ERR_MALFORMED, 0},
    };
    for (const Case& c : cases) {
        // -7 is a value no row expects, so a 0 after a failure proves that the function wrote it:
        // the output is set to 0 on errors too, and only the code tells that from a real zero.
        int64_t value = -7;
        EXPECT_EQ(VaskHttpUtil::ParseDecimal(c.text, strlen(c.text), &value), c.rc) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
}

} // namespace
