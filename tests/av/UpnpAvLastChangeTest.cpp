// LastChange documents: the exact text before and after the final escaping, the channel
// rule, the reader's choices on odd input, instance removal, bounded writing, round trips.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "PplString.h"
#include "UpnpAvLastChange.h"
#include "UpnpAvStatus.h"
#include "UpnpDaUtil.h"

namespace
{
// Builds LastChange documents in memory, writes them out and reads them back, comparing exact
// texts. The helpers make instances from brace lists and turn a document into one of three forms:
// the escaped text as sent, the same text with one level of escaping removed, or a short summary
// of its instances. Strings and instances are heap objects that pass to their container when an
// add succeeds; after a refused add the test still owns them and deletes them itself.
char* dup(const char* text)
{
    return text != nullptr ? PplStrDup(text) : nullptr;
}

// Each inner list holds a name, a value and, if wanted, a channel; a missing third entry is passed
// as null. The caller owns the instance until a document accepts it.
UpnpAvLastChangeInstance* instance(unsigned id, std::vector<std::vector<const char*>> vars)
{
    UpnpAvLastChangeInstance* inst = new UpnpAvLastChangeInstance(id, 32);
    for (const auto& v : vars) {
        EXPECT_EQ(0, inst->AddStateVariable(dup(v[0]), dup(v[1]), dup(v.size() > 2 ? v[2] : nullptr)));
    }
    return inst;
}

// Writes into a buffer filled with '#', so that leftover zero bytes cannot stand in for a missing
// terminator. With a null rc the call must succeed; otherwise the code is handed back for the
// caller to judge.
std::string escaped(const UpnpAvLastChange& doc, unsigned len = 204800, int* rc = nullptr)
{
    std::vector<char> buf(len, '#');
    int r = doc.Serialize(buf.data(), len);
    if (rc != nullptr) {
        *rc = r;
    } else {
        EXPECT_EQ(0, r);
    }
    return buf.data();
}

// Takes off only the final escaping, so the values inside attributes stay escaped. Removing
// escapes never lengthens the text, which is why its own size plus a terminator is enough.
std::string plain(const UpnpAvLastChange& doc)
{
    std::string text = escaped(doc);
    std::vector<char> out(text.size() + 1);
    EXPECT_EQ(0, UpnpDaUtilDeescapeXML(out.data(), text.c_str(), out.size()));
    return out.data();
}

// Sums up a document in stored order as "[id name=value@channel ...]", leaving out "@channel" when
// it is null. An instance 0 with Volume 5 on LF gives "[0 Volume=5@LF]".
std::string describe(const UpnpAvLastChange& doc)
{
    std::string out;
    for (unsigned i = 0; i < doc.GetCount(); ++i) {
        UpnpAvLastChangeInstance* inst = doc.GetLastChangeInstance(i);
        out += "[" + std::to_string(inst->GetInstanceID());
        for (unsigned v = 0; v < inst->GetCount(); ++v) {
            out += std::string(" ") + inst->GetName(v) + "=" + inst->GetValue(v);
            if (inst->GetChannel(v) != nullptr) {
                out += std::string("@") + inst->GetChannel(v);
            }
        }
        out += "]";
    }
    return out;
}
} // namespace

