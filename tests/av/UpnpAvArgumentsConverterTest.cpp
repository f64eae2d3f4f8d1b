// AV argument conversion over a real action made from a small SCPD: enumerations both ways
// with their exact texts and defaults, documents set and read back with their limits,
// tag/value lists, and the module error number staying per thread.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "DidlFixture.h"
#include "UpnpAvArgumentsConverter.h"
#include "UpnpAvStatus.h"
#include "UpnpCdsTagValueList.h"
#include "UpnpCpX_StartWFDResult.h"
#include "UpnpXSrsResult.h"

namespace
{
// Drives the argument converter over an action that is built in memory from these argument names,
// so no device or network is needed. A Fixture joins an Action to a converter; tests store a value
// through one side and read it back through the other, either as plain text or as a typed
// enumeration or document. Documents that the converter hands out are new objects which the test
// must delete. The last test runs the same conversions in several threads at once.
const char* const kNames[] = {"Result", "Direction", "Status", "Medium",   "State",
                              "Seek",   "Flag",      "Tags",   "Elements", "Srs"};

class Impl : public upnpActionImpl
{
  public:
    explicit Impl(const UpnpScpdAction* scpd) : upnpActionImpl(scpd) {}
    int Send() override { return 0; }
};

// Supplies the implementation object that UpnpAction asks for. impl can be built from
// getScpdAction() because the base class is constructed before the members. getImpl returns the
// address of that member, so the caller must not delete it.
class Action : public UpnpAction
{
  public:
    explicit Action(const UpnpScpdAction* scpd) : UpnpAction(scpd), impl(getScpdAction()) {}
    upnpActionImpl* getImpl(int*) override { return &impl; }
    Impl impl;
};

const UpnpScpdAction& scpd()
{
    static UpnpScpdAction action;
    static bool made = false;
    if (!made) {
        for (const char* name : kNames) {
            UpnpScpdActionArgument* argument = new UpnpScpdActionArgument();
            argument->SetName(name);
            argument->SetDirection("in");
            action.AddArgument(argument);
        }
        made = true;
    }
    return action;
}

struct Fixture {
    Fixture() : action(&scpd()), converter(&action) {}
    // Gives the stored text, or "(unset)" for a null value, so that a test can tell an argument
    // never set from one holding an empty text.
    std::string text(const char* name)
    {
        const char* value = nullptr;
        action.GetConstValue(name, &value);
        return value ? value : "(unset)";
    }
    // Must stay declared before converter: members are built in this order, and converter receives
    // the address of action.
    Action action;
    UpnpAvArgumentsConverter converter;
};

// Serializes without escaping in two steps: ask for the length, then write into a buffer with one
// more byte for the terminator. The write must succeed with exactly that size.
std::string plain(UpnpAvResult& doc)
{
    int err = -1;
    int n = doc.GetSerializedLength(0, &err);
    std::vector<char> buf(n + 1);
    EXPECT_EQ(0, doc.Serialize(buf.data(), n + 1, 0));
    return buf.data();
}

// Makes a one-object document whose length is steered by its title. The letter 'a' needs no
// escaping, so one more letter makes the serialized text one character longer. The local title may
// go away on return because makeProperty duplicates it. The caller owns the document.
UpnpCdsResult* titled(size_t titleLength)
{
    UpnpCdsResult* doc = new UpnpCdsResult(1);
    std::string title(titleLength, 'a');
    doc->AddObject(didltest::makeObject({{"id", "1"}, {"parentID", "0"}, {"restricted", "1"}},
                                        {{"dc:title", title.c_str(), {}}}));
    return doc;
}
} // namespace

