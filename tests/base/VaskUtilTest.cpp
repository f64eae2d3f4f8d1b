// Base64, address comparison and the string helpers of VaskUtil.
#include "VaskUtil.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "VaskStatus.h"

namespace
{

// Encodes through the bounded Base64Enc and returns exactly the characters it reported, because
// that call adds no terminator. The length and round-trip tests below rely on it too.
std::string Enc(const std::string& data)
{
    // Rounding size / 3 down loses at most one group of 4, so the extra 8 always leaves 4 or more
    // spare bytes: 4 input bytes give 12 here and need 8.
    std::vector<char> out(data.size() / 3 * 4 + 8, '#');
    int n = -1;
    EXPECT_EQ(VASK_OK,
              VaskUtil::Base64Enc(data.data(), data.size(), out.data(), static_cast<long>(out.size()), &n));
    // A count still at -1 must not be cast, as it would become a huge size_t length, so it yields
    // an empty string and the caller's comparison fails cleanly.
    return std::string(out.data(), n < 0 ? 0 : static_cast<size_t>(n));
}

TEST(VaskUtilBase64, EncodesGroupsAndFills)
{
    struct Case {
        std::string data;
        const char* text;
    };
    // Rows with high or zero bytes give their length, since a plain literal would end at the first
    // NUL. They also reach the last two symbols of the alphabet: fb ff splits into the 6-bit
    // values 62, 63 and 60, which are "+", "/" and "8", then one fill.
    const Case cases[] = {
        {"", ""},
        {"a", "YQ=="},
        {"ab", "YWI="},
        {"abc", "YWJj"},
        {"abcd", "YWJjZA=="},
        {std::string("\xff\xfe\x00", 3), "//4A"},
        {std::string("\xfb\xff", 2), "+/8="},
        {"user:password", "dXOdmcazLCVlf29zKA=="},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.text, Enc(c.data)) << c.text;
    }
}

TEST(VaskUtilBase64, EncodeChecksTheOutputSizeAndWritesNoTerminator)
{
    char out[8];
    int n = -1;
    memset(out, '#', sizeof out);
    EXPECT_EQ(VASK_OK, VaskUtil::Base64Enc("abcd", 4, out, 8, &n)); // exactly ceil(4/3)*4
    EXPECT_EQ(8, n);
    EXPECT_EQ(VASK_ERR_BUFFER_TOO_SMALL, VaskUtil::Base64Enc("abcd", 4, out, 7, &n));
    // A null output with data to encode is answered like a short buffer, although the stated size
    // of 8 would hold the 4 characters.
    EXPECT_EQ(VASK_ERR_BUFFER_TOO_SMALL, VaskUtil::Base64Enc("abc", 3, nullptr, 8, &n));

    // The first call above filled all 8 bytes, so the marks are set again; out[4] then shows
    // whether a terminator was added after the 4 characters.
    memset(out, '#', sizeof out);
    EXPECT_EQ(VASK_OK, VaskUtil::Base64Enc("a", 1, out, 4, &n));
    EXPECT_EQ(4, n);
    EXPECT_EQ('#', out[4]);

    // Null data of length 0 succeeds at once, even without an output.
    EXPECT_EQ(VASK_OK, VaskUtil::Base64Enc(nullptr, 0, nullptr, 0, &n));
    EXPECT_EQ(0, n);
}

TEST(VaskUtilBase64, EncodedSizeThatOverflowsIsRefusedBeforeAnyAccess)
{
    char out[4];
    int n = -1;
    // Computed in size_t, (length + 2) / 3 * 4 wraps to 0 for both lengths and would appear to
    // fit. The literal has only 2 bytes, so the size must be refused before the data is read.
    EXPECT_EQ(VASK_ERR_BUFFER_TOO_SMALL, VaskUtil::Base64Enc("x", SIZE_MAX, out, LONG_MAX, &n));
    EXPECT_EQ(VASK_ERR_BUFFER_TOO_SMALL, VaskUtil::Base64Enc("x", SIZE_MAX - 1, out, LONG_MAX, &n));
    EXPECT_EQ(0, n);
}

