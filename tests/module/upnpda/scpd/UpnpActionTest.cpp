// The action facade and its argument table over a Browse-like SCPD action: names, values,
// matching, completeness, the in-value listing and the single XML escaping on the way to
// the SOAP writer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "UpnpAction.h"
#include "UpnpStatus.h"
#include "upnpActionImpl.h"
#include "upnpSoapRequest.h"

namespace
{

// Returns a heap object that nothing in these tests deletes; callers hand it straight to
// AddArgument.
UpnpScpdActionArgument* Arg(const char* name, const char* direction)
{
    UpnpScpdActionArgument* argument = new UpnpScpdActionArgument();
    argument->SetName(name);
    argument->SetDirection(direction);
    return argument;
}

// Browse with two in-arguments and three out-arguments, in SCPD order.
struct BrowseScpd {
    // The order of the two loops fixes the indices that later tests rely on: ObjectID is 0,
    // BrowseFlag 1, Result 2, NumberReturned 3 and TotalMatches 4. Adding or moving a name shifts
    // the findArgument results and the listing order.
    BrowseScpd()
    {
        action.SetName("Browse");
        for (const char* name : {"ObjectID", "BrowseFlag"}) {
            action.AddArgument(Arg(name, "in"));
        }
        for (const char* name : {"Result", "NumberReturned", "TotalMatches"}) {
            action.AddArgument(Arg(name, "out"));
        }
    }
    UpnpScpdAction action;
};

// Makes the abstract table constructible, and the using declaration opens keepResponseHeader to
// the tests so that headers can be fed in without a real response.
class Impl : public upnpActionImpl
{
  public:
    explicit Impl(const UpnpScpdAction* scpd) : upnpActionImpl(scpd) {}
    int sent = 0;
    // Counts calls and returns the count, so a first call through the facade must give 1, a value
    // that a facade answering plain success could not produce.
    int Send() override { return ++sent; }
    using upnpActionImpl::keepResponseHeader;
};

class Action : public UpnpAction
{
  public:
    // The base is constructed before the member, so getScpdAction() already has the facade's copy
    // when impl is built on it. On destruction impl goes first, while that copy still exists.
    explicit Action(const UpnpScpdAction* scpd) : UpnpAction(scpd), impl(getScpdAction()) {}
    bool missing = false;
    upnpActionImpl* getImpl(int* error) override
    {
        // Simulates an action without an implementation. Since error is left alone, the code that
        // the facade put there before the call is what its callers get back, which the end of
        // ValuesByName expects to be UPNP_ERR_INVALID.
        if (missing) {
            return nullptr; // leaves the preset error
        }
        (void)error;
        return &impl;
    }
    Impl impl;
};

class Keep : public VaskNameFilter
{
  public:
    // The prefix test is case-sensitive and needs a non-null name: "X-AV-Server-Info" passes,
    // "x-av-server-info" would not.
    bool Match(const char* name) override { return strncmp(name, "X-", 2) == 0; }
};

} // namespace