TEST(UpnpAvArgumentsConverterTest, EnumerationsReadWithTheirTextsAndDefaults)
{
    struct Case {
        const char* arg;
        const char* text; // null: left unset
        int rc;
        int value;
    };
    // Each row gives the stored text, the expected return code and the expected value, which is
    // checked on failure too. An unknown text and an unset argument can give different values: for
    // State, "playing" yields 0 but an unset argument yields 6, while for Status both yield 4.
    const Case cases[] = {
        {"Direction", "Output", 0, 0},
        {"Direction", "Input", 0, 1},
        {"Direction", "Sideways", 7000, 1}, // the conversion's unknown value
        {"Direction", nullptr, 7000, 0},    // the missing-text default
        {"Status", "OK", 0, 0},
        {"Status", "ContentFormatMismatch", 0, 1},
        {"Status", "InsufficientBandwidth", 0, 2},
        {"Status", "UnreliableChannel", 0, 3},
        {"Status", "Unknown", 0, 4},
        {"Status", "ok", 7000, 4},
        {"Status", nullptr, 7000, 4},
        {"Medium", "WRITABLE", 0, 0},
        {"Medium", "PROTECTED", 0, 1},
        {"Medium", "NOT_WRITABLE", 0, 2},
        {"Medium", "UNKNOWN", 0, 3},
        {"Medium", "NOT_IMPLEMENTED", 0, 4},
        {"Medium", "BROKEN", 0, 3}, // any unknown text reads as UNKNOWN without error
        {"Medium", "", 0, 3},
        {"Medium", nullptr, 7000, 3},
        {"State", "STOPPED", 0, 0},
        {"State", "PLAYING", 0, 1},
        {"State", "TRANSITIONING", 0, 2},
        {"State", "PAUSED_PLAYBACK", 0, 3},
        {"State", "PAUSED_RECORDING", 0, 4},
        {"State", "RECORDING", 0, 5},
        {"State", "NO_MEDIA_PRESENT", 0, 6},
        {"State", "playing", 7000, 0},
        {"State", nullptr, 7000, 6},
    };
    for (const Case& c : cases) {
        // A new fixture for each row keeps the text of an earlier row out of the rows that need an
        // unset argument.
        Fixture f;
        if (c.text != nullptr) {
            ASSERT_EQ(0, f.converter.SetValue(c.arg, c.text));
        }
        int rc = -1;
        int value = -1;
        std::string arg = c.arg;
        // The type of v picks the GetValueAv overload, hence one branch for each enumeration. v
        // starts without a value, so the converter has to write it on the failing rows as well.
        if (arg == "Direction") {
            UpnpCmsDirection v;
            rc = f.converter.GetValueAv(c.arg, &v);
            value = v;
        } else if (arg == "Status") {
            UpnpCmsConnectionStatus v;
            rc = f.converter.GetValueAv(c.arg, &v);
            value = v;
        } else if (arg == "Medium") {
            UpnpAvtRecordMediumWriteStatus v;
            rc = f.converter.GetValueAv(c.arg, &v);
            value = v;
        } else {
            UpnpAvtTransportState v;
            rc = f.converter.GetValueAv(c.arg, &v);
            value = v;
        }
        const char* what = c.text ? c.text : "unset";
        EXPECT_EQ(c.rc, rc) << c.arg << " " << what;
        EXPECT_EQ(c.value, value) << c.arg << " " << what;
    }
    Fixture f;
    UpnpCmsDirection d;
    // A name that the action does not have gives its own code, different from that of an argument
    // which exists but holds no usable text.
    EXPECT_EQ(UPNP_ERR_NO_ARGUMENT, f.converter.GetValueAv("NoSuchArgument", &d));
}

