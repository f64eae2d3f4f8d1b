// VaskString: null against empty, inline and heap records, copy on write, self-referencing
// assignment, the Reserve rule, formatting, comparisons and records shared across threads.
#include "VaskString.h"

#include <gtest/gtest.h>
#include <locale.h>
#include <stdarg.h>
#include <string.h>
#include <wchar.h>

#include <string>
#include <thread>
#include <vector>

#include "VaskStatus.h"

namespace
{

// Exercises VaskString from outside: the pointer from CStr tells whether two strings share a
// record, and Capacity tells how much it holds. A table of small builder functions covers
// construction, append, formatting and concatenation. The later tests take up comparison with
// null, copy on write, assignment from own text, Reserve, overflow and failed formatting. The last
// one shares records between threads while each thread changes its own copies.
const char kFifteen[] = "abcdefghijklmno";
// One character more than the smallest record holds, so this is the shortest text that goes on the
// heap.
const char kSixteen[] = "abcdefghijklmnop";
const char kTwenty[] = "0123456789abcdefghij";
const char kForty[] = "0123456789012345678901234567890123456789";

// Turns variable arguments into the va_list that the constructor takes. That constructor cuts a
// text that does not fit, whereas Sprintf grows the record.
VaskString Formatted(size_t capacity, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    VaskString s(capacity, format, args);
    va_end(args);
    return s;
}

struct BuildCase {
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture. They run inside the
    // test, which puts their own expectations under the trace of their row.
    VaskString (*make)();
    bool isNull;
    const char* text;
    // Counted in characters without the terminating zero; neither this nor text is read when
    // isNull is set.
    size_t capacity;
};

// A non-null string has a capacity of at least 15, and above that exactly what was asked for or
// needed: a request for 3 gives 15, a request for 40 gives 40. Null spreads: joining anything with
// null, on either side, gives null and not the other text.
const BuildCase kBuildCases[] = {
    {"none is null", [] { return VaskString(VaskString::NONE); }, true, nullptr, 0},
    {"empty text", [] { return VaskString(""); }, false, "", 15},
    {"default", [] { return VaskString(); }, false, "", 15},
    {"15 chars inline", [] { return VaskString(kFifteen); }, false, kFifteen, 15},
    {"16 chars on the heap", [] { return VaskString(kSixteen); }, false, kSixteen, 16},
    {"small capacity", [] { return VaskString(size_t(3)); }, false, "", 15},
    {"large capacity", [] { return VaskString(size_t(40)); }, false, "", 40},
    {"append on null stays null",
     [] {
         VaskString s(VaskString::NONE);
         s.append("abc", 3);
         return s;
     },
     true, nullptr, 0},
    {"append of a null text makes null",
     [] {
         VaskString s("abc");
         s.append(nullptr, 0);
         return s;
     },
     true, nullptr, 0},
    {"append joins",
     [] {
         VaskString s("abc");
         // The count limits the append: three of the five characters are taken.
         s.append("defgh", 3);
         return s;
     },
     false, "abcdef", 15},
    {"append past the inline buffer",
     [] {
         VaskString s(kFifteen);
         s.append("p", 1);
         return s;
     },
     false, kSixteen, 16},
    {"append of its own text, in place",
     [] {
         VaskString s("abcd");
         // The source starts where the string itself starts, and the first character appended
         // overwrites its terminator, so the copy has to go by the count. 4 + 4 = 8 still fits in
         // 15.
         s.append(s.CStr(), s.Length());
         return s;
     },
     false, "abcdabcd", 15},
    {"append of its own text, growing",
     [] {
         VaskString s("abcdefghij");
         // The source lies in the record that is about to be replaced, so it must be copied before
         // that record is let go. 10 + 8 = 18 exceeds 15 and forces the growth.
         s.append(s.CStr() + 2, 8);
         return s;
     },
     false, "abcdefghijcdefghij", 18},
    {"sprintf of 40 chars into capacity 15",
     [] {
         VaskString s;
         EXPECT_EQ(VASK_OK, s.Sprintf("%s", kForty));
         return s;
     },
     false, kForty, 40},
    {"sprintf that fits keeps the capacity",
     [] {
         VaskString s(size_t(30));
         EXPECT_EQ(VASK_OK, s.Sprintf("%d-%s", 42, "x"));
         return s;
     },
     false, "42-x", 30},
    {"formatting constructor cuts to 15", [] { return Formatted(4, "%s", kTwenty); }, false,
     "0123456789abcde", 15},
    {"formatting constructor with room", [] { return Formatted(30, "%s", kTwenty); }, false, kTwenty, 30},
    {"plus joins", [] { return VaskString("ab") + VaskString("cd"); }, false, "abcd", 15},
    {"plus sizes to the sum", [] { return VaskString("0123456789") + "abcdefghij"; }, false, kTwenty, 20},
    {"plus from a C string", [] { return "x" + VaskString("yz"); }, false, "xyz", 15},
    {"plus with null right", [] { return VaskString("ab") + VaskString(VaskString::NONE); }, true, nullptr,
     0},
    {"plus with null left", [] { return VaskString(VaskString::NONE) + "ab"; }, true, nullptr, 0},
    {"plus with null C string", [] { return VaskString("ab") + VaskString::NONE; }, true, nullptr, 0},
    {"assign null text",
     [] {
         VaskString s("abc");
         s = VaskString::NONE;
         return s;
     },
     true, nullptr, 0},
};

TEST(VaskStringTest, BuildTable)
{
    for (const BuildCase& c : kBuildCases) {
        SCOPED_TRACE(c.name);
        VaskString s = c.make();
        EXPECT_EQ(c.isNull, s.IsNull());
        if (c.isNull) {
            EXPECT_EQ(nullptr, s.CStr());
            EXPECT_EQ(0u, s.Length());
            continue;
        }
        ASSERT_NE(nullptr, s.CStr());
        EXPECT_STREQ(c.text, s.CStr());
        EXPECT_EQ(strlen(c.text), s.Length());
        EXPECT_EQ(c.capacity, s.Capacity());
    }
}

TEST(VaskStringTest, NullAndEmptyCompare)
{
    VaskString null1(VaskString::NONE);
    VaskString null2(VaskString::NONE);
    VaskString empty("");
    // Null equals only null, whichever side it is on and whether it comes as a string or as NONE.
    EXPECT_FALSE(null1 == empty);
    EXPECT_FALSE(empty == null1);
    EXPECT_TRUE(null1 == null2);
    EXPECT_TRUE(null1 == VaskString::NONE);
    EXPECT_FALSE(null1 == "");
    EXPECT_FALSE(empty == VaskString::NONE);
    EXPECT_TRUE(empty == "");
    EXPECT_TRUE(VaskString("abc") == VaskString("abc"));
    EXPECT_FALSE(VaskString("abc") == VaskString("abd"));
    EXPECT_FALSE(VaskString("abc") == VaskString("abcd"));
    EXPECT_TRUE(VaskString("abc") == "abc");
    EXPECT_TRUE("abc" == VaskString("abc"));
    EXPECT_TRUE(VaskString("abc") != "ab");
}

TEST(VaskStringTest, OrderPutsNullLast)
{
    struct Case {
        const char* a;
        const char* b;
        bool less;
    };
    const Case cases[] = {
        {"abc", "abd", true},    {"abd", "abc", false},     {"ab", "abc", true},
        {"abc", "abc", false},   {"", "a", true},           {"zzz", nullptr, true},
        {nullptr, "zzz", false}, {nullptr, nullptr, false}, {"", nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a ? c.a : "(null)") + " < " + (c.b ? c.b : "(null)"));
        VaskString a(c.a);
        VaskString b(c.b);
        // The three overloads must agree, including on a null C string. Two nulls are not less
        // than each other, which a strict ordering needs for sorting and for map keys.
        EXPECT_EQ(c.less, a < b);
        EXPECT_EQ(c.less, a < c.b);
        EXPECT_EQ(c.less, c.a < b);
    }
}

