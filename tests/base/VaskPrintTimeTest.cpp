// VaskPrintTime writes one fixed-format line on standard error.
#include "VaskPrintTime.h"

#include <gtest/gtest.h>
#include <regex.h>

#include <string>

namespace
{

TEST(VaskPrintTimeTest, LineFormat)
{
    testing::internal::CaptureStderr();
    VaskPrintTime("boot");
    std::string line = testing::internal::GetCapturedStderr();
    // "### " + label padded to 50 + " = " + 10 digits "." 6 digits + newline
    std::string label = "boot" + std::string(46, ' ');
    ASSERT_EQ(4 + 50 + 3 + 17 + 1, line.size()) << line;
    EXPECT_EQ("### " + label + " = ", line.substr(0, 57));
    regex_t re;
    ASSERT_EQ(0, regcomp(&re, "^[0-9]{10}\\.[0-9]{6}\n$", REG_EXTENDED));
    EXPECT_EQ(0, regexec(&re, line.substr(57).c_str(), 0, nullptr, 0)) << line;
    regfree(&re);
}

} // namespace
