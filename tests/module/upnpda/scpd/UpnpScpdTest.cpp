// The SCPD model and reader over the real expat: limits, directions, eventing, ranges,
// prefixes, the remembered failure and the state changes of Parse, Clear and Cache.
#include <gtest/gtest.h>

#include <string>

#include "UpnpScpd.h"
#include "UpnpStatus.h"

namespace
{

// Builds SCPD documents from nested string pieces, parses them with a UpnpScpd that has no URL,
// and reads the model back through its counts and indexed getters. Argument goes into Action, and
// Action and Variable go into Scpd, which adds the envelope. A parse is accepted while the object
// is empty or after a failed parse; once one has succeeded, Clear must come first. The last test
// skips the parser and fills the tables by hand, to pin down who owns an added object and that a
// copied action stands alone.
std::string Scpd(const std::string& actions, const std::string& variables)
{
    return "<?xml version=\"1.0\"?>\n<scpd xmlns=\"urn:schemas-upnp-org:service-1-0\">"
           "<specVersion><major>1</major><minor>0</minor></specVersion>"
           "<actionList>" +
           actions + "</actionList><serviceStateTable>" + variables + "</serviceStateTable></scpd>";
}

// The related variable is derived from the name, so "ObjectID" refers to "V_ObjectID". The extra
// text goes in as the last child, which is where kBrowse puts its retval.
std::string Argument(const std::string& name, const std::string& direction, const std::string& extra = "")
{
    return "<argument><name>" + name + "</name><direction>" + direction +
           "</direction><relatedStateVariable>V_" + name + "</relatedStateVariable>" + extra + "</argument>";
}

// With no arguments the whole argumentList element is left out, not written empty, so the reader
// also meets an action without one.
std::string Action(const std::string& name, const std::string& arguments = "")
{
    return "<action><name>" + name + "</name>" +
           (arguments.empty() ? "" : "<argumentList>" + arguments + "</argumentList>") + "</action>";
}

// attrs is joined straight to the tag name and must therefore begin with a space, as in "
// sendEvents=\"yes\"".
std::string Variable(const std::string& name, const std::string& inside = "", const std::string& attrs = "")
{
    return "<stateVariable" + attrs + "><name>" + name + "</name><dataType>string</dataType>" + inside +
           "</stateVariable>";
}

// Two in-arguments and one out-argument marked as the return value; the counts by direction below
// rely on this mix.
const std::string kBrowse = Action("Browse", Argument("ObjectID", "in") + Argument("BrowseFlag", "in") +
                                                 Argument("Result", "out", "<retval/>"));

} // namespace

