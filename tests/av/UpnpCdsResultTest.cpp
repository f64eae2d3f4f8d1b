// DIDL-Lite documents: the fixed header and footer, the writer's behaviour at every buffer
// size (plain and escaped), the reader's rules over the real expat, hostile documents and a
// Browse page's round trip checked by an independent parser.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "DidlFixture.h"
#include "UpnpAvStatus.h"
#include "UpnpMmFilter.h"

using namespace didltest;

namespace
{

// Spelled out in full instead of taken from the class, so a change to the header that is written
// makes these tests fail.
const std::string kHeader = "<DIDL-Lite xmlns:dc=\"http://purl.org/dc/elements/1.1/\"\n"
                            "xmlns=\"urn:schemas-upnp-org:metadata-1-0/DIDL-Lite/\"\n"
                            "xmlns:upnp=\"urn:schemas-upnp-org:metadata-1-0/upnp/\"\n"
                            "xmlns:dlna=\"urn:schemas-dlna-org:metadata-1-0/\"\n"
                            "xmlns:arib=\"urn:schemas-arib-or-jp:elements-1-0/\"\n"
                            "xmlns:av=\"urn:schemas-tavo-com:av\">\n";
const std::string kFooter = "</DIDL-Lite>\n";

// Wraps a body in the full header, which also binds the av prefix. Cases that need av unbound must
// build their root element by hand.
std::string didl(const std::string& body)
{
    return kHeader + body + kFooter;
}

// A heap buffer of exactly len bytes, so that ASan reports any write past it.
struct ExactBuffer {
    explicit ExactBuffer(int len) : data(new char[static_cast<size_t>(len)]), size(len)
    {
        // Filled with a byte other than '\0', so a terminator found later must have been written
        // by the code under test.
        memset(data.get(), '#', len);
    }
    std::unique_ptr<char[]> data;
    int size;
};

// The search is bounded by the buffer's size, so it may be used on text that has no terminator.
// Check this before reading the buffer as a C string.
bool terminatedWithin(const ExactBuffer& b)
{
    return memchr(b.data.get(), '\0', static_cast<size_t>(b.size)) != nullptr;
}

bool haveXmllint()
{
    return std::system("command -v xmllint >/dev/null 2>&1") == 0;
}

// Whether an independent parser finds the text well-formed.
bool wellFormed(const std::string& text)
{
    // A writable array, because mkstemp replaces the X characters in place with the name it picks.
    char path[] = "/tmp/didl-XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0) {
        return false;
    }
    // A short write counts as failure, so xmllint is not run on half a text. False can therefore
    // also mean that the file could not be made or written, not only that the text is malformed.
    bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    // --noout keeps the parsed document from being printed, and --nonet forbids fetching anything
    // over the network.
    std::string command = std::string("xmllint --noout --nonet ") + path + " 2>/dev/null";
    bool ok = written && std::system(command.c_str()) == 0;
    unlink(path);
    return ok;
}

} // namespace

TEST(UpnpCdsResultTest, EmptyDocumentIsHeaderAndFooter)
{
    // The sizes below build on this: 295 for the header plus 13 for the footer gives 308.
    ASSERT_EQ(295u, kHeader.size());
    UpnpCdsResult doc(0);
    ASSERT_EQ(0, doc.Status());
    int err = -1;
    // The length leaves out the terminator, so a buffer needs one byte more, 309.
    EXPECT_EQ(308, doc.GetSerializedLength(0, &err));
    EXPECT_EQ(UPNP_AV_OK, err);

    ExactBuffer fits(309);
    EXPECT_EQ(UPNP_AV_OK, doc.Serialize(fits.data.get(), fits.size, 0));
    EXPECT_EQ(kHeader + kFooter, fits.data.get());

    // One byte too few: 307 characters and the terminator at index 307. Only the footer's final
    // newline is lost, and that already counts as truncated.
    ExactBuffer shortOne(308);
    EXPECT_EQ(UPNP_AV_ERR_TRUNCATED, doc.Serialize(shortOne.data.get(), shortOne.size, 0));
    EXPECT_EQ('\0', shortOne.data[307]);
    EXPECT_EQ((kHeader + kFooter).substr(0, 307), shortOne.data.get());

    // With size 0 there is no room even for a terminator, so the byte must keep its value.
    char untouched = '#';
    EXPECT_EQ(UPNP_AV_ERR_TRUNCATED, doc.Serialize(&untouched, 0, 0));
    EXPECT_EQ('#', untouched);
    EXPECT_EQ(UPNP_AV_ERR_INVALID, doc.AddObject(static_cast<UpnpCdsObject*>(nullptr)));
}