TEST(UpnpAvLastChangeTest, GoldenTextsBeforeAndAfterTheFinalEscaping)
{
    UpnpAvLastChange rcs(20, UpnpAvLastChange::KIND_RCS);
    rcs.AddLastChangeInstance(instance(0, {{"Volume", "10"}}));
    EXPECT_EQ("<Event xmlns=\"urn:schemas-upnp-org:metadata-1-0/RCS/\">\n"
              "  <InstanceID val=\"0\">\n"
              "    <Volume val=\"10\" channel=\"Master\"/>\n"
              "  </InstanceID>\n"
              "</Event>\n",
              plain(rcs));
    EXPECT_EQ("&lt;Event xmlns=&quot;urn:schemas-upnp-org:metadata-1-0/RCS/&quot;&gt;\n"
              "  &lt;InstanceID val=&quot;0&quot;&gt;\n"
              "    &lt;Volume val=&quot;10&quot; channel=&quot;Master&quot;/&gt;\n"
              "  &lt;/InstanceID&gt;\n"
              "&lt;/Event&gt;\n",
              escaped(rcs));

    // The stored channel is never written; only the four audio variables name Master.
    UpnpAvLastChange avt(20, UpnpAvLastChange::KIND_AVT);
    avt.AddLastChangeInstance(instance(
        7, {{"TransportState", "PLAYING", "LF"}, {"Mute", "1", "LF"}, {"CurrentTrackURI", "a<b&c"}}));
    EXPECT_EQ("<Event xmlns=\"urn:schemas-upnp-org:metadata-1-0/AVT/\">\n"
              "  <InstanceID val=\"7\">\n"
              "    <TransportState val=\"PLAYING\"/>\n"
              "    <Mute val=\"1\" channel=\"Master\"/>\n"
              "    <CurrentTrackURI val=\"a&lt;b&amp;c\"/>\n"
              "  </InstanceID>\n"
              "</Event>\n",
              plain(avt));
    // The value is escaped twice, first as an attribute and then with the whole document: "a<b&c"
    // becomes "a&lt;b&amp;c" and then "a&amp;lt;b&amp;amp;c".
    EXPECT_NE(std::string::npos, escaped(avt).find("val=&quot;a&amp;lt;b&amp;amp;c&quot;"));

    // A document without instances still gets its Event element, with nothing but a line break
    // inside.
    UpnpAvLastChange empty(20, UpnpAvLastChange::KIND_AVT);
    EXPECT_EQ("<Event xmlns=\"urn:schemas-upnp-org:metadata-1-0/AVT/\">\n</Event>\n", plain(empty));
}

TEST(UpnpAvLastChangeTest, ReaderKeepsOrderAndDropsWhatItCannotUse)
{
    struct Case {
        const char* text;
        int rc;
        const char* instances;
    };
    // Rows with unusable parts still return 0; the parts are just left out. A variable without val
    // is dropped, but one with an empty val stays. An instance is lost when its id is missing,
    // negative or not a number, while " 4" is read as 4. Another root element yields no instances,
    // yet a namespace prefix on Event is accepted. The val of an element nested in a variable does
    // not replace the variable's own.
    const Case cases[] = {
        {"<Event xmlns=\"urn:schemas-upnp-org:metadata-1-0/AVT/\">"
         "<InstanceID val=\"1\"><TransportState val=\"STOPPED\"/><NoVal/></InstanceID>"
         "<InstanceID val=\"0\"><Volume val=\"5\" channel=\"LF\"/><Mute val=\"\"/></InstanceID></Event>",
         0, "[1 TransportState=STOPPED][0 Volume=5@LF Mute=]"},
        // A non-numeric id gives no instance; its variable's val must not reach the next one.
        {"<Event><InstanceID val=\"x\"><A val=\"1\"/></InstanceID>"
         "<InstanceID val=\"2\"><B/><C val=\"3\"/></InstanceID></Event>",
         0, "[2 C=3]"},
        {"<Event><InstanceID><A val=\"1\"/></InstanceID><InstanceID val=\" 4\"/></Event>", 0, "[4]"},
        {"<Event><InstanceID val=\"-1\"><A val=\"1\"/></InstanceID></Event>", 0, ""},
        {"<Other><InstanceID val=\"1\"><A val=\"1\"/></InstanceID></Other>", 0, ""},
        {"<e:Event xmlns:e=\"urn:x\"><InstanceID val=\"3\"><A val=\"&lt;&amp;\"><x "
         "val=\"9\"/></A></InstanceID>"
         "</e:Event>",
         0, "[3 A=<&]"},
        {"", UPNP_ERR_INVALID, ""},
        {nullptr, UPNP_ERR_INVALID, ""},
    };
    for (const Case& c : cases) {
        UpnpAvLastChange doc(20, UpnpAvLastChange::KIND_AVT);
        EXPECT_EQ(c.rc, doc.Set(c.text)) << (c.text ? c.text : "null");
        EXPECT_EQ(c.rc, doc.Status());
        EXPECT_EQ(c.instances, describe(doc)) << (c.text ? c.text : "null");
    }

    UpnpAvLastChange broken(20, UpnpAvLastChange::KIND_AVT);
    // Event is never closed, so this has to end with a code from the XML error range, which
    // Status() then repeats.
    int rc = broken.Set("<Event><InstanceID val=\"1\"><A val=\"1\"/></InstanceID>");
    EXPECT_GE(rc, VASK_ERR_XML_FIRST);
    EXPECT_LE(rc, VASK_ERR_XML_LAST);
    EXPECT_EQ(rc, broken.Status());

    // A full document drops (and frees) the instances that do not fit; a full instance
    // drops the variables beyond its 64 slots.
    std::string many = "<Event>";
    // Three instances with 70 variables each overrun both limits below: a document with room for
    // two and instances that keep 64.
    for (int i = 0; i < 3; ++i) {
        many += "<InstanceID val=\"" + std::to_string(i) + "\">";
        for (int v = 0; v < 70; ++v) {
            many += "<V" + std::to_string(v) + " val=\"" + std::to_string(v) + "\"/>";
        }
        many += "</InstanceID>";
    }
    UpnpAvLastChange small(2, UpnpAvLastChange::KIND_RCS);
    EXPECT_EQ(0, small.Set((many + "</Event>").c_str()));
    ASSERT_EQ(2u, small.GetCount());
    EXPECT_EQ(64u, small.GetLastChangeInstance(1)->GetCount());
}