TEST(UpnpAvArgumentsConverterTest, EnumerationsWriteTheirTexts)
{
    // In these three arrays the position is the numeric value of the enumerator: seeks[2],
    // "REL_TIME", is the text expected for value 2.
    const char* const flags[] = {"BrowseMetadata", "BrowseDirectChildren"};
    const char* const directions[] = {"Output", "Input"};
    const char* const seeks[] = {"TRACK_NR",     "ABS_TIME",   "REL_TIME", "ABS_COUNT",      "REL_COUNT",
                                 "CHANNEL_FREQ", "TAPE_INDEX", "FRAME",    "X_DLNA_REL_BYTE"};
    Fixture f;
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(0, f.converter.SetValueAv("Flag", static_cast<UpnpCdsBrowseFlag>(i)));
        EXPECT_EQ(flags[i], f.text("Flag"));
        EXPECT_EQ(0, f.converter.SetValueAv("Direction", static_cast<UpnpCmsDirection>(i)));
        EXPECT_EQ(directions[i], f.text("Direction"));
    }
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(0, f.converter.SetValueAv("Seek", static_cast<UpnpAvtSeekMode>(i)));
        EXPECT_EQ(seeks[i], f.text("Seek"));
    }
    // No text: refused, and the argument keeps what it had.
    EXPECT_EQ(UPNP_ERR_INVALID, f.converter.SetValueAv("Seek", UPNP_AVT_SEEK_UNKNOWN));
    // The loop above ended with value 8, so its text is what the refused call must leave in place.
    EXPECT_EQ("X_DLNA_REL_BYTE", f.text("Seek"));
    Fixture fresh;
    EXPECT_EQ(UPNP_ERR_INVALID, fresh.converter.SetValueAv("Seek", UPNP_AVT_SEEK_UNKNOWN));
    // A refused write must not leave an empty text behind in an argument that was never set.
    EXPECT_EQ("(unset)", fresh.text("Seek"));
    // 2 is the first value past the two browse flags, and -1 in the next line lies below the first
    // direction.
    EXPECT_EQ(UPNP_ERR_INVALID, fresh.converter.SetValueAv("Flag", static_cast<UpnpCdsBrowseFlag>(2)));
    EXPECT_EQ(UPNP_ERR_INVALID, fresh.converter.SetValueAv("Direction", static_cast<UpnpCmsDirection>(-1)));
}

TEST(UpnpAvArgumentsConverterTest, DocumentsSetAndReadBack)
{
    Fixture f;
    std::unique_ptr<UpnpCdsResult> page(didltest::browsePage(1, 2));
    ASSERT_EQ(0, f.converter.SetValueAv("Result", *page));
    // Not escaped as a whole: the SOAP layer escapes argument text once.
    EXPECT_EQ(plain(*page), f.text("Result"));
    UpnpCdsResult* read = nullptr;
    ASSERT_EQ(0, f.converter.GetValueAv("Result", &read));
    // The converter creates the document it returns through the pointer, and the test takes over
    // its ownership here.
    std::unique_ptr<UpnpCdsResult> owned(read);
    EXPECT_EQ(3, read->GetCount());
    EXPECT_EQ(plain(*page), plain(*read));

    UpnpXSrsResult srs("<xsrs><item id=\"1\"><dc:title>A &amp; B</dc:title></item></xsrs>");
    ASSERT_EQ(0, srs.Status());
    ASSERT_EQ(0, f.converter.SetValueAv("Srs", srs));
    UpnpXSrsResult* srsRead = nullptr;
    ASSERT_EQ(0, f.converter.GetValueAv("Srs", &srsRead));
    std::unique_ptr<UpnpXSrsResult> srsOwned(srsRead);
    EXPECT_EQ(plain(srs), plain(*srsRead));

    UpnpCpX_StartWFDResult wfd(1);
    UpnpCpX_StartWFDPropertyList* list = new UpnpCpX_StartWFDPropertyList(16);
    list->Push(new UpnpCpX_StartWFDProperty(didltest::dup("av:wfdMode"), nullptr, didltest::dup("1")));
    wfd.AddObject(new UpnpCpX_StartWFDObject(didltest::makeAttributes({{"id", "0"}}), list));
    ASSERT_EQ(0, f.converter.SetValueAv("Elements", wfd));
    EXPECT_EQ(plain(wfd), f.text("Elements"));

    struct Case {
        const char* text; // null: unset
        bool xmlError;
    };
    // An empty or unset argument is refused with UPNP_ERR_INVALID, while text that is not
    // well-formed XML gives a code from the XML error range. Either way the out pointer must end
    // as null.
    const Case bad[] = {{"", false}, {nullptr, false}, {"<DIDL-Lite><item>", true}, {"plain words", true}};
    for (const Case& c : bad) {
        Fixture g;
        if (c.text != nullptr) {
            g.converter.SetValue("Result", c.text);
        }
        UpnpCdsResult* out = reinterpret_cast<UpnpCdsResult*>(&g); // overwritten with null
        int rc = g.converter.GetValueAv("Result", &out);
        EXPECT_EQ(nullptr, out);
        if (c.xmlError) {
            EXPECT_GE(rc, VASK_ERR_XML_FIRST) << c.text;
            EXPECT_LE(rc, VASK_ERR_XML_LAST) << c.text;
        } else {
            EXPECT_EQ(UPNP_ERR_INVALID, rc);
        }
        UpnpXSrsResult* srsOut = nullptr;
        // The same text goes through the other document type. For malformed XML only a nonzero
        // code is asked of it, not a code from a certain range.
        int srsRc = g.converter.GetValueAv("Result", &srsOut);
        EXPECT_NE(0, srsRc);
        if (!c.xmlError) {
            EXPECT_EQ(UPNP_ERR_INVALID, srsRc);
        }
        EXPECT_EQ(nullptr, srsOut);
    }
}