TEST(UpnpScpd, ReadsActionsAndVariables)
{
    UpnpScpd scpd(nullptr);
    ASSERT_TRUE(scpd.IsMemoryAllocated());
    EXPECT_EQ(UpnpScpd::STATE_EMPTY, scpd.GetState());
    // The three variables cover sendEvents as "NO", absent and "yes". Absent counts as evented,
    // and the value is matched without regard to case.
    const std::string doc = Scpd(
        kBrowse + Action("GetSystemUpdateID"),
        Variable(
            "A_ARG_TYPE_BrowseFlag",
            "<defaultValue>BrowseMetadata</defaultValue><allowedValueList>"
            "<allowedValue>BrowseMetadata</allowedValue><allowedValue>BrowseDirectChildren</allowedValue>"
            "</allowedValueList>",
            " sendEvents=\"NO\"") +
            Variable("Volume",
                     "<allowedValueRange><minimum>-5</minimum><maximum>100</maximum></allowedValueRange>") +
            Variable("Other", "", " sendEvents=\"yes\""));
    ASSERT_EQ(0, scpd.Parse(doc.c_str()));
    EXPECT_EQ(UpnpScpd::STATE_PARSED, scpd.GetState());
    ASSERT_EQ(2u, scpd.GetActionCount());

    UpnpScpdAction* browse = scpd.GetAction(0);
    ASSERT_NE(nullptr, browse);
    EXPECT_STREQ("Browse", browse->GetName());
    ASSERT_EQ(3u, browse->GetArgumentCount());
    EXPECT_EQ(2u, browse->GetArgumentCount(UPNP_SCPD_DIRECTION_IN));
    EXPECT_EQ(1u, browse->GetArgumentCount(UPNP_SCPD_DIRECTION_OUT));
    EXPECT_STREQ("BrowseFlag", browse->GetArgument(1)->GetName());
    EXPECT_STREQ("V_BrowseFlag", browse->GetArgument(1)->GetRelatedStateVariable());
    EXPECT_FALSE(browse->GetArgument(1)->IsRetVal());
    EXPECT_TRUE(browse->GetArgument(2)->IsRetVal());
    // An index equal to the count gives null, so a caller can detect the end without asking for
    // the count.
    EXPECT_EQ(nullptr, browse->GetArgument(3));
    EXPECT_EQ(0u, scpd.GetAction(1)->GetArgumentCount()); // no argumentList
    EXPECT_EQ(nullptr, scpd.GetAction(2));

    ASSERT_EQ(3u, scpd.GetStateVariableCount());
    UpnpScpdStateVariable* flag = scpd.GetStateVariable(0);
    EXPECT_STREQ("A_ARG_TYPE_BrowseFlag", flag->GetName());
    EXPECT_STREQ("string", flag->GetDataType());
    EXPECT_STREQ("BrowseMetadata", flag->GetDefaultValue());
    EXPECT_FALSE(flag->IsEvented()); // "NO"
    ASSERT_EQ(2u, flag->GetAllowedValueCount());
    EXPECT_STREQ("BrowseDirectChildren", flag->GetAllowedValue(1));
    EXPECT_EQ(nullptr, flag->GetAllowedValue(2));
    // A variable with a value list but no range reports the range as null, not as an empty object.
    EXPECT_EQ(nullptr, flag->GetAllowedValueRange());

    UpnpScpdStateVariable* volume = scpd.GetStateVariable(1);
    EXPECT_TRUE(volume->IsEvented()); // no attribute
    const UpnpScpdAllowedValueRange* range = volume->GetAllowedValueRange();
    ASSERT_NE(nullptr, range);
    EXPECT_TRUE(range->IsMinimumAvailable());
    EXPECT_TRUE(range->IsMaximumAvailable());
    // The document has no step, and GetStep then returns 0. IsStepAvailable is what tells this
    // from a step really given as 0.
    EXPECT_FALSE(range->IsStepAvailable());
    EXPECT_EQ(0, range->GetStep());
    EXPECT_EQ(-5, range->GetMinimum());
    // A negative minimum does not fit an unsigned type and comes back as 0 instead of wrapping to
    // a huge number; the signed getters keep -5.
    EXPECT_EQ(0u, range->GetMinimumAsUI4());
    EXPECT_EQ(-5, range->GetMinimumAsI2());
    EXPECT_EQ(100u, range->GetMaximumAsUI2());
    EXPECT_TRUE(scpd.GetStateVariable(2)->IsEvented());

    // Whole, case-sensitive names only.
    EXPECT_EQ(browse, scpd.FindAction("Browse"));
    EXPECT_EQ(nullptr, scpd.FindAction("Brow"));
    EXPECT_EQ(nullptr, scpd.FindAction("browse"));
    EXPECT_EQ(nullptr, scpd.FindAction("BrowseX"));
    EXPECT_EQ(nullptr, scpd.FindAction(nullptr));
}