TEST(UpnpAvLastChangeTest, InstancesAndVariables)
{
    UpnpAvLastChange doc(3, UpnpAvLastChange::KIND_AVT);
    EXPECT_EQ(UPNP_ERR_INVALID, doc.RemoveLastChangeInstance(0));
    doc.AddLastChangeInstance(instance(5, {{"A", "first"}}));
    doc.AddLastChangeInstance(instance(6, {{"A", "other"}}));
    // The same id may occur twice. Removal takes out only the first match, so the instance holding
    // "second" survives, and the order of the rest is kept.
    doc.AddLastChangeInstance(instance(5, {{"A", "second"}}));
    UpnpAvLastChangeInstance* extra = instance(9, {});
    EXPECT_EQ(UPNP_ERR_INVALID, doc.AddLastChangeInstance(extra)); // full: still ours
    delete extra;
    EXPECT_EQ(0, doc.RemoveLastChangeInstance(5));
    EXPECT_EQ("[6 A=other][5 A=second]", describe(doc));
    EXPECT_EQ(UPNP_ERR_INVALID, doc.RemoveLastChangeInstance(8));
    // Two instances are left, so index 2 is just past the end and gives null.
    EXPECT_EQ(nullptr, doc.GetLastChangeInstance(2));

    UpnpAvLastChangeInstance inst(1, 2);
    char* name = dup("");
    // An empty name is refused although there is room. The refused call did not take the string,
    // so it is freed here.
    EXPECT_EQ(UPNP_ERR_INVALID, inst.AddStateVariable(name, nullptr, nullptr));
    delete[] name;
    EXPECT_EQ(0, inst.AddStateVariable(dup("A"), dup("1"), nullptr));
    EXPECT_EQ(0, inst.AddStateVariable(dup("B"), dup("2"), dup("LF")));
    name = dup("C");
    // Both slots are in use, so the third variable is refused and its name stays with the test.
    EXPECT_EQ(UPNP_ERR_INVALID, inst.AddStateVariable(name, nullptr, nullptr));
    delete[] name;
    // The name serves only to find the variable, so a local array will do; the new value is a heap
    // string that the instance takes over.
    char b[] = "B";
    EXPECT_EQ(0, inst.ReplaceValue(b, dup("3")));
    char* value = dup("4");
    char z[] = "Z";
    EXPECT_EQ(UPNP_ERR_INVALID, inst.ReplaceValue(z, value));
    // Neither an unknown name nor an index past the end takes the value, so one string serves both
    // calls and is deleted once.
    EXPECT_EQ(UPNP_ERR_INVALID, inst.SetValue(2, value));
    delete[] value;
    EXPECT_STREQ("3", inst.GetValue(1));
    // Replacing the value leaves the channel of the variable as it was.
    EXPECT_STREQ("LF", inst.GetChannel(1));
    EXPECT_EQ(nullptr, inst.GetName(2));
}