TEST(UpnpAction, ValuesByName)
{
    BrowseScpd scpd;
    Action action(&scpd.action);
    ASSERT_TRUE(action.IsMemoryAllocated());
    EXPECT_NE(&scpd.action, action.getScpdAction()); // its own copy
    // Set and get results are separate because storing null succeeds while reading the unset value
    // back with GetValue fails. A null got means that no string is expected.
    struct Case {
        const char* name;
        const char* set;
        int setResult;
        int getResult;
        const char* got;
    };
    // The rows share one action, so values stay set for the checks after the loop. The last three
    // show that a name must match whole and in case: neither "objectid" nor the prefix "Object"
    // finds ObjectID, and null counts as an unknown name.
    const Case cases[] = {
        {"ObjectID", "0", 0, 0, "0"},
        {"BrowseFlag", "BrowseMetadata", 0, 0, "BrowseMetadata"},
        {"Result", "<DIDL-Lite/>", 0, 0, "<DIDL-Lite/>"},
        {"NumberReturned", nullptr, 0, UPNP_ERR_INVALID, nullptr}, // unset
        {"objectid", "1", UPNP_ERR_NO_ARGUMENT, UPNP_ERR_NO_ARGUMENT, nullptr},
        {"Object", "1", UPNP_ERR_NO_ARGUMENT, UPNP_ERR_NO_ARGUMENT, nullptr},
        {nullptr, "1", UPNP_ERR_NO_ARGUMENT, UPNP_ERR_NO_ARGUMENT, nullptr},
    };
    for (const Case& c : cases) {
        const std::string what = c.name ? c.name : "null";
        EXPECT_EQ(c.setResult, action.SetValue(c.name, c.set)) << what;
        // A non-null marker, so that null afterwards proves GetValue wrote it. This is checked for
        // unset arguments; for unknown names the pointer's content is left open.
        char* got = reinterpret_cast<char*>(1);
        EXPECT_EQ(c.getResult, action.GetValue(c.name, &got)) << what;
        if (c.got) {
            EXPECT_STREQ(c.got, got) << what;
            // GetValue hands out an array that the caller must free, unlike GetConstValue, whose
            // pointer is not freed anywhere here.
            delete[] got;
        } else if (c.getResult == UPNP_ERR_INVALID) {
            EXPECT_EQ(nullptr, got) << what;
        }
    }
    const char* constValue = nullptr;
    // The same unset argument that makes GetValue fail is a success here with a null value, so
    // callers of GetConstValue must test the pointer as well as the result.
    EXPECT_EQ(0, action.GetConstValue("NumberReturned", &constValue));
    EXPECT_EQ(nullptr, constValue);
    EXPECT_EQ(0, action.SetValue("Result", nullptr)); // clears
    EXPECT_EQ(0, action.GetConstValue("Result", &constValue));
    EXPECT_EQ(nullptr, constValue);
    EXPECT_EQ(1, action.Send());

    // From here getImpl yields null. Calls with a result code report the preset error, while
    // GetResponseHeader has no code to return and answers null.
    action.missing = true;
    EXPECT_EQ(UPNP_ERR_INVALID, action.Send());
    EXPECT_EQ(UPNP_ERR_INVALID, action.SetValue("ObjectID", "1"));
    EXPECT_EQ(nullptr, action.GetResponseHeader("X-A"));
}