TEST(UpnpCdsResultTest, EscapedDocument)
{
    std::unique_ptr<UpnpCdsResult> doc(new UpnpCdsResult(1));
    ASSERT_EQ(UPNP_AV_OK, doc->AddObject(makeObject({{"id", "1"}}, {{"dc:title", "A&B", {}}})));
    // A plain document already escapes its values once, so A&B is written as A&amp;B.
    const std::string plain = didl("<item id=\"1\"><dc:title>A&amp;B</dc:title></item>");
    EXPECT_EQ(plain, serialized(*doc, 0));
    std::string escaped = serialized(*doc, 1);
    EXPECT_EQ(0u, escaped.find("&lt;DIDL-Lite xmlns:dc=&quot;http://purl.org/dc/elements/1.1/&quot;\n"));
    EXPECT_NE(std::string::npos,
              escaped.find("xmlns:av=&quot;urn:schemas-tavo-com:av&quot;&gt;\n&lt;item id="));
    // Escaping the whole document adds a second layer: the & of A&amp;B is escaped again and gives
    // A&amp;amp;B.
    EXPECT_NE(std::string::npos, escaped.find("&gt;A&amp;amp;B&lt;/dc:title&gt;"));
    EXPECT_EQ(escapeOnce(plain), escaped);
    int err = -1;
    // The length must be that of the escaped text, as a caller sizes its buffer from it.
    EXPECT_EQ(static_cast<int>(escaped.size()), doc->GetSerializedLength(1, &err));
}

// Every buffer size from 1 to one past the text, plain and escaped: success exactly when
// the text and its terminator fit, otherwise 7004 and a terminated prefix, never a byte
// outside the buffer. Covers a header, an object and the footer that do not fit, and an
// object that fills the buffer exactly.
TEST(UpnpCdsResultTest, EveryBufferSizeGivesTheTextOrATerminatedPrefix)
{
    std::unique_ptr<UpnpCdsResult> doc(browsePage(1, 2));
    for (int escape = 0; escape <= 1; ++escape) {
        SCOPED_TRACE(escape);
        const std::string full = serialized(*doc, escape);
        const int length = static_cast<int>(full.size());
        // Starts at 1, where only the terminator fits and the result is "". The last size, length
        // + 1, is the only one that succeeds.
        for (int len = 1; len <= length + 1; ++len) {
            ExactBuffer b(len);
            int rc = doc->Serialize(b.data.get(), len, escape);
            // Must come before the comparisons below, which read the buffer as a C string and
            // would run past its end without a terminator.
            ASSERT_TRUE(terminatedWithin(b)) << len;
            if (len == length + 1) {
                ASSERT_EQ(UPNP_AV_OK, rc);
                ASSERT_EQ(full, b.data.get());
            } else {
                ASSERT_EQ(UPNP_AV_ERR_TRUNCATED, rc) << len;
                // Found at position 0 means the buffer holds a prefix of the full text; the empty
                // string passes too.
                ASSERT_EQ(0u, full.find(b.data.get())) << len;
            }
        }
    }
}

TEST(UpnpCdsResultTest, ObjectFillingTheBufferExactly)
{
    std::unique_ptr<UpnpCdsResult> doc(new UpnpCdsResult(1));
    UpnpCdsObject* object = makeObject({}, {{"dc:title", "T", {}}});
    ASSERT_EQ(UPNP_AV_OK, doc->AddObject(object));
    // Room for the header and all of the object's characters but not for the terminator. The
    // object is 35 characters long, so len is 330 and the terminator takes index 329, where the
    // final '>' would have gone.
    int len = 295 + static_cast<int>(object->GetSerializedLength(false, nullptr));
    ExactBuffer b(len);
    EXPECT_EQ(UPNP_AV_ERR_TRUNCATED, doc->Serialize(b.data.get(), len, nullptr, 0));
    EXPECT_EQ('\0', b.data[static_cast<size_t>(len - 1)]);
    EXPECT_EQ(kHeader + "<item><dc:title>T</dc:title></item", b.data.get());
}

