// VaskResolution: parsing, comparison and serialisation.
#include <gtest/gtest.h>

#include <cstring>

#include "VaskResolution.h"
#include "VaskStatus.h"

// Parses width, separator and height texts, then writes each accepted value back and parses the
// result again, which must equal the first. Parse hands over a heap object that the caller
// deletes, or null for a refused text. The second test builds objects directly, among them one
// that separator 0 makes invalid, which Contains and Serialize must refuse.
TEST(VaskResolution, Parse)
{
    struct Case {
        const char* text;
        int separator;
        bool ok;
        // length includes the terminating zero: "1920x1080" has 9 characters and needs 10. The row
        // with a leading space also expects 10, because the text is rebuilt from the numbers.
        int width, height, length;
    };
    // 'x' + 256 has the same low byte as 'x', so it would wrongly match if the separator were cut
    // down to a char before the check.
    const Case cases[] = {
        {"1920x1080", 'x', true, 1920, 1080, 10},
        {"640*480", '*', true, 640, 480, 8},
        {"-1x-2", 'x', true, -1, -2, 6},
        {"0x0", 'x', true, 0, 0, 4},
        {"2147483647x-2147483648", 'x', true, 2147483647, -2147483648, 23},
        {" 1920x1080", 'x', true, 1920, 1080, 10}, // leading space as the number parser allows
        {"x1080", 'x', false, 0, 0, 0},
        {"1920", 'x', false, 0, 0, 0},
        {"1920x", 'x', false, 0, 0, 0},
        {"1920x1080x", 'x', false, 0, 0, 0},
        {"1920 x1080", 'x', false, 0, 0, 0},
        {"1920x1080 ", 'x', false, 0, 0, 0},
        {"2147483648x1", 'x', false, 0, 0, 0},
        {"axb", 'x', false, 0, 0, 0},
        {"1920x1080", 0, false, 0, 0, 0},
        {"1920x1080", 'x' + 256, false, 0, 0, 0},
        {"", 'x', false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        VaskResolution* r = VaskResolution::Parse(c.text, c.separator);
        if (!c.ok) {
            EXPECT_EQ(nullptr, r) << c.text;
            delete r;
            continue;
        }
        ASSERT_NE(nullptr, r) << c.text;
        EXPECT_EQ(c.width, r->GetWidth());
        EXPECT_EQ(c.height, r->GetHeight());
        EXPECT_EQ(0, r->GetStatus());
        EXPECT_EQ(c.length, r->GetSerializedLength()) << c.text;
        char buf[32];
        // The fill shows that a refused Serialize, one byte short, leaves the start of the buffer
        // untouched.
        memset(buf, 'z', sizeof buf);
        EXPECT_EQ(VASK_ERR_BUFFER_TOO_SMALL, r->Serialize(buf, c.length - 1));
        EXPECT_EQ('z', buf[0]);
        EXPECT_EQ(0, r->Serialize(buf, c.length));
        EXPECT_EQ(static_cast<size_t>(c.length - 1), strlen(buf));
        VaskResolution* again = VaskResolution::Parse(buf, c.separator);
        ASSERT_NE(nullptr, again) << buf;
        EXPECT_TRUE(again->Equals(*r));
        delete again;
        delete r;
    }
    EXPECT_EQ(nullptr, VaskResolution::Parse(nullptr, 'x'));
}

TEST(VaskResolution, ContainsAndEquals)
{
    VaskResolution big(1920, 1080, 'x');
    VaskResolution small(640, 480, 'x');
    VaskResolution tall(640, 2000, 'x');
    VaskResolution invalid(100, 100, 0);
    EXPECT_TRUE(big.Contains(small));
    EXPECT_FALSE(small.Contains(big));
    EXPECT_TRUE(big.Contains(big));
    // Neither contains the other: big is wider (1920 against 640), tall is higher (2000 against
    // 1080).
    EXPECT_FALSE(big.Contains(tall));
    EXPECT_FALSE(tall.Contains(big));
    EXPECT_FALSE(big.Contains(invalid));
    EXPECT_FALSE(invalid.Contains(invalid));
    // The separator takes no part in equality.
    EXPECT_TRUE(VaskResolution(1920, 1080, '*').Equals(big));
    EXPECT_FALSE(small.Equals(tall));

    EXPECT_EQ(VASK_ERR_INVALID, invalid.GetStatus());
    EXPECT_EQ(VASK_ERR_STATE, invalid.GetSerializedLength());
    char buf[16];
    EXPECT_EQ(VASK_ERR_STATE, invalid.Serialize(buf, sizeof buf));
    EXPECT_EQ(VASK_ERR_BUFFER_TOO_SMALL, big.Serialize(nullptr, 100));
}