TEST(UpnpAction, MatchingCompletenessAndListing)
{
    BrowseScpd scpd;
    Impl impl(&scpd.action);
    EXPECT_EQ(0, impl.findArgument("ObjectID"));
    EXPECT_EQ(4, impl.findArgument("TotalMatches"));
    EXPECT_EQ(-1, impl.findArgument("Total"));
    char objectId[] = "ObjectID", browseFlag[] = "BrowseFlag", result[] = "Result",
         number[] = "NumberReturned";
    char zero[] = "0", meta[] = "BrowseMetadata";
    // Deliberately the reverse of SCPD order, so the listing further down can show that order
    // comes from the SCPD and not from the caller's array.
    const UpnpArgument in[] = {{browseFlag, meta}, {objectId, zero}};
    const UpnpArgument twice[] = {{objectId, zero}, {objectId, zero}};
    const UpnpArgument mixed[] = {{objectId, zero}, {result, zero}};
    const UpnpArgument out2[] = {{result, zero}, {number, zero}};
    struct Case {
        UpnpScpdDirection direction;
        unsigned int count;
        const UpnpArgument* arguments;
        bool match;
    };
    // Matching compares the count with the SCPD's arguments of that direction, then looks up the
    // given names. In "twice" the count is 2 and ObjectID is an in-argument both times, so it
    // passes although BrowseFlag is absent. No argument has the unknown direction, so zero given
    // equals zero expected.
    const Case cases[] = {
        {UPNP_SCPD_DIRECTION_IN, 2, in, true},     // any order
        {UPNP_SCPD_DIRECTION_IN, 2, twice, true},  // duplicates are not examined
        {UPNP_SCPD_DIRECTION_IN, 1, in, false},    // count
        {UPNP_SCPD_DIRECTION_IN, 2, mixed, false}, // Result is out
        {UPNP_SCPD_DIRECTION_OUT, 2, out2, false}, // three out
        {UPNP_SCPD_DIRECTION_UNKNOWN, 0, nullptr, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.match, impl.MatchScpd(c.direction, c.count, c.arguments)) << c.count;
    }
    EXPECT_EQ(UPNP_ERR_INVALID, impl.SetValues(UPNP_SCPD_DIRECTION_OUT, 2, out2));
    const char* value = reinterpret_cast<const char*>(1);
    EXPECT_EQ(0, impl.GetConstValue("Result", &value));
    EXPECT_EQ(nullptr, value) << "a refused SetValues changes nothing";

    // Both outputs start with wrong values, so the checks prove that an empty listing writes 0 and
    // null and still reports success.
    unsigned int count = 9;
    UpnpArgument* list = reinterpret_cast<UpnpArgument*>(1);
    EXPECT_EQ(0, impl.GetValues(UPNP_SCPD_DIRECTION_IN, &count, &list));
    EXPECT_EQ(0u, count);
    EXPECT_EQ(nullptr, list);
    EXPECT_FALSE(impl.IsAllValuesSet(UPNP_SCPD_DIRECTION_IN));

    ASSERT_EQ(0, impl.SetValues(UPNP_SCPD_DIRECTION_IN, 2, in));
    EXPECT_TRUE(impl.IsAllValuesSet(UPNP_SCPD_DIRECTION_IN));
    EXPECT_FALSE(impl.IsAllValuesSet(UPNP_SCPD_DIRECTION_OUT));
    ASSERT_EQ(0, impl.GetValues(UPNP_SCPD_DIRECTION_IN, &count, &list));
    ASSERT_EQ(2u, count);
    EXPECT_STREQ("ObjectID", list[0].name); // SCPD order
    EXPECT_STREQ("0", list[0].value);
    EXPECT_STREQ("BrowseFlag", list[1].name);
    // Compares addresses, not text: the listed name is the SCPD's own string, so it may be used
    // only while the SCPD lives.
    EXPECT_EQ(scpd.action.GetArgument(0)->GetName(), list[0].name) << "names point at the SCPD";
    // Frees the array alone; the names inside belong to the SCPD.
    delete[] list;
    EXPECT_EQ(0, impl.GetValues(UPNP_SCPD_DIRECTION_OUT, &count, &list));
    EXPECT_EQ(0u, count);

    // The listing stops at the first unset argument of any direction.
    ASSERT_EQ(0, impl.SetValue("ObjectID", nullptr));
    // BrowseFlag still holds its value, but ObjectID at index 0 is unset, so the walk ends before
    // reaching it.
    EXPECT_EQ(0, impl.GetValues(UPNP_SCPD_DIRECTION_IN, &count, &list));
    EXPECT_EQ(0u, count);
}