TEST(UpnpScpd, Limits)
{
    // The first four numbers are what goes into the document, the last four what the model should
    // hold afterwards.
    struct Case {
        int actions, arguments, values, variables;
        unsigned int keptActions, keptArguments, keptValues, keptVariables;
    };
    // The first row sits exactly on all four limits and loses nothing. Each later row exceeds one
    // of them: 33 arguments A0 to A32 leave 32, so the last one kept is A31.
    const Case cases[] = {
        {40, 32, 64, 64, 40, 32, 64, 64}, {41, 1, 1, 1, 40, 1, 1, 1}, {1, 33, 1, 1, 1, 32, 1, 1},
        {1, 1, 70, 1, 1, 1, 64, 1},       {1, 1, 1, 65, 1, 1, 1, 64},
    };
    for (const Case& c : cases) {
        std::string arguments, actions, values, variables;
        for (int i = 0; i < c.arguments; ++i) {
            arguments += Argument("A" + std::to_string(i), "in");
        }
        // Each action gets the same arguments and, further down, each variable the same values, so
        // looking at element 0 is enough for the inner limits.
        for (int i = 0; i < c.actions; ++i) {
            actions += Action("Act" + std::to_string(i), arguments);
        }
        for (int i = 0; i < c.values; ++i) {
            values += "<allowedValue>v" + std::to_string(i) + "</allowedValue>";
        }
        for (int i = 0; i < c.variables; ++i) {
            variables +=
                Variable("Var" + std::to_string(i), "<allowedValueList>" + values + "</allowedValueList>");
        }
        UpnpScpd scpd(nullptr);
        ASSERT_EQ(0, scpd.Parse(Scpd(actions, variables).c_str()));
        // Going over a limit is not an error: the surplus is dropped and both Parse and Status
        // report success.
        EXPECT_EQ(0, scpd.Status());
        ASSERT_EQ(c.keptActions, scpd.GetActionCount());
        ASSERT_EQ(c.keptVariables, scpd.GetStateVariableCount());
        // The first ones in document order are kept.
        EXPECT_EQ("Act" + std::to_string(c.keptActions - 1), scpd.GetAction(c.keptActions - 1)->GetName());
        EXPECT_EQ(c.keptArguments, scpd.GetAction(0)->GetArgumentCount());
        // The std::string on the left makes this compare the text; two plain char pointers would
        // be compared by address.
        EXPECT_EQ("A" + std::to_string(c.keptArguments - 1),
                  scpd.GetAction(0)->GetArgument(c.keptArguments - 1)->GetName());
        EXPECT_EQ(c.keptValues, scpd.GetStateVariable(0)->GetAllowedValueCount());
        EXPECT_EQ("v" + std::to_string(c.keptValues - 1),
                  scpd.GetStateVariable(0)->GetAllowedValue(c.keptValues - 1));
    }
}

TEST(UpnpScpd, DirectionsAndTexts)
{
    struct Case {
        const char* text;
        UpnpScpdDirection direction;
    };
    // The whole text must match, in either case: "input" shows that a prefix is not enough and "
    // in" that blanks are not trimmed. Null is accepted and counts as unknown.
    const Case cases[] = {
        {"in", UPNP_SCPD_DIRECTION_IN},         {"IN", UPNP_SCPD_DIRECTION_IN},
        {"Out", UPNP_SCPD_DIRECTION_OUT},       {"input", UPNP_SCPD_DIRECTION_UNKNOWN},
        {" in", UPNP_SCPD_DIRECTION_UNKNOWN},   {"", UPNP_SCPD_DIRECTION_UNKNOWN},
        {nullptr, UPNP_SCPD_DIRECTION_UNKNOWN},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.direction, UpnpScpdActionArgument::String2Direction(c.text))
            << (c.text ? c.text : "null");
    }
    EXPECT_STREQ("unknown", UpnpScpdActionArgument::Direction2String(UPNP_SCPD_DIRECTION_UNKNOWN));
    // A value outside the enum gives null, unlike UNKNOWN, which has a text of its own.
    EXPECT_EQ(nullptr, UpnpScpdActionArgument::Direction2String(static_cast<UpnpScpdDirection>(7)));

    UpnpScpd scpd(nullptr);
    // The argument with direction "input" is kept and counted as unknown, so the counts of 2, 1
    // and 1 add up to all four.
    ASSERT_EQ(0, scpd.Parse(Scpd(Action("A", Argument("a", "IN") + Argument("b", "input") +
                                                 Argument("c", "out") + Argument("d", "in")),
                                 "")
                                .c_str()));
    const UpnpScpdAction* action = scpd.GetAction(0);
    EXPECT_EQ(2u, action->GetArgumentCount(UPNP_SCPD_DIRECTION_IN));
    EXPECT_EQ(1u, action->GetArgumentCount(UPNP_SCPD_DIRECTION_OUT));
    EXPECT_EQ(1u, action->GetArgumentCount(UPNP_SCPD_DIRECTION_UNKNOWN));
}

