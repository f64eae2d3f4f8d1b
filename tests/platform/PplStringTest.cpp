// Case-insensitive comparison, duplication and the strict whole-text number conversions.
#include <gtest/gtest.h>
#include <stdint.h>

#include <string>

#include "PplString.h"

namespace
{

// A table of texts is run through the five number conversions, and both the returned status and
// the value left in the out-parameter are compared. Convert picks the function for a row, and Run
// calls it with a variable of the matching type and widens the result to long double, so one table
// serves signed and unsigned types. Further tests cover null arguments, a comparison of the 64-bit
// parser with the standard library, and the string compare and duplicate functions.
enum Conversion { kInt32, kInt64, kUInt32, kUInt32Hex, kUInt64 };

struct Case {
    Conversion conversion;
    std::string text;
    PplStatus status;
    long double value; // expected out-parameter (exact for every value below)
};

// The largest 64-bit unsigned value has 20 digits. Twenty zeros are accepted and twenty-one
// refused although both mean 0, so the parser limits the number of digits, leading zeros included.
const std::string kZeros20(20, '0');
const std::string kZeros21(21, '0');

// A refused text can still leave a value. When valid digits are followed by other characters the
// value read so far stays: "12abc" gives INVALID with 12, and "fg" in hexadecimal gives INVALID
// with 15. Out of range, a minus sign on an unsigned type, or no digits at all gives INVALID with
// 0. Leading white space and a single plus sign are accepted, trailing white space is not.
const Case kCases[] = {
    // 32-bit signed
    {kInt32, " 42", 0, 42},
    {kInt32, "42 ", PPL_STATUS_INVALID, 42},
    {kInt32, "2147483647", 0, 2147483647},
    {kInt32, "2147483648", PPL_STATUS_INVALID, 0},
    {kInt32, "-2147483648", 0, -2147483648.0L},
    {kInt32, "-2147483649", PPL_STATUS_INVALID, 0},
    {kInt32, "99999999999999999999", PPL_STATUS_INVALID, 0},
    {kInt32, "", PPL_STATUS_INVALID, 0},
    {kInt32, "   ", PPL_STATUS_INVALID, 0},
    {kInt32, "+5", 0, 5},
    {kInt32, "\t\n-7", 0, -7},
    {kInt32, "-", PPL_STATUS_INVALID, 0},
    {kInt32, "- 5", PPL_STATUS_INVALID, 0},
    {kInt32, "12abc", PPL_STATUS_INVALID, 12},
    {kInt32, "0x10", PPL_STATUS_INVALID, 0},
    {kInt32, "abc", PPL_STATUS_INVALID, 0},
    // 64-bit signed
    {kInt64, "9223372036854775807", 0, 9223372036854775807.0L},
    {kInt64, "9223372036854775808", PPL_STATUS_INVALID, 0},
    {kInt64, "-9223372036854775808", 0, -9223372036854775808.0L},
    {kInt64, "-9223372036854775809", PPL_STATUS_INVALID, 0},
    {kInt64, " -5 ", PPL_STATUS_INVALID, -5},
    {kInt64, "+5", 0, 5},
    {kInt64, "", PPL_STATUS_INVALID, 0},
    {kInt64, "   ", PPL_STATUS_INVALID, 0},
    // 32-bit unsigned: the sign and the range are checked explicitly
    {kUInt32, "-1", PPL_STATUS_INVALID, 0},
    {kUInt32, "   -1", PPL_STATUS_INVALID, 0},
    {kUInt32, "-0", PPL_STATUS_INVALID, 0},
    {kUInt32, "4294967295", 0, 4294967295.0L},
    {kUInt32, "4294967296", PPL_STATUS_INVALID, 0},
    {kUInt32, "18446744073709551615", PPL_STATUS_INVALID, 0},
    {kUInt32, "18446744073709551616", PPL_STATUS_INVALID, 0},
    {kUInt32, "+5", 0, 5},
    {kUInt32, " 0", 0, 0},
    {kUInt32, "", PPL_STATUS_INVALID, 0},
    {kUInt32, "   ", PPL_STATUS_INVALID, 0},
    {kUInt32, "12 ", PPL_STATUS_INVALID, 12},
    {kUInt32, "+-1", PPL_STATUS_INVALID, 0},
    // 32-bit unsigned hexadecimal
    {kUInt32Hex, "ff", 0, 255},
    {kUInt32Hex, "0xff", 0, 255},
    {kUInt32Hex, "0XFF", 0, 255},
    {kUInt32Hex, " 0x1A", 0, 26},
    {kUInt32Hex, "ffffffff", 0, 4294967295.0L},
    {kUInt32Hex, "100000000", PPL_STATUS_INVALID, 0},
    {kUInt32Hex, "0x", PPL_STATUS_INVALID, 0},
    {kUInt32Hex, "-1", PPL_STATUS_INVALID, 0},
    {kUInt32Hex, "  -ff", PPL_STATUS_INVALID, 0},
    {kUInt32Hex, "fg", PPL_STATUS_INVALID, 15},
    {kUInt32Hex, "+5", 0, 5},
    {kUInt32Hex, "", PPL_STATUS_INVALID, 0},
    {kUInt32Hex, "   ", PPL_STATUS_INVALID, 0},
    // 64-bit unsigned, own parser
    {kUInt64, "18446744073709551615", 0, 18446744073709551615.0L},
    {kUInt64, "18446744073709551614", 0, 18446744073709551614.0L},
    {kUInt64, "18446744073709551616", PPL_STATUS_INVALID, 0},
    {kUInt64, "19999999999999999999", PPL_STATUS_INVALID, 0},
    {kUInt64, "20000000000000000000", PPL_STATUS_INVALID, 0},
    {kUInt64, "10000000000000000000", 0, 10000000000000000000.0L},
    {kUInt64, "00000000000000000001", 0, 1},
    {kUInt64, kZeros20, 0, 0},
    {kUInt64, kZeros21, PPL_STATUS_INVALID, 0},
    {kUInt64, "+7", 0, 7},
    {kUInt64, "++7", PPL_STATUS_INVALID, 0},
    {kUInt64, "+", PPL_STATUS_INVALID, 0},
    {kUInt64, "-7", PPL_STATUS_INVALID, 0},
    {kUInt64, "", PPL_STATUS_INVALID, 0},
    {kUInt64, "   ", PPL_STATUS_INVALID, 0},
    {kUInt64, " \t12", 0, 12},
    {kUInt64, "12 ", PPL_STATUS_INVALID, 12},
    {kUInt64, "0x5", PPL_STATUS_INVALID, 0},
    {kUInt64, "184467440737095516150", PPL_STATUS_INVALID, 0},
};

// Used only to label failures; kUInt64 falls under the default case.
const char* Name(Conversion c)
{
    switch (c) {
    case kInt32:
        return "Int32";
    case kInt64:
        return "Int64";
    case kUInt32:
        return "UInt32";
    case kUInt32Hex:
        return "UInt32Hex";
    default:
        return "UInt64";
    }
}

// Runs one conversion with the out-parameter pre-set to garbage, so "set to 0 first" shows.
template <typename T>
PplStatus Run(PplStatus (*convert)(const char*, T*), const char* text, long double* value)
{
    // No row of the table expects 99, so a conversion that left its out-parameter untouched would
    // be noticed.
    T v = 99;
    PplStatus status = convert(text, &v);
    *value = v;
    return status;
}

// The type parameter of Run is deduced from the function passed, so each conversion gets a
// variable of its own width. A new Conversion value needs its own case here and in Name, or it
// would run as kUInt64.
PplStatus Convert(Conversion c, const char* text, long double* value)
{
    switch (c) {
    case kInt32:
        return Run(PplStrToInt32, text, value);
    case kInt64:
        return Run(PplStrToInt64, text, value);
    case kUInt32:
        return Run(PplStrToUInt32, text, value);
    case kUInt32Hex:
        return Run(PplStrToUInt32Hex, text, value);
    default:
        return Run(PplStrToUInt64, text, value);
    }
}

TEST(PplNumbers, ConversionTable)
{
    for (const Case& c : kCases) {
        long double value = -12345;
        PplStatus status = Convert(c.conversion, c.text.c_str(), &value);
        EXPECT_EQ(c.status, status) << Name(c.conversion) << " \"" << c.text << "\"";
        EXPECT_EQ(c.value, value) << Name(c.conversion) << " \"" << c.text << "\"";
    }
}

TEST(PplNumbers, NullTextIsInvalidWithZero)
{
    for (Conversion c : {kInt32, kInt64, kUInt32, kUInt32Hex, kUInt64}) {
        long double value = -1;
        EXPECT_EQ(PPL_STATUS_INVALID, Convert(c, nullptr, &value)) << Name(c);
        EXPECT_EQ(0, value) << Name(c);
    }
    // A null out-parameter is refused even though the text itself is valid.
    EXPECT_EQ(PPL_STATUS_INVALID, PplStrToUInt64("1", nullptr));
}

TEST(PplNumbers, UInt64MatchesTheLibraryOnEveryLength)
{
    // Every length up to 20 digits, with a value that exercises each power of ten.
    std::string digits;
    // Each round appends one digit between 1 and 9: length 1 adds 1 + 7 % 9 = 8, length 2 adds 1 +
    // 14 % 9 = 6, so the texts are 8, 86, 864 and so on. The loop ends at 19 digits because every
    // 19-digit number fits in 64 bits, while a 20-digit one starting with 8 would not.
    for (int length = 1; length <= 19; ++length) {
        digits += static_cast<char>('1' + (length * 7) % 9);
        uint64_t value = 0;
        ASSERT_EQ(0, PplStrToUInt64(digits.c_str(), &value)) << digits;
        EXPECT_EQ(std::stoull(digits), value) << digits;
    }
}

TEST(PplStrings, CaseInsensitiveCompareAndDup)
{
    EXPECT_EQ(0, PplStrCaseCmp("Content-Length", "content-LENGTH"));
    // Case must be folded before ordering: by plain ASCII codes 'a' (97) is above 'A' (65) and the
    // result would be positive. After folding, c against d decides.
    EXPECT_LT(PplStrCaseCmp("abc", "ABD"), 0);
    EXPECT_GT(PplStrCaseCmp("b", "A"), 0);
    // The first 7 characters, "HTTP/1.", match apart from case; the eighth is 1 against 0, so a
    // limit of 8 finds the difference.
    EXPECT_EQ(0, PplStrNCaseCmp("HTTP/1.1", "http/1.0", 7));
    EXPECT_NE(0, PplStrNCaseCmp("HTTP/1.1", "http/1.0", 8));
    // A limit of zero compares nothing, so different texts count as equal.
    EXPECT_EQ(0, PplStrNCaseCmp("x", "y", 0));

    char* copy = PplStrDup("uuid:Text");
    ASSERT_NE(nullptr, copy);
    EXPECT_STREQ("uuid:Text", copy);
    // The caller owns the copy and must release it with the array form of delete. This holds for
    // an empty text too, which yields a real one-character copy and not null.
    delete[] copy;
    copy = PplStrDup("");
    ASSERT_NE(nullptr, copy);
    EXPECT_STREQ("", copy);
    delete[] copy;
    EXPECT_EQ(nullptr, PplStrDup(nullptr));
}

} // namespace