TEST(UpnpAction, EscapingOnceOnTheWayToTheWire)
{
    BrowseScpd scpd;
    Impl impl(&scpd.action);
    ASSERT_EQ(0, impl.SetValue("ObjectID", "64$1"));
    ASSERT_EQ(0, impl.SetValue("BrowseFlag", "a<b & \"c\" 'd'>"));
    ASSERT_EQ(0, impl.SetValue("Result", "<x/>"));
    const char* plain = nullptr;
    // Taken before escaping, so the later comparison of addresses can tell an untouched value from
    // a replaced equal copy.
    ASSERT_EQ(0, impl.GetConstValue("ObjectID", &plain));
    EXPECT_EQ(0, impl.EscapeValues(UPNP_SCPD_DIRECTION_IN));
    const char* after = nullptr;
    ASSERT_EQ(0, impl.GetConstValue("ObjectID", &after));
    EXPECT_EQ(plain, after) << "a value without special characters stays the same object";
    ASSERT_EQ(0, impl.GetConstValue("BrowseFlag", &after));
    EXPECT_STREQ("a&lt;b &amp; &quot;c&quot; &apos;d&apos;&gt;", after);
    ASSERT_EQ(0, impl.GetConstValue("Result", &after));
    EXPECT_STREQ("<x/>", after) << "out-values are not touched";

    unsigned int count = 0;
    UpnpArgument* list = nullptr;
    // Escaping has replaced the stored values, so the listing now carries escaped text.
    // EscapeValues must therefore run before this call.
    ASSERT_EQ(0, impl.GetValues(UPNP_SCPD_DIRECTION_IN, &count, &list));
    upnpSoapRequest request;
    request.SetServiceType("urn:schemas-upnp-org:service:ContentDirectory:1");
    request.SetActionName("Browse");
    for (unsigned int i = 0; i < count; ++i) {
        request.AddArgument(list[i].name, list[i].value);
    }
    char* text = nullptr;
    unsigned long length = 0;
    ASSERT_EQ(0, request.Serialize(204800, &text, &length));
    const std::string wire = text;
    delete[] text;
    delete[] list;
    // A second escaping by the request would have turned "&lt;" into "&amp;lt;", and this search
    // would fail.
    EXPECT_NE(std::string::npos,
              wire.find("<BrowseFlag>a&lt;b &amp; &quot;c&quot; &apos;d&apos;&gt;</BrowseFlag>"))
        << wire;

    // The visit ends at the first unset value of the direction.
    Impl partial(&scpd.action);
    // ObjectID at index 0 stays unset, so EscapeValues stops there, reports success and leaves the
    // "<" behind it raw. Completeness has to be established separately, for instance with
    // IsAllValuesSet.
    ASSERT_EQ(0, partial.SetValue("BrowseFlag", "<"));
    EXPECT_EQ(0, partial.EscapeValues(UPNP_SCPD_DIRECTION_IN));
    ASSERT_EQ(0, partial.GetConstValue("BrowseFlag", &after));
    EXPECT_STREQ("<", after);
}

TEST(UpnpAction, ResponseHeadersThroughTheFilter)
{
    BrowseScpd scpd;
    Impl impl(&scpd.action);
    EXPECT_EQ(UPNP_ERR_INVALID, impl.SetResponseHeaderFilter(nullptr));
    EXPECT_EQ(0, impl.keepResponseHeader("X-Before", "1")); // no filter: nothing kept
    EXPECT_EQ(nullptr, impl.GetResponseHeader("X-Before"));
    Keep keep;
    ASSERT_EQ(0, impl.SetResponseHeaderFilter(&keep));
    EXPECT_EQ(0, impl.keepResponseHeader("X-AV-Server-Info", "av=5.0"));
    // A header the filter rejects is dropped with result 0, so the return value does not tell
    // whether it was kept.
    EXPECT_EQ(0, impl.keepResponseHeader("Content-Type", "text/xml"));
    // Lookup ignores case even though the filter saw the name in its original case.
    EXPECT_STREQ("av=5.0", impl.GetResponseHeader("x-av-server-info"));
    EXPECT_EQ(nullptr, impl.GetResponseHeader("Content-Type"));
    EXPECT_EQ(nullptr, impl.GetResponseHeader(nullptr));
}

TEST(UpnpAction, IncompleteScpd)
{
    Impl none(nullptr);
    EXPECT_EQ(UPNP_ERR_NOT_INITIALISED, none.GetStatus());
    EXPECT_EQ(UPNP_ERR_NOT_INITIALISED, none.SetValue("ObjectID", "0"));
    EXPECT_FALSE(none.IsAllValuesSet(UPNP_SCPD_DIRECTION_IN));
    // Zero arguments do not match by default here: without an SCPD the answer is false, whereas a
    // usable SCPD with no arguments of the direction gives true.
    EXPECT_FALSE(none.MatchScpd(UPNP_SCPD_DIRECTION_IN, 0, nullptr));

    // An argument without name hides every later one.
    UpnpScpdAction odd;
    odd.AddArgument(Arg("A", "in"));
    // Sits at index 1 without a name, so the search ends there and B at index 2 is not found.
    odd.AddArgument(new UpnpScpdActionArgument());
    odd.AddArgument(Arg("B", "in"));
    Impl impl(&odd);
    EXPECT_EQ(0, impl.findArgument("A"));
    EXPECT_EQ(-1, impl.findArgument("B"));
}