TEST(VaskUtilBase64, DecodesStrictly)
{
    struct Case {
        const char* text;
        int rc;
        std::string data; // the bytes written, also on failure
    };
    const Case cases[] = {
        {"", VASK_OK, ""},
        {"YWJj", VASK_OK, "abc"},
        {"YQ==", VASK_OK, "a"},
        {"YWI=", VASK_OK, "ab"},
        {"YWJjZA==", VASK_OK, "abcd"},
        {"//4A", VASK_OK, std::string("\xff\xfe\x00", 3)},
        // "=" opening a group ends the input; nothing after a fill is read.
        {"=", VASK_OK, ""},
        {"YWJj=", VASK_OK, "abc"},
        {"YWJj=!!!", VASK_OK, "abc"},
        {"YQ==YWJj", VASK_OK, "a"},
        {"YWI=,,,,", VASK_OK, "ab"},
        // Malformed: fill in the wrong place, a group cut short, foreign characters.
        {"YQ=", VASK_ERR_FAILURE, ""},
        {"YQ=a", VASK_ERR_FAILURE, ""},
        {"Y===", VASK_ERR_FAILURE, ""},
        {"Y", VASK_ERR_FAILURE, ""},
        {"YW", VASK_ERR_FAILURE, ""},
        {"YWJ", VASK_ERR_FAILURE, ""},
        {"YWJjY", VASK_ERR_FAILURE, "abc"},
        {"YW,j", VASK_ERR_FAILURE, ""},
        {"YW-j", VASK_ERR_FAILURE, ""},
        {"YWJj\r\nYWJj", VASK_ERR_FAILURE, "abc"},
        {"YW J", VASK_ERR_FAILURE, ""},
        {"YWJjYW_j", VASK_ERR_FAILURE, "abc"},
    };
    // The 16 bytes exceed the longest result, so no row can fail for lack of room. A group that
    // fails adds nothing to the output, while complete groups before it stay: "YWJjY" still
    // reports the 3 bytes of "abc".
    for (const Case& c : cases) {
        char out[16];
        int n = -1;
        EXPECT_EQ(c.rc, VaskUtil::Base64Dec(c.text, strlen(c.text), out, sizeof out, &n)) << c.text;
        // This has to end the test rather than just record a failure, because the next line turns
        // n into a length and a negative one would read far outside out.
        ASSERT_GE(n, 0) << c.text;
        EXPECT_EQ(c.data, std::string(out, static_cast<size_t>(n))) << c.text;
    }
}

TEST(VaskUtilBase64, DecodeStopsWhenTheOutputFills)
{
    struct Case {
        const char* text;
        long size;
        int rc;
        int written;
    };
    // The limit applies to single bytes, not to whole groups. "YWJjYWJj" with room for 4 stores 3
    // bytes from the first group and 1 from the second before it fails. In the last row the output
    // is already full, but the closing "=" needs no room, so the result is still a success.
    const Case cases[] = {
        {"YQ==", 1, VASK_OK, 1},
        {"YQ==", 0, VASK_ERR_BUFFER_TOO_SMALL, 0},
        {"YWI=", 1, VASK_ERR_BUFFER_TOO_SMALL, 1},
        {"YWJj", 2, VASK_ERR_BUFFER_TOO_SMALL, 2},
        {"YWJj", 3, VASK_OK, 3},
        {"YWJjYWJj", 4, VASK_ERR_BUFFER_TOO_SMALL, 4},
        {"YWJj=", 3, VASK_OK, 3},
    };
    for (const Case& c : cases) {
        char out[8];
        memset(out, '#', sizeof out);
        int n = -1;
        EXPECT_EQ(c.rc, VaskUtil::Base64Dec(c.text, strlen(c.text), out, c.size, &n))
            << c.text << " " << c.size;
        EXPECT_EQ(c.written, n) << c.text << " " << c.size;
        // The sizes go up to 4 in a buffer of 8, so this index is valid and names the first byte
        // the decoder was not given.
        EXPECT_EQ('#', out[c.size]) << "wrote past the output: " << c.text;
    }
}

