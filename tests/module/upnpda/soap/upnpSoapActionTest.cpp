// The SOAP writers: exact request, response and fault texts, the length rule and its
// maximum, and the argument records.
#include <gtest/gtest.h>

#include <string>

#include "UpnpStatus.h"
#include "upnpSoapErrorResponse.h"
#include "upnpSoapRequest.h"
#include "upnpSoapResponse.h"

namespace
{

// Pins the exact text that the request, response and fault writers produce. Each test fills an
// action through its setters, calls Serialize with a maximum, and compares text, reported length
// and status. Serialize hands back a new[] buffer that the caller frees with delete[], and the
// length counts the characters without a terminator. Service type and action name, or code and
// description for a fault, must be set first, or Serialize answers VASK_ERR_STATE.
const char kCds1[] = "urn:schemas-upnp-org:service:ContentDirectory:1";
const char kHead[] =
    "<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
    "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"><s:Body>";

// These are writable arrays because AddArgument takes non-const pointers. The record keeps the
// name pointer itself, so an argument's storage has to outlive the action using it.
char kObjectId[] = "ObjectID";
char kZero[] = "0";
char kBrowseFlag[] = "BrowseFlag";
char kMetadata[] = "BrowseMetadata";

template <class Action> void FillBrowse(Action& action)
{
    // A failing ASSERT only leaves this helper, not the calling test, which would go on with a
    // half-filled action.
    ASSERT_EQ(0, action.SetServiceType(kCds1));
    ASSERT_EQ(0, action.SetActionName("Browse"));
    ASSERT_EQ(0, action.AddArgument(kObjectId, kZero));
    ASSERT_EQ(0, action.AddArgument(kBrowseFlag, kMetadata));
}

// Takes the base type, so one helper serves requests and responses. A failed Serialize leaves text
// null and gives an empty string here, so callers must look at status to tell the two apart.
std::string Write(const upnpSoapAction& action, unsigned long max, int* status, unsigned long* length)
{
    char* text = nullptr;
    *status = action.Serialize(max, &text, length);
    std::string out = text ? text : "";
    delete[] text;
    return out;
}

} // namespace

TEST(upnpSoapAction, BrowseRequestIsExactlyThePieces)
{
    upnpSoapRequest request;
    FillBrowse(request);
    int status = -1;
    unsigned long length = 0;
    const std::string text = Write(request, 204800, &status, &length);
    EXPECT_EQ(0, status);
    EXPECT_EQ(std::string(kHead) + "<u:Browse xmlns:u=\"" + kCds1 +
                  "\"><ObjectID>0</ObjectID><BrowseFlag>BrowseMetadata</BrowseFlag></u:Browse>"
                  "</s:Body></s:Envelope>",
              text);
    // 195 fixed characters, 47 for the type and 2 * 6 for Browse make 254. ObjectID adds 2 * 8 + 1
    // + 5 = 22 and BrowseFlag adds 2 * 10 + 14 + 5 = 39, giving 315.
    EXPECT_EQ(315u, length);
    EXPECT_EQ(315u, text.size());

    // One byte short: the length is still reported, nothing is written.
    char* none = reinterpret_cast<char*>(1);
    length = 0;
    EXPECT_EQ(VASK_ERR_BUFFER_TOO_SMALL, request.Serialize(314, &none, &length));
    EXPECT_EQ(315u, length);
    EXPECT_EQ(nullptr, none);
    // The maximum is inclusive: a text of exactly 315 characters fits.
    EXPECT_EQ(0, request.Serialize(315, &none, &length));
    delete[] none;
}

TEST(upnpSoapAction, ResponseAndLengthFormulas)
{
    struct Case {
        const char* type;
        const char* action;
        int arguments; // of the Browse pair, 0 to 2
        bool response;
    };
    const Case cases[] = {
        {kCds1, "Browse", 2, false}, {kCds1, "Browse", 2, true}, {"t", "a", 0, false},
        {"t", "a", 0, true},         {kCds1, "X", 1, true},
    };
    char emptyName[] = "Empty";
    char empty[] = "";
    for (const Case& c : cases) {
        upnpSoapRequest request;
        upnpSoapResponse response;
        // The cast gives both branches the common base type, so the conditional yields a reference
        // to one of the two objects and not a copy.
        upnpSoapAction& action = c.response ? static_cast<upnpSoapAction&>(response) : request;
        ASSERT_EQ(0, action.SetServiceType(c.type));
        ASSERT_EQ(0, action.SetActionName(c.action));
        // The response constant is 16 larger because "Response" stands in both the opening and the
        // closing tag. For type "t" and action "a" without arguments, a response is 211 + 1 + 2 =
        // 214.
        unsigned long expected = (c.response ? 211 : 195) + strlen(c.type) + 2 * strlen(c.action);
        if (c.arguments >= 1) {
            ASSERT_EQ(0, action.AddArgument(kObjectId, kZero));
            // The 5 covers the brackets and slash of <name></name>; the name itself counts twice.
            expected += 2 * 8 + 1 + 5;
        }
        if (c.arguments >= 2) {
            // An empty value is legal and still writes both tags. The first case thus totals 195 +
            // 47 + 12 + 22 + 15 = 291.
            ASSERT_EQ(0, action.AddArgument(emptyName, empty));
            expected += 2 * 5 + 0 + 5;
        }
        int status = -1;
        unsigned long length = 0;
        // Using the expected length as the maximum also checks the exact fit for each case.
        const std::string text = Write(action, expected, &status, &length);
        EXPECT_EQ(0, status) << c.action;
        EXPECT_EQ(expected, length) << c.action;
        EXPECT_EQ(expected, text.size()) << text;
        const std::string element = std::string(c.action) + (c.response ? "Response" : "");
        EXPECT_NE(std::string::npos, text.find("<u:" + element + " xmlns:u=\"" + c.type + "\">")) << text;
        EXPECT_NE(std::string::npos, text.find("</u:" + element + "></s:Body></s:Envelope>")) << text;
        if (c.arguments >= 2) {
            EXPECT_NE(std::string::npos, text.find("<Empty></Empty>")) << text;
        }
    }
}