TEST(VaskStringTest, CopyOnWriteLeavesTheOriginal)
{
    VaskString original(kSixteen);
    // Kept to show at the end that the original has neither moved nor changed after each copy was
    // modified.
    const char* text = original.CStr();

    VaskString assigned(original);
    EXPECT_EQ(text, assigned.CStr()); // shared record
    assigned = "other";
    EXPECT_STREQ("other", assigned.CStr());

    VaskString appended(original);
    appended.append("!", 1);
    VaskString printed(original);
    EXPECT_EQ(VASK_OK, printed.Sprintf("%d", 7));
    VaskString reserved(original);
    // The record already has room for more than 3 characters, so it is the sharing alone that
    // forces a copy here.
    EXPECT_EQ(VASK_OK, reserved.Reserve(3));
    EXPECT_NE(text, reserved.CStr());

    EXPECT_EQ(text, original.CStr());
    EXPECT_STREQ(kSixteen, original.CStr());
    EXPECT_EQ(std::string(kSixteen) + "!", appended.CStr());
    EXPECT_STREQ("7", printed.CStr());
    EXPECT_STREQ(kSixteen, reserved.CStr());
}

TEST(VaskStringTest, AssignFromOwnText)
{
    struct Case {
        const char* name;
        const char* initial;
        size_t offset;
        bool shared;
    };
    const Case cases[] = {
        {"inline second half", "abcdefgh", 4, false},
        {"heap second half", "0123456789abcdefghijklmnopqrstuvwxyz", 18, false},
        {"whole text", "0123456789abcdefghijklmnopqrstuvwxyz", 0, false},
        {"its own terminator", "abc", 3, false},
        {"shared record", "0123456789abcdefghijklmnopqrstuvwxyz", 30, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VaskString s(c.initial);
        // With shared set, other holds the same record as s, so the assignment must leave that
        // record as it is. Otherwise s is the sole owner and may reuse its buffer.
        VaskString other(c.shared ? s : VaskString("x"));
        // The source points into the string being assigned, so it can overlap the target. For
        // "abcdefgh" and offset 4, "efgh" moves to the front and the length becomes 4. An offset
        // equal to the length gives an empty string, not a null one.
        s = s.CStr() + c.offset;
        EXPECT_STREQ(c.initial + c.offset, s.CStr());
        EXPECT_EQ(strlen(c.initial) - c.offset, s.Length());
        if (c.shared) {
            EXPECT_STREQ(c.initial, other.CStr());
        }
    }
}

TEST(VaskStringTest, AssignmentBetweenStrings)
{
    VaskString a("alpha");
    // Self-assignment must not release the record before taking it again.
    a = a;
    EXPECT_STREQ("alpha", a.CStr());
    VaskString b(a);
    a = b; // same record: nothing changes
    EXPECT_EQ(a.CStr(), b.CStr());
    VaskString c("gamma");
    c = a;
    EXPECT_EQ(a.CStr(), c.CStr());
    // Only c gives up its share; the record lives on for a and b.
    c = VaskString(VaskString::NONE);
    EXPECT_TRUE(c.IsNull());
    EXPECT_STREQ("alpha", a.CStr());

    // An own record with room is written in place.
    VaskString d(size_t(40));
    const char* where = d.CStr();
    d = "fits in place";
    EXPECT_EQ(where, d.CStr());
    EXPECT_EQ(40u, d.Capacity());
    d = kForty; // 40 still fits
    EXPECT_EQ(where, d.CStr());
    d = "0123456789012345678901234567890123456789x"; // 41 does not
    EXPECT_NE(where, d.CStr());
    EXPECT_EQ(41u, d.Capacity());
}

TEST(VaskStringTest, ReserveNeedsMoreThanN)
{
    VaskString s("abc");
    const char* before = s.CStr();
    // Reserve keeps an unshared record only if its capacity is strictly greater than n, so 14 and
    // 15 behave differently on a capacity of 15.
    EXPECT_EQ(VASK_OK, s.Reserve(14));
    EXPECT_EQ(before, s.CStr()); // capacity 15 > 14: nothing changes

    EXPECT_EQ(VASK_OK, s.Reserve(15)); // 15 is not greater than 15: a new record
    EXPECT_NE(before, s.CStr());
    EXPECT_EQ(15u, s.Capacity());
    EXPECT_STREQ("abc", s.CStr());

    EXPECT_EQ(VASK_OK, s.Reserve(40));
    EXPECT_EQ(40u, s.Capacity());
    EXPECT_STREQ("abc", s.CStr());
    EXPECT_EQ(VASK_OK, s.Reserve(20)); // never shrinks
    EXPECT_EQ(40u, s.Capacity());

    VaskString shared(s);
    EXPECT_EQ(VASK_OK, shared.Reserve(5)); // a shared record is copied even when large enough
    EXPECT_NE(s.CStr(), shared.CStr());
    // The copy takes over the capacity of 40 instead of shrinking to the 5 asked for.
    EXPECT_EQ(40u, shared.Capacity());

    VaskString null(VaskString::NONE);
    EXPECT_EQ(VASK_ERR_STATE, null.Reserve(10));
    EXPECT_TRUE(null.IsNull());
}

TEST(VaskStringTest, SizeOverflowGivesNull)
{
    VaskString s("abc");
    // No terminating zero fits on top of SIZE_MAX characters. The failure also costs the text: s
    // turns null, so a caller cannot go on with "abc" after this status.
    EXPECT_EQ(VASK_ERR_NO_MEMORY, s.Reserve(SIZE_MAX));
    EXPECT_TRUE(s.IsNull());

    VaskString t("abc");
    t.append("x", SIZE_MAX); // length + n wraps: refused before anything is read
    EXPECT_TRUE(t.IsNull());

    // A constructor returns no status, so null is the only sign of the failure.
    VaskString big(SIZE_MAX);
    EXPECT_TRUE(big.IsNull());
}

TEST(VaskStringTest, SprintfStatuses)
{
    VaskString null(VaskString::NONE);
    EXPECT_EQ(VASK_ERR_STATE, null.Sprintf("%d", 1));
    EXPECT_TRUE(null.IsNull());

    VaskString s("keep");
    VaskString shared(s);
    // The record is shared with the other string, so the result goes into a separate one and
    // "keep" survives there. %03d pads 5 to 005.
    EXPECT_EQ(VASK_OK, s.Sprintf("%s-%03d", "n", 5));
    EXPECT_STREQ("n-005", s.CStr());
    EXPECT_STREQ("keep", shared.CStr());
}

TEST(VaskStringTest, FormatterFailureLeavesTheText)
{
    // A wide character outside the C locale's character set cannot be converted.
    ASSERT_NE(nullptr, setlocale(LC_ALL, "C"));
    const wchar_t bad[] = {static_cast<wchar_t>(0x00e9), 0};
    char probe[16];
    // Asks the C library first: if it can convert the character, there is no failure to test.
    if (snprintf(probe, sizeof probe, "%ls", bad) >= 0) {
        GTEST_SKIP() << "the C library converts this character";
    }
    VaskString s("unchanged");
    // Unlike a failed Reserve, a failed Sprintf keeps the old text. The constructor below has no
    // old text to keep and gives null.
    EXPECT_EQ(VASK_ERR_FAILURE, s.Sprintf("%ls", bad));
    EXPECT_STREQ("unchanged", s.CStr());
    EXPECT_TRUE(Formatted(30, "%ls", bad).IsNull());
}

TEST(VaskStringTest, SwapAndMove)
{
    VaskString a("a");
    VaskString b(kSixteen);
    a.Swap(b);
    EXPECT_STREQ(kSixteen, a.CStr());
    EXPECT_STREQ("a", b.CStr());

    VaskString moved(std::move(a));
    EXPECT_STREQ(kSixteen, moved.CStr());
    // The source of a move is left null, not empty.
    EXPECT_TRUE(a.IsNull());
    b = std::move(moved);
    EXPECT_STREQ(kSixteen, b.CStr());
}

// Strings sharing records are copied, changed and dropped from several threads at once; the
// sanitizer build watches the counts and the frees.
TEST(VaskStringTest, SharedRecordsAcrossThreads)
{
    // One text is stored inline and the other on the heap, so both kinds of record are counted
    // concurrently. This thread holds both until the others have been joined.
    const VaskString shortText("short");
    const VaskString longText("a text long enough for a heap buffer");
    const int kThreads = 8;
    const int kRounds = 2000;
    std::vector<std::thread> threads;
    // A thread writes only its own element, and the values are read after the joins, so no lock is
    // needed.
    std::vector<int> failures(kThreads, 0);
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop changes it while the threads run; the rest is
        // captured by reference and outlives them.
        threads.emplace_back([&, t] {
            for (int i = 0; i < kRounds; ++i) {
                VaskString a(i % 2 ? shortText : longText);
                VaskString b(a);
                VaskString c(VaskString::NONE);
                // a, b and c now share one record. The append must detach b alone: if it wrote in
                // place, c would end in "+!" instead of "!".
                c = b;
                b.append("+", 1);
                c = c + "!";
                // In every third round a lets go of its record while other threads may be counting
                // on it. With an odd i this also changes its text, so the check below accepts
                // either one.
                if (i % 3 == 0) {
                    a = longText;
                }
                if (!(a == shortText || a == longText)) {
                    ++failures[t];
                }
                VaskString expectB = (i % 2 ? shortText : longText) + "+";
                VaskString expectC = (i % 2 ? shortText : longText) + "!";
                if (!(b == expectB) || !(c == expectC)) {
                    ++failures[t];
                }
            }
        });
    }
    for (std::thread& th : threads) {
        th.join();
    }
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(0, failures[t]) << "thread " << t;
    }
    // The records that all threads shared must still hold their first texts.
    EXPECT_STREQ("short", shortText.CStr());
    EXPECT_STREQ("a text long enough for a heap buffer", longText.CStr());
}

} // namespace