TEST(VaskUtilBase64, RoundTripsEveryLength)
{
    // A fixed seed makes the bytes the same in each run, so a failing length can be reproduced.
    unsigned int seed = 7;
    for (size_t length = 0; length <= 70; ++length) {
        std::string data;
        for (size_t i = 0; i < length; ++i) {
            // Unsigned arithmetic wraps by definition, which this generator depends on. The byte
            // is taken from bit 16 upwards because the low bits of such a sequence repeat after
            // short periods.
            seed = seed * 1103515245u + 12345u;
            data.push_back(static_cast<char>(seed >> 16));
        }
        std::string text = Enc(data);
        EXPECT_EQ((length + 2) / 3 * 4, text.size());
        // One byte more than needed keeps data() pointing at real storage for length 0. The
        // decoder is told only the exact length, so it must succeed without any spare room.
        std::vector<char> out(length + 1);
        int n = -1;
        ASSERT_EQ(VASK_OK,
                  VaskUtil::Base64Dec(text.data(), text.size(), out.data(), static_cast<long>(length), &n))
            << length;
        EXPECT_EQ(data, std::string(out.data(), static_cast<size_t>(n)));
    }
}

TEST(VaskUtilBase64, StringFormsAllocateAndTerminate)
{
    const char* texts[] = {"", "a", "ab", "abc", "Aladdin:open sesame", "\x01\x7f\xff"};
    for (const char* t : texts) {
        char* enc = reinterpret_cast<char*>(1);
        ASSERT_EQ(VASK_OK, VaskUtil::Base64EncString(t, &enc)) << t;
        ASSERT_NE(nullptr, enc);
        // Two more than the length, divided by 3, rounds up to whole groups: the 19 characters of
        // "Aladdin:open sesame" give 21 / 3 * 4 = 28.
        EXPECT_EQ((strlen(t) + 2) / 3 * 4, strlen(enc));
        char* dec = nullptr;
        ASSERT_EQ(VASK_OK, VaskUtil::Base64DecString(enc, &dec)) << enc;
        ASSERT_NE(nullptr, dec);
        EXPECT_STREQ(t, dec);
        // Both results are arrays owned by the caller and need delete[], not delete or free.
        delete[] enc;
        delete[] dec;
    }
}

TEST(VaskUtilBase64, DecStringRefusesNulBytesAndMalformedText)
{
    struct Case {
        const char* text;
        int rc;
    };
    // The result is a C string with no separate length, so a decoded NUL would silently shorten
    // it. The bounded Base64Dec does accept such bytes, as "//4A" shows above.
    const Case cases[] = {
        {"AGE=", VASK_ERR_FAILURE}, // "\0a"
        {"YQA=", VASK_ERR_FAILURE}, // "a\0"
        {"YQ=", VASK_ERR_FAILURE},
        {"YW,j", VASK_ERR_FAILURE},
    };
    for (const Case& c : cases) {
        // Starting from a non-null value proves that the failing call itself set the pointer to
        // null, so a caller may test it or delete it without harm.
        char* out = reinterpret_cast<char*>(1);
        EXPECT_EQ(c.rc, VaskUtil::Base64DecString(c.text, &out)) << c.text;
        EXPECT_EQ(nullptr, out) << c.text;
    }
    // Empty text is not an error: it gives an allocated empty string, which still has to be freed.
    char* out = nullptr;
    ASSERT_EQ(VASK_OK, VaskUtil::Base64DecString("", &out));
    EXPECT_STREQ("", out);
    delete[] out;
}

// Builds an IPv4 socket address with the port in network byte order. The address must be dotted
// numeric text, since inet_pton does not resolve host names.
sockaddr_in Sin(const char* address, int port)
{
    sockaddr_in a;
    memset(&a, 0, sizeof a);
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, address, &a.sin_addr);
    return a;
}

