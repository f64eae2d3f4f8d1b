// Every allocation of the search-criteria parser, the LastChange reader and writer, the
// x_srs reader and the tag/value list failing in turn: each run ends with the whole result
// or a failure code, never a damaged result reported as success, and (under ASan/LSan)
// without a leak or a double free.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "PirlAllocFailLoop.h"
#include "PirlSearchCriteriaText.h"
#include "PplString.h"
#include "UpnpAvLastChange.h"
#include "UpnpAvStatus.h"
#include "UpnpCdsScParser.h"
#include "UpnpCdsTagValueList.h"
#include "UpnpXSrsResult.h"

// A first run without failures gives the expected dump, and the loop compares each successful run
// with it. The lambda returns true for a run that ended in a failure code and false for one that
// produced the whole tree.
TEST(AvParserAllocFailTest, SearchCriteria)
{
    // Covers an escaped quote inside a value, "or" nested under "and", the exists operator and
    // redundant triple parentheses.
    const char* criteria = "(dc:title = \"a\\\"b\" or upnp:class derivedfrom \"object.item\") and "
                           "res@size exists true and (((dc:creator contains \"x\")))";
    std::string expected;
    {
        UpnpCdsScParser parser;
        UpnpCdsSearchCriteria* tree = nullptr;
        ASSERT_EQ(0, parser.Parse(&tree, criteria));
        expected = PirlSearchCriteriaText::dump(tree);
        delete tree;
    }
    failEachAllocation([&]() {
        UpnpCdsScParser parser;
        UpnpCdsSearchCriteria* tree = nullptr;
        int rc = parser.Parse(&tree, criteria);
        // Takes the tree before any check, so each return path frees it, even if a failed parse
        // had left one behind.
        std::unique_ptr<UpnpCdsSearchCriteria> owned(tree);
        // Must come before the checks, since the dump and the assertions allocate memory
        // themselves and are not what is being tested.
        disarm();
        if (rc != 0) {
            EXPECT_EQ(VASK_ERR_NO_MEMORY, rc);
            EXPECT_EQ(nullptr, tree);
            return true;
        }
        EXPECT_EQ(expected, PirlSearchCriteriaText::dump(tree));
        return false;
    });
}

TEST(AvParserAllocFailTest, LastChangeReadAndWrite)
{
    // Has two instances, a value with a second attribute (channel) and an escaped "<", so that
    // reading and writing both have to deal with escaping.
    const char* text =
        "<Event xmlns=\"urn:schemas-upnp-org:metadata-1-0/AVT/\">"
        "<InstanceID val=\"0\"><TransportState val=\"PLAYING\"/><Volume val=\"3\" channel=\"LF\"/>"
        "</InstanceID><InstanceID val=\"1\"><CurrentTrackURI val=\"a&lt;b\"/></InstanceID></Event>";
    // Allocated outside the loop, so the buffer itself is not one of the failing allocations. It
    // is reused by each run and compared only when Serialize has succeeded.
    std::vector<char> buf(4096);
    std::string expected;
    {
        UpnpAvLastChange doc(20, UpnpAvLastChange::KIND_AVT);
        ASSERT_EQ(0, doc.Set(text));
        ASSERT_EQ(0, doc.Serialize(buf.data(), static_cast<unsigned>(buf.size())));
        // The reference is the writer's own output, not the input text, so the two need not be
        // formatted alike.
        expected = buf.data();
    }
    failEachAllocation([&]() {
        UpnpAvLastChange doc(20, UpnpAvLastChange::KIND_AVT);
        int rc = doc.Set(text);
        // Writing is tried only after a successful read, so rc holds the first failure of the two
        // steps.
        if (rc == 0) {
            rc = doc.Serialize(buf.data(), static_cast<unsigned>(buf.size()));
        }
        disarm();
        if (rc != 0) {
            EXPECT_TRUE(rc == VASK_ERR_NO_MEMORY || rc == UPNP_ERR_INVALID) << rc;
            return true;
        }
        EXPECT_EQ(expected, std::string(buf.data()));
        return false;
    });
}

TEST(AvParserAllocFailTest, XSrsReaderAndTagValueList)
{
    const std::string text = "<xsrs><item id=\"1\"><a x=\"1\">A</a><b>B</b></item><item id=\"2\"/></xsrs>";
    failEachAllocation([&]() {
        // The constructor does the reading and cannot return a code, so the outcome is taken from
        // Status. Any nonzero status is accepted as a failed run.
        UpnpXSrsResult doc(text.c_str());
        disarm();
        if (doc.Status() != 0) {
            return true;
        }
        // The second item is an empty element, yet it has to be counted.
        EXPECT_EQ(2, doc.GetCount());
        EXPECT_STREQ("A", doc.GetObject(0)->GetPropertyValue("a", 0));
        EXPECT_STREQ("1", doc.GetObject(0)->GetPropertyAttributeValue("a", "x", 0));
        EXPECT_STREQ("B", doc.GetObject(0)->GetPropertyValue("b", 0));
        return false;
    });
    failEachAllocation([&]() {
        UpnpCdsTagValueList list(2);
        char* name = PplStrDup("dc:title");
        char* value = PplStrDup("v,w");
        // Either copy can be null when its allocation fails, so Add is called only with both
        // present. After a successful Add the two strings are no longer freed here.
        int rc = name != nullptr && value != nullptr ? list.Add(name, nullptr, value) : VASK_ERR_NO_MEMORY;
        if (rc != 0) {
            delete[] name; // a refused entry stays ours
            // Deleting a null pointer does nothing, so this also serves the case where only one
            // copy was made.
            delete[] value;
        }
        disarm();
        if (rc != 0) {
            EXPECT_TRUE(rc == VASK_ERR_NO_MEMORY || rc == UPNP_ERR_NOT_INITIALISED) << rc;
            return true;
        }
        // The element comes back as a complete tag, with the comma of the value kept and not taken
        // as a separator.
        EXPECT_STREQ("<dc:title>v,w</dc:title>", list.GetElement(0));
        return false;
    });
}
