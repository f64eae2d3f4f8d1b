// The media server's process-wide texts: cuts on whole characters, the UDN built without
// interpreting the format, and the server-information parts.
#include <string.h>

#include <string>

#include <gtest/gtest.h>

#include "PirlDmsServerTexts.h"

namespace
{

// Checks how the process-wide texts of PirlDmsServerTexts are stored, cut and combined. The values
// are static and outlive a test, so the fixture resets them before and after each one. A UDN takes
// two calls in order: SetUdnFormat stores the format, then BuildUdn puts the value into it.
class PirlDmsServerTextsTest : public ::testing::Test
{
  protected:
    void SetUp() override { PirlDmsServerTexts::Reset(); }
    void TearDown() override { PirlDmsServerTexts::Reset(); }
};

TEST_F(PirlDmsServerTextsTest, FriendlyNameIsCutAt255BytesOnAWholeCharacter)
{
    EXPECT_TRUE(PirlDmsServerTexts::GetFriendlyName().IsNull());
    std::string name(3, 'a');
    // Grows the name to 3 + 75 * 4 = 303 bytes. Characters end at 3 + 4n, so 255 is itself a
    // boundary and nothing shorter is acceptable.
    while (name.size() < 300) {
        name += "\xF0\x9F\x8E\xB5"; // a four-byte character
    }
    ASSERT_EQ(PirlDmsServerTexts::SetFriendlyName(name.c_str()), 0);
    VaskString kept = PirlDmsServerTexts::GetFriendlyName();
    EXPECT_EQ(kept.Length(), 255u); // 3 + 63 * 4
    EXPECT_EQ(std::string(kept.CStr()), name.substr(0, 255));
    ASSERT_EQ(PirlDmsServerTexts::SetFriendlyName(nullptr), 0);
    EXPECT_TRUE(PirlDmsServerTexts::GetFriendlyName().IsNull());
}

TEST_F(PirlDmsServerTextsTest, UdnPutsTheValueInPlaceOfTheFirstConversionOnly)
{
    struct Case {
        const char* format;
        const char* udn;
    };
    // 5 + 70 + 2 = 77 bytes. Cutting to 68 removes seven x's and the "%s", so BuildUdn finds
    // nothing to replace and the value does not appear.
    const std::string longFormat = "uuid:" + std::string(70, 'x') + "%s";
    const std::string longUdn = "uuid:" + std::string(63, 'x'); // the format was cut to 68
    // The second row has "%n" and "%d" ahead of the first "%s"; they and the later "%s" must come
    // through as plain text.
    const Case cases[] = {
        {"uuid:00000000-0000-1000-8000-%s", "uuid:00000000-0000-1000-8000-021ab300000f"},
        {"uuid:%n%d-%s-%s", "uuid:%n%d-021ab300000f-%s"},
        {"uuid:fixed", "uuid:fixed"},
        {"", ""},
        {longFormat.c_str(), longUdn.c_str()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        ASSERT_EQ(PirlDmsServerTexts::SetUdnFormat(c.format), 0);
        EXPECT_LE(PirlDmsServerTexts::GetUdnFormat().Length(), 68u);
        ASSERT_EQ(PirlDmsServerTexts::BuildUdn("021ab300000f"), 0);
        EXPECT_STREQ(PirlDmsServerTexts::GetUdn().CStr(), c.udn);
    }
}

TEST_F(PirlDmsServerTextsTest, ServerInfoKeepsANullHnAndEmptiesOtherNulls)
{
    VaskString parts[5];
    PirlDmsServerTexts::GetServerInfo(parts);
    // After Reset the parts are empty texts and not null, including the one at index 1.
    for (const VaskString& part : parts) {
        EXPECT_STREQ(part.CStr(), "");
    }
    ASSERT_EQ(PirlDmsServerTexts::SetServerInfo("5.0", nullptr, nullptr, "Model", ""), 0);
    PirlDmsServerTexts::GetServerInfo(parts);
    EXPECT_STREQ(parts[0].CStr(), "5.0");
    // Index 1 is the part that keeps null; index 2 was also given null but comes back as "".
    EXPECT_TRUE(parts[1].IsNull());
    EXPECT_STREQ(parts[2].CStr(), "");
    EXPECT_STREQ(parts[3].CStr(), "Model");
    // Nothing has set a root since Reset, so this is the default.
    EXPECT_STREQ(PirlDmsServerTexts::GetDocumentRoot().CStr(), "/");
}

} // namespace
