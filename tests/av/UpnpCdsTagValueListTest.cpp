// Tag/value lists: fragments with escaping at both levels, empty tags, and refused entries
// whose parts stay the caller's.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "PplString.h"
#include "UpnpAttributeList.h"
#include "UpnpAvStatus.h"
#include "UpnpCdsTagValueList.h"

namespace
{
char* dup(const char* text)
{
    return text != nullptr ? PplStrDup(text) : nullptr;
}

UpnpAttributeList* attributes(const char* name, const char* value)
{
    UpnpXmlAttribute pair = {const_cast<char*>(name), const_cast<char*>(value)};
    return new UpnpAttributeList(1, &pair);
}

std::string serialize(const UpnpCdsTagValueList& list, int* rc = nullptr)
{
    std::vector<char> buf(65536, '#');
    int r = list.Serialize(buf.data(), static_cast<int>(buf.size()));
    if (rc != nullptr) {
        *rc = r;
    }
    return buf.data();
}
} // namespace

TEST(UpnpCdsTagValueListTest, FragmentsAreXmlEscapedThenCsvEscaped)
{
    UpnpCdsTagValueList list(8);
    EXPECT_EQ(0, list.Add(dup("dc:title"), nullptr, dup("a,b")));
    EXPECT_EQ(0, list.Add(dup("upnp:genre"), nullptr, dup("x\\y")));
    EXPECT_EQ(0, list.Add(dup("dc:creator"), attributes("role", "a&b\""), dup("x&y<")));
    EXPECT_EQ(0, list.Add(dup(""), attributes("ignored", "1"), dup("ignored")));
    EXPECT_EQ(0, list.Add(dup("upnp:album"), attributes("n", nullptr), nullptr));
    EXPECT_EQ(5, list.GetCount());
    EXPECT_STREQ("<dc:creator role=\"a&amp;b&quot;\">x&amp;y&lt;</dc:creator>", list.GetElement(2));
    EXPECT_STREQ("", list.GetElement(3));
    EXPECT_EQ("<dc:title>a\\,b</dc:title>,<upnp:genre>x\\\\y</upnp:genre>,"
              "<dc:creator role=\"a&amp;b&quot;\">x&amp;y&lt;</dc:creator>,,<upnp:album n=\"\"></upnp:album>",
              serialize(list));
    EXPECT_STREQ("upnp:genre", list.GetName(1));
    EXPECT_STREQ("x&y<", list.GetValue(2));
    EXPECT_STREQ("a&b\"", list.GetAttributeList(2)->GetValue("role"));
    EXPECT_EQ(nullptr, list.GetName(5));
    EXPECT_EQ(nullptr, list.GetValue(-1));

    UpnpCdsTagValueList empty(2);
    EXPECT_EQ(0, empty.Add(dup(""), nullptr, nullptr));
    EXPECT_EQ(0, empty.Add(dup(""), nullptr, nullptr));
    EXPECT_EQ(",", serialize(empty));

    // The CSV text that does not fit the caller's buffer is cut and reported.
    std::vector<char> small(10, '#');
    EXPECT_EQ(UPNP_ERR_TRUNCATED, list.Serialize(small.data(), 10));
    EXPECT_EQ('\0', small[9]);
}

TEST(UpnpCdsTagValueListTest, RefusedEntriesStayTheCallers)
{
    UpnpCdsTagValueList list(1);
    // One byte short of the fragment buffer, then exactly at it: a fragment needs its
    // terminator inside the 16384 bytes.
    std::string fits(UpnpCdsTagValueList::FRAGMENT_SIZE - 1 - strlen("<t></t>"), 'v');
    std::string over = fits + "v";
    char* name = dup("t");
    UpnpAttributeList* attrs = attributes("a", "1");
    char* value = dup(over.c_str());
    EXPECT_EQ(UPNP_ERR_TRUNCATED, list.Add(name, nullptr, value));
    delete[] value;
    value = dup(fits.c_str());
    EXPECT_EQ(UPNP_ERR_TRUNCATED, list.Add(name, attrs, value)); // the attribute makes it too long
    EXPECT_EQ(0, list.GetCount());
    delete[] value;

    value = dup(fits.c_str());
    EXPECT_EQ(0, list.Add(name, nullptr, value)); // taken: the list frees it
    EXPECT_EQ(fits.size() + 7, strlen(list.GetElement(0)));
    char* more = dup("u");
    EXPECT_EQ(UPNP_ERR_INVALID, list.Add(more, attrs, nullptr)); // full
    delete[] more;
    delete attrs;
}