TEST(VaskUtilAddress, ComparesIpv4AddressesOnly)
{
    struct Case {
        const char* a;
        const char* b;
        bool equal;
    };
    // Two identical texts are unequal when they are not IPv4 addresses, as with "localhost" and
    // "", so this is no string comparison. A null on either side is simply unequal.
    const Case cases[] = {
        {"192.168.0.1", "192.168.0.1", true},
        {"192.168.0.1", "192.168.0.10", false},
        {"10.0.0.1", "localhost", false},
        {"localhost", "localhost", false},
        {"", "", false},
        {"10.0.0.1", nullptr, false},
        {nullptr, nullptr, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.equal, VaskUtil::IsAddressEqual(c.a, c.b))
            << (c.a ? c.a : "(null)") << " / " << (c.b ? c.b : "(null)");
    }

    // x and y differ in the port alone, x and z in the address alone, so each result below depends
    // on one field.
    sockaddr_in x = Sin("198.18.0.1", 80);
    sockaddr_in y = Sin("198.18.0.1", 1900);
    sockaddr_in z = Sin("198.18.0.2", 80);
    EXPECT_TRUE(VaskUtil::IsAddressEqual("198.18.0.1", &y));
    EXPECT_FALSE(VaskUtil::IsAddressEqual("198.18.0.1", &z));
    EXPECT_FALSE(VaskUtil::IsAddressEqual("host.example", &x));
    // The cast selects the text form of the first argument; a bare nullptr would fit the sockaddr
    // form as well.
    EXPECT_FALSE(VaskUtil::IsAddressEqual(static_cast<const char*>(nullptr), &x));
    EXPECT_TRUE(VaskUtil::IsAddressEqual(&x, &y)); // ports are ignored
    EXPECT_FALSE(VaskUtil::IsAddressEqual(&x, &z));
}

TEST(VaskUtilStrings, StrDupCopiesAtMostNCharacters)
{
    struct Case {
        const char* text;
        size_t n;
        const char* copy;
    };
    // The count is an upper bound, not a size to allocate: for SIZE_MAX, n + 1 would wrap to 0, so
    // the text's own length has to decide.
    const Case cases[] = {
        {"abcdef", 3, "abc"}, {"abc", 10, "abc"}, {"abc", 0, ""}, {"", 5, ""}, {"abc", SIZE_MAX, "abc"},
    };
    for (const Case& c : cases) {
        char* d = vaskUtilStrDup(c.text, c.n);
        ASSERT_NE(nullptr, d);
        EXPECT_STREQ(c.copy, d);
        // This compares the two addresses, unlike the STREQ before it, and shows that the copy has
        // its own storage.
        EXPECT_NE(c.text, d);
        delete[] d;
    }
    // Null gives null rather than an empty string, which keeps it distinct from a count of 0.
    EXPECT_EQ(nullptr, vaskUtilStrDup(nullptr, 3));
    EXPECT_EQ(nullptr, vaskUtilStrDup(nullptr));
    char* d = vaskUtilStrDup("whole text");
    EXPECT_STREQ("whole text", d);
    delete[] d;
}

TEST(VaskUtilStrings, HexValueTakesBothCasesAndNothingNextToThem)
{
    struct Case {
        char c;
        int value;
    };
    // The rejected characters are the direct neighbours of the three ranges, such as "/" and ":"
    // around the digits. '\xb0' is '0' with the top bit set and is negative where char is signed,
    // so it must neither be masked to a digit nor used as a table index.
    const Case cases[] = {
        {'0', 0},  {'9', 9},  {'a', 10}, {'f', 15}, {'A', 10}, {'F', 15},  {'/', -1},    {':', -1},
        {'@', -1}, {'G', -1}, {'`', -1}, {'g', -1}, {'x', -1}, {'\0', -1}, {'\xb0', -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.value, vaskUtilHexValue(c.c)) << static_cast<int>(c.c);
    }
}