TEST(UpnpCdsResultTest, FullDocumentAndSlots)
{
    UpnpCdsResult doc(1);
    ASSERT_EQ(UPNP_AV_OK, doc.AddObject(makeObject({}, {{"dc:title", "1", {}}})));
    std::unique_ptr<UpnpCdsObject> extra(makeObject({}, {{"dc:title", "2", {}}}));
    // The document was made for one object, so a second is refused. A refused object stays with
    // the caller, while an accepted one passes to the document.
    EXPECT_EQ(UPNP_AV_ERR_INVALID, doc.AddObject(extra.get())); // still ours: unique_ptr frees it
    EXPECT_EQ(1, doc.GetCount());
    // Valid indexes run from 0 to the count minus 1; others give null.
    EXPECT_EQ(nullptr, doc.GetObject(-1));
    EXPECT_EQ(nullptr, doc.GetObject(1));
    EXPECT_STREQ("1", doc.GetObject(0)->GetPropertyValue("dc:title", 0));

    // A negative capacity is reported through Status(), so callers must check it after
    // construction.
    UpnpCdsResult negative(-1);
    EXPECT_EQ(UPNP_AV_ERR_NO_MEMORY, negative.Status());
}

TEST(UpnpCdsResultTest, BadStatusRefusesWork)
{
    // Both elements are left open, so parsing fails and the document keeps an error status that
    // every call below has to respect.
    UpnpCdsResult doc("<DIDL-Lite><item>");
    ASSERT_NE(0, doc.Status());
    std::unique_ptr<UpnpCdsObject> object(makeObject({}, {}));
    // The refusal leaves ownership with the unique_ptr, as it does for a full document.
    EXPECT_EQ(UPNP_AV_ERR_STATUS, doc.AddObject(object.get()));
    EXPECT_EQ(nullptr, doc.GetObject(0));
    int err = 0;
    EXPECT_EQ(-1, doc.GetSerializedLength(0, &err));
    EXPECT_EQ(UPNP_AV_ERR_STATUS, err);
    ExactBuffer b(400);
    EXPECT_EQ(UPNP_AV_ERR_STATUS, doc.Serialize(b.data.get(), b.size, 1));
    // Even a refused Serialize terminates the buffer, so a caller that ignores the status reads an
    // empty string.
    EXPECT_EQ('\0', b.data[0]);
}

