// Every allocation of the DIDL-Lite reader, writer and builder failing in turn: each run
// ends with the full result or with a failure code, never with a damaged result reported
// as success, and (under ASan/LSan) without a leak or a double free.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "DidlFixture.h"
#include "PirlAllocFailLoop.h"
#include "UpnpAvStatus.h"
#include "UpnpCdsResultBuilder.h"

using namespace didltest;

// Repeats the reading, writing and building of DIDL-Lite documents while allocations fail, and
// checks how each run ends. Each test hands failEachAllocation a callback that returns true after
// a reported failure and false once the complete result has been checked. The expected text is
// made before the loop starts, while memory still works. Where a callback serializes the result
// again for comparison, it calls disarm() first, so that the check itself cannot fail for lack of
// memory.
TEST(DidlAllocFailTest, ReaderEndsWithTheDocumentOrAnError)
{
    std::unique_ptr<UpnpCdsResult> page(browsePage(1, 2));
    const std::string text = serialized(*page, 0);
    failEachAllocation([&]() {
        UpnpCdsResult doc(text.c_str());
        if (doc.Status() != UPNP_AV_OK) {
            return true;
        }
        EXPECT_EQ(3, doc.GetCount());
        disarm(); // check the result with working memory
        EXPECT_EQ(text, serialized(doc, 0));
        return false;
    });
}

TEST(DidlAllocFailTest, WriterEndsWithTheTextOrATerminatedPrefix)
{
    std::unique_ptr<UpnpCdsResult> page(browsePage(1, 2));
    for (int escape = 0; escape <= 1; ++escape) {
        SCOPED_TRACE(escape);
        const std::string full = serialized(*page, escape);
        failEachAllocation([&]() {
            // The '#' filling exposes a missing terminator: without one, written would run to the
            // string's own end and be as long as buffer.
            std::string buffer(full.size() + 1, '#');
            int rc = page->Serialize(&buffer[0], static_cast<int>(buffer.size()), escape);
            std::string written(buffer.c_str());
            EXPECT_LT(written.size(), buffer.size());
            // A result of 0 means that full begins with written, and an empty text passes too.
            // This stands before the rc test so that failed runs are checked as well.
            EXPECT_EQ(0u, full.find(written));
            if (rc != UPNP_AV_OK) {
                return true;
            }
            EXPECT_EQ(full, written);
            return false;
        });
    }
}

TEST(DidlAllocFailTest, BuilderEndsWithTheDocumentOrAnError)
{
    const std::string expected =
        "<item id=\"1\" parentID=\"0\"><dc:title>A</dc:title><res protocolInfo=\"p\" "
        "size=\"9\">u</res></item><item id=\"2\"><dc:title>B</dc:title></item>";
    failEachAllocation([&]() {
        UpnpCdsResultBuilder builder(2);
        if (builder.IsValid() != UPNP_AV_OK) {
            return true;
        }
        // The first column is the object's index as a digit, "@id" names an attribute of the
        // object itself, and "res@size" an attribute of its res property.
        const char* const entries[][3] = {
            {"0", "@id", "1"}, {"0", "@parentID", "0"},        {"0", "dc:title", "A"},
            {"0", "res", "u"}, {"0", "res@protocolInfo", "p"}, {"0", "res@size", "9"},
            {"1", "@id", "2"}, {"1", "dc:title", "B"}};
        for (const auto& e : entries) {
            if (builder.SetProperty(static_cast<unsigned int>(e[0][0] - '0'), e[1], e[2]) != UPNP_AV_OK) {
                return true;
            }
        }
        builder.ValidUntil(2);
        int err = -1;
        std::unique_ptr<UpnpCdsResult> doc(builder.CreateResult(&err));
        if (doc == nullptr) {
            EXPECT_EQ(UPNP_AV_ERR_FAILED, err);
            return true;
        }
        EXPECT_EQ(UPNP_AV_OK, err);
        disarm();
        std::string text = serialized(*doc, 0);
        EXPECT_EQ(std::string(UpnpCdsResult::HEADER) + expected + UpnpCdsResult::FOOTER, text);
        return false;
    });
}