TEST(upnpSoapAction, WritersCopyTextsVerbatim)
{
    // Escaping is the callers' business: the writer copies what it holds.
    upnpSoapRequest request;
    char name[] = "Filter";
    char value[] = "&lt;a&gt; & <b>";
    ASSERT_EQ(0, request.SetServiceType(kCds1));
    ASSERT_EQ(0, request.SetActionName("Search"));
    ASSERT_EQ(0, request.AddArgument(name, value));
    int status = -1;
    unsigned long length = 0;
    EXPECT_NE(std::string::npos,
              Write(request, 10000, &status, &length).find("<Filter>&lt;a&gt; & <b></Filter>"));
    EXPECT_EQ(0, status);
}

TEST(upnpSoapAction, FaultText)
{
    upnpSoapErrorResponse fault;
    fault.SetErrorCode(701);
    ASSERT_EQ(0, fault.SetErrorDescription("No such object"));
    char* text = nullptr;
    unsigned long length = 0;
    // 402 fixed characters, 3 digits and 14 for the description make 419, so this is the smallest
    // maximum that works.
    ASSERT_EQ(0, fault.Serialize(419, &text, &length));
    EXPECT_EQ(419u, length);
    EXPECT_EQ(std::string(kHead) +
                  "<s:Fault><faultcode>s:Client</faultcode><faultstring>UPnPError</faultstring><detail>"
                  "<UPnPError xmlns=\"urn:schemas-upnp-org:control-1-0\"><errorCode>701</errorCode>"
                  "<errorDescription>No such object</errorDescription></UPnPError></detail></s:Fault>"
                  "</s:Body></s:Envelope>",
              text);
    delete[] text;
    EXPECT_EQ(VASK_ERR_BUFFER_TOO_SMALL, fault.Serialize(418, &text, &length));
    EXPECT_EQ(419u, length);

    // Zero counts as a set code, unlike the initial -1, and is written as one digit: 402 + 1 + 14
    // = 417.
    fault.SetErrorCode(0);
    ASSERT_EQ(0, fault.Serialize(1000, &text, &length));
    EXPECT_EQ(402u + 1 + 14, length);
    delete[] text;
}

TEST(upnpSoapAction, IncompleteMessagesAndBadArguments)
{
    unsigned long length = 0;
    char* text = nullptr;
    upnpSoapRequest request;
    // State is checked step by step: a service type alone is not enough, the action name is needed
    // too.
    EXPECT_EQ(VASK_ERR_STATE, request.Serialize(1000, &text, &length));
    EXPECT_EQ(0, request.SetServiceType(kCds1));
    EXPECT_EQ(VASK_ERR_STATE, request.Serialize(1000, &text, &length));
    EXPECT_EQ(0, request.SetActionName("Browse"));
    // The message is complete by now, so the error can only come from the null output pointers.
    EXPECT_EQ(VASK_ERR_INVALID, request.Serialize(1000, nullptr, &length));
    EXPECT_EQ(VASK_ERR_INVALID, request.Serialize(1000, &text, nullptr));
    EXPECT_EQ(VASK_ERR_INVALID, request.SetServiceType(nullptr));
    EXPECT_EQ(VASK_ERR_INVALID, request.AddArgument(nullptr, kZero));
    EXPECT_EQ(VASK_ERR_INVALID, request.AddArgument(kObjectId, nullptr));
    // The refused calls above must not leave half-filled records behind.
    EXPECT_EQ(0u, request.GetArgumentNum());

    upnpSoapErrorResponse fault;
    EXPECT_EQ(-1, fault.GetErrorCode());
    // -1 is the code of a fresh fault and means that none was set.
    EXPECT_EQ(VASK_ERR_STATE, fault.Serialize(1000, &text, &length)); // code -1
    fault.SetErrorCode(401);
    EXPECT_EQ(VASK_ERR_STATE, fault.Serialize(1000, &text, &length)); // no description
    EXPECT_EQ(VASK_ERR_INVALID, fault.SetErrorDescription(nullptr));
}

TEST(upnpSoapAction, ArgumentsKeepOrderAndGrowPastTheFirstCapacity)
{
    upnpSoapResponse response;
    std::string names[25];
    for (int i = 0; i < 25; ++i) {
        names[i] = "A" + std::to_string(i);
        // One pointer serves as both name and value.
        ASSERT_EQ(0, response.AddArgument(&names[i][0], &names[i][0]));
    }
    ASSERT_EQ(25u, response.GetArgumentNum());
    for (unsigned int i = 0; i < 25; ++i) {
        // Compares addresses, not characters: growing the list must carry the caller's pointers
        // over unchanged and in order.
        EXPECT_EQ(&names[i][0], response.GetArgument(i)->name);
    }
    EXPECT_EQ(nullptr, response.GetArgument(25));
    // The characters belong to the names array, so false is passed to keep the response from
    // freeing them. The reader tests pass true for arguments that a parse created.
    response.RemoveAllArguments(false);
    EXPECT_EQ(0u, response.GetArgumentNum());
}