TEST(UpnpCdsResultTest, ReaderRules)
{
    // These four items differ only in how the av prefix is bound. A property is kept when av
    // stands for the expected URI, whether declared on the element itself or on one around it.
    const std::string avBound =
        "<item><dc:title>t</dc:title><av:x xmlns:av=\"urn:schemas-tavo-com:av\">v</av:x></item>";
    const std::string avEnclosing = "<item xmlns:av=\"urn:schemas-tavo-com:av\"><av:x>v</av:x></item>";
    const std::string avUnbound = "<item><av:x>v</av:x></item>";
    // The inner declaration overrides the one in the header that didl() adds, so av stands for
    // another URI here and the property is dropped.
    const std::string avOther = "<item xmlns:av=\"urn:other\"><av:x>v</av:x></item>";
    struct Case {
        const char* label;
        std::string text;
        int status; // -1: any error
        int objects;
        // Null when the row checks only the status and the number of objects.
        const char* property; // of object 0
        const char* value;    // null: absent
    };
    // A foreign root is not an error: the status is 0 and there are no objects. For mixed content,
    // "A<b>x<i>y</i></b>B" reads as "Axy": nested text is joined to the value, but the B after the
    // closed child is not. In the last row the av:item is passed over, so object 0 is the empty
    // item and has no title.
    const Case cases[] = {
        {"foreign root", "<foo><item><dc:title>t</dc:title></item></foo>", 0, 0, nullptr, nullptr},
        {"prefixed root", "<d:DIDL-Lite xmlns:d=\"u\"><item/></d:DIDL-Lite>", 0, 1, nullptr, nullptr},
        {"malformed", "<DIDL-Lite><item><dc:title>t</item></DIDL-Lite>", -1, 0, nullptr, nullptr},
        {"empty text", "", -1, 0, nullptr, nullptr},
        {"entity", didl("<item><dc:title>A&amp;B &lt;x&gt;</dc:title></item>"), 0, 1, "dc:title", "A&B <x>"},
        {"mixed content", didl("<item><dc:description>A<b>x<i>y</i></b>B</dc:description></item>"), 0, 1,
         "dc:description", "Axy"},
        {"empty property", didl("<item><dc:title/></item>"), 0, 1, "dc:title", ""},
        {"any object name", didl("<whatever><dc:title>t</dc:title></whatever>"), 0, 1, "dc:title", "t"},
        {"av bound", didl(avBound), 0, 1, "av:x", "v"},
        {"av bound on parent", didl(avEnclosing), 0, 1, "av:x", "v"},
        {"av unbound", "<DIDL-Lite>" + avUnbound + "</DIDL-Lite>", 0, 1, "av:x", nullptr},
        {"av other uri", didl(avOther), 0, 1, "av:x", nullptr},
        {"av object skipped", "<DIDL-Lite><av:item><dc:title>t</dc:title></av:item><item/></DIDL-Lite>", 0, 1,
         "dc:title", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        UpnpCdsResult doc(c.text.c_str());
        // Only the presence of an error is checked, as the exact code is not part of the rule.
        if (c.status < 0) {
            EXPECT_NE(0, doc.Status());
            continue;
        }
        ASSERT_EQ(c.status, doc.Status());
        // Fatal on a mismatch, because GetObject(0) is dereferenced below and gives null when
        // there are no objects.
        ASSERT_EQ(c.objects, doc.GetCount());
        if (c.property != nullptr) {
            const char* value = doc.GetObject(0)->GetPropertyValue(c.property, 0);
            if (c.value == nullptr) {
                EXPECT_EQ(nullptr, value);
            } else {
                ASSERT_NE(nullptr, value);
                EXPECT_STREQ(c.value, value);
            }
        }
    }
}

TEST(UpnpCdsResultTest, ReadKeepsAttributesAndNamesObjectsByClass)
{
    // The element names contradict the classes on purpose. On writing, the class decides: the
    // container without upnp:class comes out as an item, and the item of class
    // object.container.album as a container.
    UpnpCdsResult doc(didl("<container id=\"7\" parentID=\"0\"><dc:title>t</dc:title>"
                           "<res protocolInfo=\"a:b:c:d\" size=\"9\">u</res></container>"
                           "<item id=\"8\"><upnp:class>object.container.album</upnp:class></item>")
                          .c_str());
    ASSERT_EQ(0, doc.Status());
    ASSERT_EQ(2, doc.GetCount());
    EXPECT_STREQ("7", doc.GetObject(0)->GetAttributeValue("id"));
    EXPECT_STREQ("9", doc.GetObject(0)->GetPropertyAttributeValue("res", "size", 0));
    EXPECT_EQ(
        didl("<item id=\"7\" parentID=\"0\"><dc:title>t</dc:title><res protocolInfo=\"a:b:c:d\" "
             "size=\"9\">u</res></item><container id=\"8\"><upnp:class>object.container.album</upnp:class>"
             "</container>"),
        serialized(doc, 0));
}

TEST(UpnpCdsResultTest, KeepsTheFirstThousandObjects)
{
    std::string body;
    // Ids run from 0 to 1000, one object more than the reader keeps. The surplus is dropped
    // without an error, so the last id left is 999.
    for (int i = 0; i < 1001; ++i) {
        body += "<item id=\"" + std::to_string(i) + "\"/>";
    }
    UpnpCdsResult doc(didl(body).c_str());
    EXPECT_EQ(0, doc.Status());
    ASSERT_EQ(1000, doc.GetCount());
    EXPECT_STREQ("999", doc.GetObject(999)->GetAttributeValue("id"));
}

TEST(UpnpCdsResultTest, HostileDocumentsEndCleanlyAndQuickly)
{
    std::string laughs = "<?xml version=\"1.0\"?><!DOCTYPE DIDL-Lite [<!ENTITY lol \"lol\">";
    laughs += "<!ENTITY lol1 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">";
    // Each level repeats the one before it ten times, so lol9 stands for 10^9 copies of "lol",
    // about 3 GB if it were expanded.
    for (int i = 2; i <= 9; ++i) {
        std::string prev = "&lol" + std::to_string(i - 1) + ";";
        std::string ten;
        for (int k = 0; k < 10; ++k) {
            ten += prev;
        }
        laughs += "<!ENTITY lol" + std::to_string(i) + " \"" + ten + "\">";
    }
    laughs += "]><DIDL-Lite><item><dc:title>&lol9;</dc:title></item></DIDL-Lite>";

    // A thousand elements nested inside one property, correctly closed, so that depth is the only
    // reason to refuse the document.
    std::string deep = "<DIDL-Lite><item><dc:title>t";
    for (int i = 0; i < 1000; ++i) {
        deep += "<n>";
    }
    deep += "x";
    for (int i = 0; i < 1000; ++i) {
        deep += "</n>";
    }
    deep += "</dc:title></item></DIDL-Lite>";

    // The entity points to a local file whose content must not turn up in the title.
    const std::string external =
        "<?xml version=\"1.0\"?><!DOCTYPE DIDL-Lite [<!ENTITY ext SYSTEM "
        "\"file:///etc/hostname\">]><DIDL-Lite><item><dc:title>a&ext;b</dc:title></item>"
        "</DIDL-Lite>";

    // Started after the texts are built, so the limit of two seconds covers just the three reads
    // together.
    auto start = std::chrono::steady_clock::now();
    {
        // The reference stays literal text: nothing expands.
        UpnpCdsResult doc(laughs.c_str());
        ASSERT_EQ(0, doc.Status());
        ASSERT_EQ(1, doc.GetCount());
        EXPECT_STREQ("&lol9;", doc.GetObject(0)->GetPropertyValue("dc:title", 0));
    }
    {
        // Nesting past the reader's depth bound ends the document with its error.
        UpnpCdsResult doc(deep.c_str());
        EXPECT_EQ(VASK_ERR_XML_TOO_DEEP, doc.Status());
        // The item that was open when the error struck is not kept.
        EXPECT_EQ(0, doc.GetCount());
    }
    {
        // Never loaded: the reference reads as its own text.
        UpnpCdsResult doc(external.c_str());
        ASSERT_EQ(0, doc.Status());
        ASSERT_EQ(1, doc.GetCount());
        EXPECT_STREQ("a&ext;b", doc.GetObject(0)->GetPropertyValue("dc:title", 0));
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

TEST(UpnpCdsResultTest, BrowsePageRoundTrip)
{
    std::unique_ptr<UpnpCdsResult> page(browsePage(3, 20));
    const std::string plain = serialized(*page, 0);
    const std::string escaped = serialized(*page, 1);
    // Removing one layer of escaping must give back the plain text exactly.
    EXPECT_EQ(plain, deescapeOnce(escaped));

    UpnpCdsResult read(plain.c_str());
    ASSERT_EQ(0, read.Status());
    // The page was asked for 3 and 20 objects, 23 in all.
    ASSERT_EQ(23, read.GetCount());
    // Reading and writing again must change nothing: neither order, attributes nor escaping.
    EXPECT_EQ(plain, serialized(read, 0));
    // Index 3 is the first object after the leading three. Its value comes back unescaped,
    // although the text holds &lt; and &gt;.
    EXPECT_STREQ("The <Band>", read.GetObject(3)->GetPropertyValue("upnp:artist", 0));

    // Naming res@size keeps that attribute of res, while bitrate and upnp:album, which are not
    // named, are left out.
    UpnpMmFilter filter("dc:creator,res@size");
    const std::string filtered = serialized(*page, 0, &filter);
    EXPECT_EQ(std::string::npos, filtered.find("upnp:album"));
    EXPECT_EQ(std::string::npos, filtered.find("bitrate="));
    EXPECT_NE(std::string::npos, filtered.find("size=\""));

    // Placed after the checks that need no tool, since GTEST_SKIP leaves the test at once and they
    // should run on every machine.
    if (!haveXmllint()) {
        GTEST_SKIP() << "xmllint (libxml2-utils) is not installed";
    }
    EXPECT_TRUE(wellFormed(plain));
    EXPECT_TRUE(wellFormed(filtered));
    EXPECT_TRUE(wellFormed(serialized(read, 0)));
    // A malformed text must be refused; otherwise a command that accepts everything would let the
    // three checks above pass.
    EXPECT_FALSE(wellFormed("<DIDL-Lite><item></DIDL-Lite>")); // the check itself works
}
