// The media server's assembly parts without a network: the Server header, the UDN built from
// its format, the description file and its element edits (each result parsed by expat), and
// the X-AV-Server-Info record from the process-wide texts.
#include <gtest/gtest.h>

#include <expat.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <string>

#include "DeviceDescriptionImpl.h"
#include "DeviceSpecImpl.h"
#include "PirlDmsServerTexts.h"
#include "SSLauncherImpl.h"

namespace
{

// Checks the text builders directly and the description edits through a DeviceDescriptionImpl that
// reads MediaServer.xml from a temporary document root. The root, UDN format and server info live
// in PirlDmsServerTexts for the whole process, so SetUp sets the first two before any Init and
// TearDown resets them. After an edit, FirstElement parses the complete document, which proves
// both the new text and that the XML is still well formed. The inner device repeats the element
// names, so an edit that reached too far would show.
const char kDescription[] =
    "<?xml version=\"1.0\"?>\n<root xmlns=\"urn:schemas-upnp-org:device-1-0\"><device>"
    "<friendlyName>File Name</friendlyName><UDN>uuid:file-udn</UDN>"
    "<deviceList><device><friendlyName>Inner</friendlyName><UDN>uuid:inner</UDN></device></deviceList>"
    "</device></root>\n";

// The text of the first element of that name, or "<bad>" when the document does not parse.
std::string FirstElement(const char* xml, const std::string& name)
{
    struct State {
        std::string name, text;
        int depth = 0; // 1 inside the wanted element
        bool done = false;
    } state;
    state.name = name;
    XML_Parser parser = XML_ParserCreateNS(nullptr, '|');
    XML_SetUserData(parser, &state);
    XML_SetElementHandler(
        parser,
        [](void* d, const XML_Char* el, const XML_Char**) {
            State* s = static_cast<State*>(d);
            std::string local = el;
            // With a namespace, expat reports "urn:schemas-upnp-org:device-1-0|UDN", which becomes
            // "UDN". Without one, find returns npos, adding 1 wraps to 0, and the whole name is
            // kept.
            local = local.substr(local.find('|') + 1);
            if (!s->done && local == s->name)
                s->depth = 1;
        },
        [](void* d, const XML_Char*) {
            State* s = static_cast<State*>(d);
            // The first end tag of any name closes the capture, so a wanted element must contain
            // text only. Setting done keeps later elements of the same name out.
            if (s->depth == 1) {
                s->depth = 0;
                s->done = true;
            }
        });
    XML_SetCharacterDataHandler(parser, [](void* d, const XML_Char* t, int n) {
        State* s = static_cast<State*>(d);
        // Expat may deliver one text in several pieces, for example around an entity such as
        // &amp;, so the pieces are appended.
        if (s->depth == 1)
            s->text.append(t, size_t(n));
    });
    // The final argument marks the end of input, so a document that stops with open elements fails
    // too.
    bool ok = XML_Parse(parser, xml, int(strlen(xml)), 1) == XML_STATUS_OK;
    XML_ParserFree(parser);
    return ok ? state.text : "<bad>";
}

class PirlServerAssemblyTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // mkdtemp writes the chosen name into its argument, which therefore has to be a writable
        // array and not a literal.
        char tmpl[] = "/tmp/pirl-desc-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(tmpl));
        root = tmpl;
        Write(kDescription);
        ASSERT_EQ(0, PirlDmsServerTexts::SetDocumentRoot(root.c_str()));
        ASSERT_EQ(0, PirlDmsServerTexts::SetUdnFormat("uuid:00000000-0000-1000-8000-%s"));
    }
    void TearDown() override
    {
        PirlDmsServerTexts::Reset();
        std::string command = "rm -rf '" + root + "'";
        EXPECT_EQ(0, system(command.c_str()));
    }
    void Write(const std::string& text)
    {
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before Init reads it.
        std::ofstream(root + "/MediaServer.xml", std::ios::binary) << text;
    }
    // A copy of the description's text ("" before Init).
    static std::string Text(const DeviceDescriptionImpl& d)
    {
        const char* text = nullptr;
        d.GetBuffer(&text);
        return text != nullptr ? text : "";
    }
    std::string root;
};