TEST(UpnpScpd, PrefixedElementsAndUndescribedOnes)
{
    // Elements and the sendEvents attribute are recognised by their local names. The name inside
    // x:extra must not replace "Play", because an element the reader does not know hides its
    // content. The x prefix is declared nowhere, and the parse still succeeds. The argument has no
    // related variable and the variable no data type, which is no error either.
    const std::string doc =
        "<s:scpd xmlns:s=\"urn:schemas-upnp-org:service-1-0\"><s:actionList>"
        "<s:action><s:name>Play</s:name><x:extra><s:name>No</s:name></x:extra>"
        "<s:argumentList><s:argument><s:name>InstanceID</s:name><s:direction>in</s:direction>"
        "</s:argument></s:argumentList></s:action></s:actionList>"
        "<s:serviceStateTable><s:stateVariable s:sendEvents=\"no\"><s:name>V</s:name>"
        "</s:stateVariable></s:serviceStateTable></s:scpd>";
    UpnpScpd scpd(nullptr);
    ASSERT_EQ(0, scpd.Parse(doc.c_str()));
    ASSERT_EQ(1u, scpd.GetActionCount());
    EXPECT_STREQ("Play", scpd.GetAction(0)->GetName());
    ASSERT_EQ(1u, scpd.GetAction(0)->GetArgumentCount());
    EXPECT_STREQ("InstanceID", scpd.GetAction(0)->GetArgument(0)->GetName());
    ASSERT_EQ(1u, scpd.GetStateVariableCount());
    EXPECT_FALSE(scpd.GetStateVariable(0)->IsEvented());
    // Texts are taken as written (entities decoded by the XML parser, no trimming).
    UpnpScpd spaced(nullptr);
    ASSERT_EQ(0, spaced.Parse(Scpd(Action(" A&amp;B "), "").c_str()));
    EXPECT_STREQ(" A&B ", spaced.GetAction(0)->GetName());
}

TEST(UpnpScpd, ParseStatesAndFailures)
{
    UpnpScpd scpd(nullptr);
    EXPECT_EQ(UPNP_ERR_INVALID, scpd.Parse(nullptr));
    // A broken document leaves nothing behind and can be parsed again.
    const std::string cut = Scpd(kBrowse, Variable("V")).substr(0, 300);
    int result = scpd.Parse(cut.c_str());
    EXPECT_GE(result, VASK_ERR_XML_FIRST);
    EXPECT_LE(result, VASK_ERR_XML_LAST);
    EXPECT_EQ(result, scpd.Status());
    EXPECT_EQ(UpnpScpd::STATE_PARSE_FAILED, scpd.GetState());
    EXPECT_EQ(0u, scpd.GetActionCount());
    EXPECT_EQ(nullptr, scpd.FindAction("Browse"));
    // Nested past the reader's depth bound: an XML error like any other, nothing kept.
    std::string deep;
    for (int i = 0; i < 100; ++i) {
        deep += "<x>";
    }
    // kBrowse stands complete before the nesting, so the zero counts show that finished actions
    // are dropped too. The call also shows that a failed parse needs no Clear before the next one.
    EXPECT_EQ(VASK_ERR_XML_TOO_DEEP, scpd.Parse(Scpd(kBrowse + deep, Variable("V")).c_str()));
    EXPECT_EQ(0u, scpd.GetActionCount());
    EXPECT_EQ(0u, scpd.GetStateVariableCount());
    ASSERT_EQ(0, scpd.Parse(Scpd(kBrowse, "").c_str()));
    EXPECT_EQ(UpnpScpd::STATE_PARSED, scpd.GetState());
    EXPECT_EQ(1u, scpd.GetActionCount());
    // Parsed: a second Parse is refused until Clear.
    EXPECT_EQ(UPNP_ERR_INVALID, scpd.Parse(Scpd("", "").c_str()));
    scpd.Clear();
    EXPECT_EQ(UpnpScpd::STATE_EMPTY, scpd.GetState());
    EXPECT_EQ(0u, scpd.GetActionCount());
    // Without force an empty object has nothing to do and reports success; with force it must
    // fetch, and that fails for lack of a URL.
    EXPECT_EQ(0, scpd.Cache(false));               // nothing to fetch
    EXPECT_EQ(UPNP_ERR_INVALID, scpd.Cache(true)); // no URL

    // Made with a URL: Parse is refused.
    UpnpScpd remote("http://198.18.0.1:1/scpd.xml");
    EXPECT_EQ(UpnpScpd::STATE_NOT_FETCHED, remote.GetState());
    EXPECT_EQ(UPNP_ERR_INVALID, remote.Parse(Scpd(kBrowse, "").c_str()));
}