TEST(VaskUtilStrings, TrimCutsSpacesAndTabsOnly)
{
    struct Case {
        const char* text;
        const char* trimmed;
    };
    const Case cases[] = {
        {"  a b \t", "a b"}, {"\tx", "x"}, {"x\t\t", "x"}, {"", ""}, {" \t ", ""}, {"\na\n", "\na\n"},
    };
    for (const Case& c : cases) {
        // Literals must not be modified, so each row passes its own copy. For the empty row
        // &buf[0] is the terminator, which std::string allows to be addressed.
        std::string buf(c.text);
        EXPECT_STREQ(c.trimmed, vaskUtilTrim(&buf[0])) << '"' << c.text << '"';
    }
}

TEST(VaskUtilStrings, ParamDupDropsOnePairOfQuotesAndCutsTheCallersText)
{
    struct Case {
        const char* text;
        const char* copy;
        const char* callerAfter;
    };
    // A pair needs two separate quotes, so a single one is kept as it is. With a pair, the closing
    // quote in the caller's buffer becomes a NUL while the opening one stays: "x y" in quotes is
    // left as a quote followed by x y.
    const Case cases[] = {
        {"\"x y\"", "x y", "\"x y"}, {"\"\"", "", "\""},    {"\"", "\"", "\""},
        {"\"\"\"", "\"", "\"\""},    {"a\"", "a\"", "a\""}, {"\"a", "\"a", "\"a"},
        {"plain", "plain", "plain"},
    };
    for (const Case& c : cases) {
        std::string buf(c.text);
        char* d = vaskUtilParamDup(&buf[0]);
        ASSERT_NE(nullptr, d);
        EXPECT_STREQ(c.copy, d) << c.text;
        // c_str() is compared because buf.size() still counts the cut-off quote; the comparison
        // has to end at the new NUL.
        EXPECT_STREQ(c.callerAfter, buf.c_str()) << c.text;
        delete[] d;
    }
    EXPECT_EQ(nullptr, vaskUtilParamDup(nullptr));
}

TEST(VaskUtilStrings, QuotedPartsMeasureAndCopyAlike)
{
    struct Case {
        const char* text; // starts at the opening quote
        int rc;
        const char* copy; // on success
        size_t consumed;  // characters moved over on success
    };
    // The outer quotes belong to the result, and a backslash is dropped in favour of the character
    // after it. In the third row 6 characters are consumed and 5 produced. A text that ends right
    // after a backslash must fail without stepping over the NUL as if it were the escaped
    // character.
    const Case cases[] = {
        {"\"a:b\":rest", VASK_OK, "\"a:b\"", 5},
        {"\"\"", VASK_OK, "\"\"", 2},
        {"\"a\\\"b\"x", VASK_OK, "\"a\"b\"", 6},
        {"\"a\\\\\"", VASK_OK, "\"a\\\"", 5},
        {"\"open", VASK_ERR_FAILURE, nullptr, 0},
        {"\"", VASK_ERR_FAILURE, nullptr, 0},
        {"\"ends in a backslash\\", VASK_ERR_FAILURE, nullptr, 0},
        {"\"\\", VASK_ERR_FAILURE, nullptr, 0},
    };
    for (const Case& c : cases) {
        const char* p = c.text;
        int failure = VASK_OK;
        int n = vaskUtilGetQuotedStringLen(&p, &failure);
        EXPECT_EQ(c.rc, failure) << c.text;
        EXPECT_LE(p, c.text + strlen(c.text)) << "stepped past the NUL: " << c.text;

        // The copying call receives no output size, so the buffer must be large enough beforehand;
        // 64 exceeds each text here. Other callers can take the size from the measured length plus
        // a terminator.
        char out[64];
        char* o = out;
        const char* q = c.text;
        EXPECT_EQ(c.rc, vaskUtilDeescapeQuotedString(&q, &o)) << c.text;
        EXPECT_LE(q, c.text + strlen(c.text)) << "stepped past the NUL: " << c.text;
        if (c.rc == VASK_OK) {
            *o = '\0';
            EXPECT_EQ(static_cast<int>(strlen(c.copy)), n) << c.text;
            EXPECT_STREQ(c.copy, out);
            EXPECT_EQ(c.consumed, static_cast<size_t>(p - c.text)) << c.text;
            // Both calls must leave their pointers at the same place, or a caller that measures
            // first and then copies would continue parsing at the wrong character.
            EXPECT_EQ(p, q) << c.text;
        }
    }
}