TEST(PirlServerHeaderTest, Forms)
{
    struct Case {
        const char *os, *osVersion, *product, *version, *header;
    };
    // Null counts as empty. An empty OS or product drops its whole part, while an empty version
    // after a product still leaves the slash, as in "P/".
    const Case cases[] = {
        {"", "", "P", "1", "UPnP/1.0 P/1"},
        {nullptr, nullptr, nullptr, nullptr, "UPnP/1.0"},
        {"", "", "", "", "UPnP/1.0"},
        {"Linux", "6.1", "Pirl", "2.0", "Linux/6.1 UPnP/1.0 Pirl/2.0"},
        {"Linux", "6.1", "", "", "Linux/6.1 UPnP/1.0"},
        {"", "", "P", "", "UPnP/1.0 P/"},
    };
    for (const Case& c : cases) {
        char out[SSLauncherImpl::SERVER_HEADER_SIZE];
        SSLauncherImpl::BuildServerHeader(c.os, c.osVersion, c.product, c.version, out);
        EXPECT_STREQ(c.header, out);
    }
    // A product name that does not fit is cut at 989 characters.
    std::string longName(2000, 'n');
    char out[SSLauncherImpl::SERVER_HEADER_SIZE];
    // "OS/1 UPnP/1.0 " takes 14 of the 989 characters, which leaves 975 for the product part.
    SSLauncherImpl::BuildServerHeader("OS", "1", longName.c_str(), "1", out);
    EXPECT_EQ(989u, strlen(out));
}

TEST(PirlUdnTest, FormatIsNeverAPrintfFormat)
{
    struct Case {
        const char *format, *value, *udn;
    };
    // Only the first %s is replaced and everything else is copied. As a printf format, %n would
    // write through an argument that nobody passed.
    const Case cases[] = {
        {"uuid:prefix-%s", "0123456789ab", "uuid:prefix-0123456789ab"},
        {"uuid:%n%s%x", "AB", "uuid:%nAB%x"},
        {"uuid:%s-%s", "AB", "uuid:AB-%s"},
        {"uuid:fixed", "AB", "uuid:fixed"},
        {"", "AB", ""},
    };
    for (const Case& c : cases) {
        char out[PirlDmsServerTexts::UDN_SIZE];
        PirlDmsServerTexts::BuildUdn(c.format, c.value, out);
        EXPECT_STREQ(c.udn, out) << c.format;
    }
    // 5 + 80 + 2 gives 87 characters, and replacing %s with "AB" doesn't change that length, so
    // the result has to be cut to 68.
    std::string longFormat = "uuid:" + std::string(80, 'x') + "%s";
    char out[PirlDmsServerTexts::UDN_SIZE];
    PirlDmsServerTexts::BuildUdn(longFormat.c_str(), "AB", out);
    EXPECT_EQ(68u, strlen(out));
}

TEST_F(PirlServerAssemblyTest, FriendlyNameAndUdnEdits)
{
    DeviceDescriptionImpl d;
    EXPECT_STREQ("/MediaServer.xml", d.GetFilePath());
    ASSERT_EQ(0, d.Init());
    EXPECT_EQ(root, d.GetDocumentRoot());
    EXPECT_EQ(kDescription, Text(d));

    ASSERT_EQ(0, d.ModifyFriendlyName("Tom & Jerry's <Music>"));
    EXPECT_NE(nullptr,
              strstr(Text(d).c_str(), "<friendlyName>Tom &amp; Jerry&apos;s &lt;Music&gt;</friendlyName>"));
    // Parsing undoes the escaping and must give back exactly the name that was passed in.
    EXPECT_EQ("Tom & Jerry's <Music>", FirstElement(Text(d).c_str(), "friendlyName"));
    EXPECT_NE(nullptr, strstr(Text(d).c_str(), "<friendlyName>Inner</friendlyName>")); // only the first
    EXPECT_EQ(2000, d.ModifyFriendlyName(""));

    ASSERT_EQ(0, d.ModifyUDN("0123456789ab"));
    EXPECT_EQ("uuid:00000000-0000-1000-8000-0123456789ab", FirstElement(Text(d).c_str(), "UDN"));
    // ModifyUDN also stores the finished UDN for the process; CopyUdn returns a copy that the
    // caller frees with delete[].
    std::unique_ptr<char[]> udn(PirlDmsServerTexts::CopyUdn());
    EXPECT_STREQ("uuid:00000000-0000-1000-8000-0123456789ab", udn.get());

    // A format with markup stays text in a description that parses.
    ASSERT_EQ(0, PirlDmsServerTexts::SetUdnFormat("uuid:<a>&%s%n"));
    ASSERT_EQ(0, d.ModifyUDN("AB"));
    EXPECT_EQ("uuid:<a>&AB%n", FirstElement(Text(d).c_str(), "UDN"));

    // Null discards every edit: the file's name and UDN again.
    ASSERT_EQ(0, d.ModifyFriendlyName(nullptr));
    EXPECT_EQ(kDescription, Text(d));
}