// An add that returns 0 hands the object over to the table; one that fails leaves it with the
// caller. So heap objects are passed while there is room, and a stack object once the table is
// full.
TEST(UpnpScpd, TablesTakeOwnershipUpToCapacity)
{
    UpnpScpd scpd(nullptr);
    EXPECT_EQ(UPNP_ERR_INVALID, scpd.AddAction(nullptr));
    for (int i = 0; i < UpnpScpd::ACTION_CAPACITY; ++i) {
        ASSERT_EQ(0, scpd.AddAction(new UpnpScpdAction()));
    }
    // On the stack on purpose: if the refused add took or deleted it, it would be destroyed a
    // second time at the end of the test.
    UpnpScpdAction extra;
    EXPECT_EQ(UPNP_ERR_INVALID, scpd.AddAction(&extra)); // the caller keeps it

    UpnpScpdAction action;
    for (int i = 0; i < UpnpScpdAction::ARGUMENT_CAPACITY; ++i) {
        UpnpScpdActionArgument* argument = new UpnpScpdActionArgument();
        ASSERT_EQ(0, argument->SetName(("a" + std::to_string(i)).c_str()));
        // Even numbers are in and odd ones out, so 32 arguments split into 16 and 16, and a5 is an
        // out-argument.
        ASSERT_EQ(0, argument->SetDirection(i % 2 ? "out" : "in"));
        ASSERT_EQ(0, action.AddArgument(argument));
    }
    UpnpScpdActionArgument spare;
    EXPECT_EQ(UPNP_ERR_INVALID, action.AddArgument(&spare));
    EXPECT_EQ(UPNP_ERR_INVALID, action.SetName(nullptr));
    ASSERT_EQ(0, action.SetName("Act"));

    // The deep copy shares nothing with its source.
    UpnpScpdAction copy(action);
    // A constructor has no return code, so this is how a failed allocation during the copy would
    // show.
    ASSERT_TRUE(copy.IsMemoryAllocated());
    EXPECT_STREQ("Act", copy.GetName());
    // On char pointers EXPECT_NE compares addresses: the text is equal, but each action has its
    // own buffer.
    EXPECT_NE(action.GetName(), copy.GetName());
    ASSERT_EQ(32u, copy.GetArgumentCount());
    EXPECT_NE(action.GetArgument(5), copy.GetArgument(5));
    EXPECT_STREQ("a5", copy.GetArgument(5)->GetName());
    EXPECT_EQ(UPNP_SCPD_DIRECTION_OUT, copy.GetArgument(5)->GetDirection());
    EXPECT_EQ(16u, copy.GetArgumentCount(UPNP_SCPD_DIRECTION_IN));

    UpnpScpdStateVariable variable;
    EXPECT_EQ(UPNP_ERR_INVALID, variable.AddAllowedValue(nullptr));
    EXPECT_EQ(UPNP_ERR_INVALID, variable.SetAllowedValueRange(nullptr));
    ASSERT_EQ(0, variable.SetAllowedValueRange(new UpnpScpdAllowedValueRange()));
    // A range already set is no reason to refuse, unlike a full table; the new one takes its
    // place.
    ASSERT_EQ(0, variable.SetAllowedValueRange(new UpnpScpdAllowedValueRange())); // replaces
}
