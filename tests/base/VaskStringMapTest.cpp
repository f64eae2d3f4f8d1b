// VaskStringMap::Parse over a table of texts: the pairs, their order, and each status.
#include "VaskStringMap.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "VaskStatus.h"

namespace
{

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Runs VaskStringMap::Parse over a table of texts, delimiter sets, expected statuses and expected
// pairs. The test checks that status and returned map agree, then walks the keys from getKeys by
// index and looks each one up, so order and values are both covered. In the failing rows pairs is
// empty and not read.
struct Case {
    const char* text;
    const char* pairDelimiters;
    const char* keyValueDelimiters;
    int status;
    Pairs pairs;
};

// A delimiter text is a set of characters, and a run of them counts as one: ": " splits "k: v"
// into k and v, and "a==1" gives a and 1. Empty pairs are skipped, but a text without a single
// pair fails. A repeated key is reported as VASK_ERR_NO_MEMORY.
const Case kCases[] = {
    {"a=1;b=2", ";", "=", VASK_OK, {{"a", "1"}, {"b", "2"}}},
    {";a=1;;b=2;", ";", "=", VASK_OK, {{"a", "1"}, {"b", "2"}}},
    {"z=26;a==1", ";", "=", VASK_OK, {{"z", "26"}, {"a", "1"}}},
    {"k: v, x: y", ",", ": ", VASK_OK, {{"k", "v"}, {"x", "y"}}},
    {"a=1;a=2", ";", "=", VASK_ERR_NO_MEMORY, {}},
    {"", ";", "=", VASK_ERR_FAILURE, {}},
    {";;", ";", "=", VASK_ERR_FAILURE, {}},
    {"a=1;b", ";", "=", VASK_ERR_FAILURE, {}},
    {"a=1=2", ";", "=", VASK_ERR_FAILURE, {}},
    {"=1", ";", "=", VASK_ERR_FAILURE, {}},
    {"a=1", ";", "", VASK_ERR_FAILURE, {}},
    {nullptr, ";", "=", VASK_ERR_INVALID, {}},
    {"a=1", nullptr, "=", VASK_ERR_INVALID, {}},
    {"a=1", ";", nullptr, VASK_ERR_INVALID, {}},
};

TEST(VaskStringMapTest, ParseTable)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text ? c.text : "(null)");
        int status = -1;
        std::unique_ptr<VaskStringMap> map(
            VaskStringMap::Parse(c.text, c.pairDelimiters, c.keyValueDelimiters, &status));
        EXPECT_EQ(c.status, status);
        if (c.status != VASK_OK) {
            EXPECT_EQ(nullptr, map);
            continue;
        }
        ASSERT_NE(nullptr, map);
        ASSERT_EQ(static_cast<int>(c.pairs.size()), map->size());
        VaskArrayListT<VaskString> keys(1);
        ASSERT_TRUE(map->getKeys(keys));
        // Keys come in the order of the text, not sorted: "z=26;a==1" must give z before a.
        for (size_t i = 0; i < c.pairs.size(); ++i) {
            EXPECT_EQ(c.pairs[i].first, keys.get(static_cast<int>(i)).CStr());
            const VaskString* value = nullptr;
            ASSERT_TRUE(map->get(VaskString(c.pairs[i].first.c_str()), value));
            EXPECT_EQ(c.pairs[i].second, value->CStr());
        }
    }
}

TEST(VaskStringMapTest, StatusPointerMayBeNull)
{
    std::unique_ptr<VaskStringMap> map(VaskStringMap::Parse("a=b", ";", "=", nullptr));
    ASSERT_NE(nullptr, map);
    EXPECT_STREQ("b", map->get("a").CStr());
    EXPECT_EQ(nullptr, VaskStringMap::Parse("a=b;a=c", ";", "=", nullptr));
}

} // namespace