TEST(VaskUtilStrings, EscapeCsvStopsAtWholeCharactersAndPairs)
{
    struct Case {
        const char* text;
        unsigned long size;
        int rc;
        const char* out;
    };
    // The size includes the terminator. "a,b" in 4 bytes holds a, the escaped comma and the NUL,
    // leaving no room for b; in 3 bytes the pair is left out whole, so no lone backslash remains.
    const Case cases[] = {
        {"abc", 4, VASK_OK, "abc"},
        {"abc", 3, VASK_ERR_BUFFER_TOO_SMALL, "ab"},
        {"a,b", 6, VASK_OK, "a\\,b"},
        {"a,b", 4, VASK_ERR_BUFFER_TOO_SMALL, "a\\,"},
        {"a,b", 3, VASK_ERR_BUFFER_TOO_SMALL, "a"}, // the pair does not fit with its NUL
        {"\\", 3, VASK_OK, "\\\\"},
        {"\\", 2, VASK_ERR_BUFFER_TOO_SMALL, ""},
        {"", 1, VASK_OK, ""},
    };
    for (const Case& c : cases) {
        char out[16];
        memset(out, '#', sizeof out);
        unsigned long written = 99;
        EXPECT_EQ(c.rc, vaskUtilEscapeCSV(c.text, out, c.size, &written)) << c.text << " " << c.size;
        // The text is terminated on failure too, and the written count leaves the NUL out.
        EXPECT_STREQ(c.out, out) << c.text << " " << c.size;
        EXPECT_EQ(strlen(c.out), written);
        EXPECT_EQ('#', out[c.size]);
    }
}

} // namespace

TEST(VaskUtilDeadline, MillisecondsUntilADeadlineAreWholeAndNeverNegative)
{
    struct Case {
        PplTime now;
        PplTime deadline;
        int ms;
    };
    // The fifth row needs a borrow from the seconds: 2 s less 100 microseconds is 1999900
    // microseconds, or 1999 whole milliseconds. The sixth is exactly INT_MAX milliseconds for a
    // 32-bit int, and anything later is held at that value instead of wrapping to a negative wait.
    const Case cases[] = {
        {{10, 0}, {10, 0}, 0},      // reached
        {{11, 0}, {10, 999999}, 0}, // passed
        {{10, 0}, {10, 999}, 0},    // less than a millisecond left
        {{10, 0}, {10, 1000}, 1},
        {{10, 500}, {12, 400}, 1999}, // rounded down
        {{0, 0}, {2147483, 647000}, INT_MAX},
        {{0, 0}, {4000000000LL, 0}, INT_MAX}, // far beyond the int range
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.ms, vaskUtilMsUntil(&c.deadline, &c.now)) << c.deadline.sec << "." << c.deadline.usec;
    }
    // A null deadline counts as already reached, so it means no wait, not an endless one.
    EXPECT_EQ(0, vaskUtilMsUntil(nullptr, &cases[0].now));
    PplTime now;
    ASSERT_EQ(PPL_STATUS_OK, PplGetTickTime(&now));
    PplTime later = now;
    PplTimeAddMSec(&later, 60000);
    // Without a second argument the current tick time is used, so the deadline must come from the
    // same clock. The lower bound tolerates almost 10 seconds of delay on a busy machine.
    int left = vaskUtilMsUntil(&later);
    EXPECT_GT(left, 50000);
    EXPECT_LE(left, 60000);
}