TEST(UpnpAvArgumentsConverterTest, DocumentArgumentsHoldAtMost65535Characters)
{
    std::unique_ptr<UpnpCdsResult> probe(titled(0));
    // The length with an empty title is the fixed part, and the title fills the rest. If base were
    // 300, titles of 65235 and 65236 letters would give 65535 and 65536 characters. The two
    // ASSERTs confirm this sum before the limit itself is tested.
    int base = probe->GetSerializedLength(0, nullptr);
    std::unique_ptr<UpnpCdsResult> fits(titled(65535 - base));
    std::unique_ptr<UpnpCdsResult> over(titled(65536 - base));
    ASSERT_EQ(65535, fits->GetSerializedLength(0, nullptr));
    ASSERT_EQ(65536, over->GetSerializedLength(0, nullptr));
    Fixture f;
    ASSERT_EQ(0, f.converter.SetValueAv("Result", *fits));
    EXPECT_EQ(65535u, f.text("Result").size());
    EXPECT_EQ(UPNP_ERR_TRUNCATED, f.converter.SetValueAv("Result", *over));
    EXPECT_EQ(65535u, f.text("Result").size()); // the previous text stays

    // A document that failed to parse keeps its error status, and the converter refuses to store
    // it.
    UpnpCdsResult bad("not xml");
    EXPECT_EQ(UPNP_AV_ERR_STATUS, f.converter.SetValueAv("Result", bad));
}

TEST(UpnpAvArgumentsConverterTest, TagValueListsAsExactCsvText)
{
    UpnpCdsTagValueList tags(4);
    // In the expected text the comma inside the title becomes "\," so that it does not read as a
    // separator, and "&" becomes "&amp;". The entry with an empty name leaves nothing between two
    // commas. The single backslash in attribute x comes out doubled.
    tags.Add(didltest::dup("dc:title"), nullptr, didltest::dup("a,b & c"));
    tags.Add(didltest::dup(""), nullptr, nullptr);
    tags.Add(didltest::dup("upnp:genre"), didltest::makeAttributes({{"x", "\\"}}), didltest::dup("d"));
    Fixture f;
    ASSERT_EQ(0, f.converter.SetValueAv("Tags", tags));
    EXPECT_EQ("<dc:title>a\\,b &amp; c</dc:title>,,<upnp:genre x=\"\\\\\">d</upnp:genre>", f.text("Tags"));
}

TEST(UpnpAvArgumentsConverterTest, ThreadsNeverSeeEachOthersUnknownText)
{
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &wrong] {
            Fixture f;
            for (int i = 0; i < 5000; ++i) {
                // Threads with even t start with the known text and those with odd t with the
                // unknown one, and each then alternates. A failure leaking from one thread into
                // another would show as a wrong rc for "PAUSED_PLAYBACK".
                bool valid = (i + t) % 2 == 0;
                f.converter.SetValue("State", valid ? "PAUSED_PLAYBACK" : "paused");
                UpnpAvtTransportState state;
                int rc = f.converter.GetValueAv("State", &state);
                if (rc != (valid ? 0 : UPNP_ERR_INVALID) || state != (valid ? UPNP_AVT_PAUSED_PLAYBACK : 0)) {
                    // Mismatches are counted in an atomic and checked once after the joins, rather
                    // than reported up to 5000 times from each thread.
                    ++wrong;
                }
            }
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    EXPECT_EQ(0, wrong.load());
}