TEST_F(PirlServerAssemblyTest, BrokenFilesAndMissingElements)
{
    // The UDN has no end tag. Init loads the text without parsing it and succeeds, but the edit
    // finds no complete element, returns 2000 and leaves the text alone.
    Write("<root><device><friendlyName>F</friendlyName><UDN>uuid:old</device></root>");
    DeviceDescriptionImpl d;
    ASSERT_EQ(0, d.Init());
    std::string before = Text(d);
    EXPECT_EQ(2000, d.ModifyUDN("0123456789ab"));
    EXPECT_EQ(before, Text(d));
    EXPECT_EQ(2000, d.modifyString("x", "<absent>", "</absent>"));
    EXPECT_EQ(before, Text(d));

    // Above 1 MiB, or no file at all: Init fails.
    Write("<root>" + std::string(1048576, ' ') + "</root>");
    DeviceDescriptionImpl big;
    EXPECT_EQ(2002, big.Init());
    unlink((root + "/MediaServer.xml").c_str());
    DeviceDescriptionImpl none;
    EXPECT_EQ(2002, none.Init());
    // Starts as non-null, to show that GetBuffer itself writes null when nothing was loaded.
    const char* text = "unchanged";
    none.GetBuffer(&text);
    EXPECT_EQ(nullptr, text);
}

TEST_F(PirlServerAssemblyTest, ServerInfoIsCopiedFromTheTexts)
{
    DeviceSpecImpl spec(nullptr);
    PometDeviceInformation* info = spec.GetX_AV_Server_Info();
    ASSERT_NE(nullptr, info);
    EXPECT_STREQ("", info->av);
    // Before any SetServerInfo, hn is null while the other fields checked are empty texts.
    EXPECT_EQ(nullptr, info->hn);
    EXPECT_STREQ("", info->mv);
    EXPECT_STREQ("", info->pa);
    EXPECT_STREQ("", info->pl);

    ASSERT_EQ(0, PirlDmsServerTexts::SetServerInfo("5.0", nullptr, "Tavo", "Pirl", "1.0"));
    // Fetched again after SetServerInfo, because the record is rebuilt from the current texts.
    info = spec.GetX_AV_Server_Info();
    ASSERT_NE(nullptr, info);
    EXPECT_STREQ("5.0", info->av);
    EXPECT_EQ(nullptr, info->hn);
    EXPECT_STREQ("Tavo", info->cn);
    EXPECT_STREQ("Pirl", info->mn);
    EXPECT_STREQ("1.0", info->mv);

    // The launcher's copy outlives a replacement of the texts.
    PometDeviceInformation copy;
    // The copy has its own texts, so it still says "5.0" after the replacement. It must be
    // released with FreeInfo, which also sets its fields to null.
    ASSERT_EQ(0, PirlDmsServerTexts::CopyInfo(info, &copy));
    ASSERT_EQ(0, PirlDmsServerTexts::SetServerInfo("6.0", "h", "C", "M", "2"));
    EXPECT_STREQ("6.0", spec.GetX_AV_Server_Info()->av);
    EXPECT_STREQ("5.0", copy.av);
    PirlDmsServerTexts::FreeInfo(&copy);
    EXPECT_EQ(nullptr, copy.av);
}

} // namespace