TEST(UpnpAvLastChangeTest, OverlongDocumentsAreCutTerminated)
{
    UpnpAvLastChange doc(20, UpnpAvLastChange::KIND_RCS);
    doc.AddLastChangeInstance(instance(0, {{"Volume", "10"}}));
    int rc = 0;
    // Each of these lengths is too short for the document. The text must be shorter than len to
    // leave room for the terminator; with len 1 that means an empty text.
    for (unsigned len : {1u, 40u, 60u}) {
        std::string text = escaped(doc, len, &rc);
        EXPECT_EQ(UPNP_ERR_TRUNCATED, rc) << len;
        EXPECT_LT(text.size(), len);
    }
    std::string whole = escaped(doc);
    std::vector<char> exact(whole.size() + 1);
    // The terminator counts toward the length. A text of 10 characters would fit 11 bytes exactly,
    // while 10 bytes would return UPNP_ERR_TRUNCATED and keep 9 characters.
    EXPECT_EQ(0, doc.Serialize(exact.data(), static_cast<unsigned>(exact.size())));
    EXPECT_EQ(UPNP_ERR_TRUNCATED, doc.Serialize(exact.data(), static_cast<unsigned>(whole.size())));
    EXPECT_EQ(whole.size() - 1, strlen(exact.data()));

    // Past the 204,800-byte work buffer: each "<" is four characters once escaped.
    UpnpAvLastChange big(20, UpnpAvLastChange::KIND_AVT);
    // 60000 times "&lt;" makes 240,000 characters, more than the work buffer holds. The output
    // buffer of 2,000,000 bytes is large enough, so the limit met is the inner one, and the result
    // is empty instead of a cut text.
    std::string value(60000, '<');
    big.AddLastChangeInstance(instance(0, {{"AVTransportURIMetaData", value.c_str()}}));
    std::string text = escaped(big, 2000000, &rc);
    EXPECT_EQ(UPNP_ERR_TRUNCATED, rc);
    EXPECT_EQ("", text);
}

TEST(UpnpAvLastChangeTest, WriteDeescapeReadWriteGivesTheSameBytes)
{
    UpnpAvLastChange doc(20, UpnpAvLastChange::KIND_AVT);
    // The values cover what escaping could damage: markup, a literal "&quot;" that must not turn
    // into a quote, apostrophes and a two-byte UTF-8 character. The instance without variables
    // added further down must survive as well.
    doc.AddLastChangeInstance(
        instance(0, {{"TransportState", "PLAYING"},
                     {"Volume", "3", "LF"},
                     {"CurrentTrackMetaData", "<DIDL-Lite>&quot; 'x' \xc3\xa9</DIDL-Lite>"}}));
    doc.AddLastChangeInstance(instance(4, {{"Mute", "0"}}));
    doc.AddLastChangeInstance(instance(2, {}));
    std::string first = escaped(doc);

    UpnpAvLastChange read(20, UpnpAvLastChange::KIND_AVT);
    // plain() stands in for the receiver, which removes one level of escaping before it parses the
    // document.
    ASSERT_EQ(0, read.Set(plain(doc).c_str()));
    EXPECT_STREQ("<DIDL-Lite>&quot; 'x' \xc3\xa9</DIDL-Lite>", read.GetLastChangeInstance(0)->GetValue(2));
    // The bytes agree although Volume was stored with channel LF: the writer puts Master there
    // whatever is stored, so the channel that is read back makes no difference.
    EXPECT_EQ(first, escaped(read));
}
