// The SOAP readers over the real expat: envelope rules, the action element and its
// service type, arguments in document order, faults, and how a reader stops.
#include <gtest/gtest.h>

#include <string>

#include "UpnpStatus.h"
#include "VaskXmlSchemaParser.h"
#include "upnpSoapErrorResponseSchema.h"
#include "upnpSoapRequestSchema.h"
#include "upnpSoapResponseSchema.h"

namespace
{

// Feeds SOAP documents to the response, request and fault readers and checks what lands in the
// target object. A reader is built around its target, given to VaskXmlSchemaParser with SetSchema,
// and driven by Parse; GetStatus then gives the reader's own verdict. Three results must be told
// apart: a document that was read, one that was refused with a nonzero status and parse result,
// and one that parsed well but held no matching action, which leaves the target empty with status
// 0.
const char kCds1[] = "urn:schemas-upnp-org:service:ContentDirectory:1";
const std::string kEnv = "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                         "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">";

// The prefix is used for the Body and for both closing tags, while the opening Envelope tag comes
// from the caller. The two must agree, or the document is not well-formed XML.
std::string Doc(const std::string& body, const std::string& envelope = kEnv, const std::string& prefix = "s")
{
    return "<?xml version=\"1.0\"?>" + envelope + "<" + prefix + ":Body>" + body + "</" + prefix +
           ":Body></" + prefix + ":Envelope>";
}

// The element parameter is the namespace prefix, not the element name: "u" gives <u:BrowseResponse
// xmlns:u="...">.
std::string BrowseResponse(const std::string& type, const std::string& args, const std::string& element = "u")
{
    return "<" + element + ":BrowseResponse xmlns:" + element + "=\"" + type + "\">" + args + "</" + element +
           ":BrowseResponse>";
}

// "type|name=value|name=value..." or "status N" / "parse N".
struct Outcome {
    // Parse holds the parser's result and status the reader's. Text that is not XML shows up in
    // parse, a broken SOAP rule in both.
    int parse;
    int status;
    std::string read;
};

Outcome ReadResponse(const std::string& doc, const char* type = kCds1, const char* action = "Browse")
{
    // Declared outside the inner block so that it outlives reader and parser. Everything copied
    // out below is read after both are gone, so it must not depend on their buffers.
    upnpSoapResponse response;
    Outcome out;
    {
        upnpSoapResponseSchema schema(&response, type, action, 25);
        VaskXmlSchemaParser parser;
        // The parser is declared after the schema and is therefore destroyed first, while the
        // schema it points to still exists.
        parser.SetSchema(&schema);
        out.parse = parser.Parse(doc.c_str());
        out.status = schema.GetStatus();
    }
    // Builds one comparable string, such as type#Browse|A=1|B= for two arguments with the second
    // empty. A lone "-" means that no service type was stored.
    out.read = response.GetServiceType() ? response.GetServiceType() : "-";
    if (response.GetActionName()) {
        out.read += std::string("#") + response.GetActionName();
    }
    for (unsigned int i = 0; i < response.GetArgumentNum(); ++i) {
        out.read += std::string("|") + response.GetArgument(i)->name + "=" + response.GetArgument(i)->value;
    }
    // The reader created these strings, so true is passed to have them released. This must come
    // after the loop that copies them.
    response.RemoveAllArguments(true);
    return out;
}

} // namespace

TEST(upnpSoapSchema, ResponseDocuments)
{
    const std::string cds2 = "urn:schemas-upnp-org:service:ContentDirectory:2";
    const std::string ok = std::string(kCds1) + "#Browse";
    // Shortens the table below, where this status marks a refused envelope.
    const int M = UPNP_ERR_SOAP_MALFORMED;
    // Read is compared as a whole, so a case also fails on an extra, missing or reordered
    // argument.
    struct Case {
        std::string doc;
        int status;
        std::string read;
    };
    // Envelope faults give M, but a wrong service type or action element gives 0 with "-", so
    // status 0 alone does not mean that a response was found. Types must match up to the last
    // colon: version 2 passes for version 1, while Content:1 and ContentDirectory:10:1 do not, nor
    // does a type with an empty or missing version. The undeclared prefix in p:C shows that
    // argument names are kept as written, without resolving namespaces.
    const Case cases[] = {
        {Doc(BrowseResponse(kCds1, "<Result>r</Result><NumberReturned>1</NumberReturned>")), 0,
         ok + "|Result=r|NumberReturned=1"},
        // Another envelope prefix, used consistently.
        {Doc(BrowseResponse(kCds1, "<A>1</A>"),
             "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
             "SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">",
             "SOAP-ENV"),
         0, ok + "|A=1"},
        // Envelope shape.
        {Doc(BrowseResponse(kCds1, "<A>1</A>"),
             "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\">"),
         M, "-"},
        {Doc(BrowseResponse(kCds1, "<A>1</A>"),
             "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
             "s:encodingStyle=\"http://example.invalid/\">"),
         M, "-"},
        {Doc(BrowseResponse(kCds1, "<A>1</A>"),
             "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\" "
             "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">"),
         M, "-"},
        {"<Envelope xmlns=\"http://schemas.xmlsoap.org/soap/envelope/\" "
         "encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"><Body>" +
             BrowseResponse(kCds1, "<A>1</A>") + "</Body></Envelope>",
         M, "-"},
        // The Body under another prefix.
        {kEnv + "<t:Body>" + BrowseResponse(kCds1, "<A>1</A>") + "</t:Body></s:Envelope>", M, "-"},
        // The version is not compared; the response keeps the one it declared.
        {Doc(BrowseResponse(cds2, "<A>1</A>")), 0, cds2 + "#Browse|A=1"},
        // Another type, and types that are only a beginning of the expected one.
        {Doc(BrowseResponse("urn:schemas-upnp-org:service:AVTransport:1", "<A>1</A>")), 0, "-"},
        {Doc(BrowseResponse("urn:schemas-upnp-org:service:Content:1", "<A>1</A>")), 0, "-"},
        {Doc(BrowseResponse("u:1", "<A>1</A>")), 0, "-"},
        {Doc(BrowseResponse(std::string(kCds1) + "0:1", "<A>1</A>")), 0, "-"},
        {Doc(BrowseResponse("urn:schemas-upnp-org:service:ContentDirectory:", "<A>1</A>")), 0, "-"},
        {Doc(BrowseResponse("urn:schemas-upnp-org:service:ContentDirectory", "<A>1</A>")), 0, "-"},
        // The action element needs a prefix bound by its own xmlns attribute.
        {Doc("<BrowseResponse xmlns=\"" + std::string(kCds1) + "\"><A>1</A></BrowseResponse>"), 0, "-"},
        {Doc("<u:BrowseResponse xmlns:v=\"" + std::string(kCds1) + "\"><A>1</A></u:BrowseResponse>"), 0, "-"},
        {Doc("<u:BrowseResponse xmlns:ux=\"" + std::string(kCds1) + "\"><A>1</A></u:BrowseResponse>"), 0,
         "-"},
        {Doc("<u:Browse xmlns:u=\"" + std::string(kCds1) + "\"><A>1</A></u:Browse>"), 0, "-"},
        // Empty values, document order, duplicates, prefixed argument names.
        {Doc(BrowseResponse(kCds1, "<A/><B></B><A>2</A><p:C>3</p:C>")), 0, ok + "|A=|B=|A=2|p:C=3"},
        {Doc(BrowseResponse(kCds1, "")), 0, ok},
        // Entities come out decoded.
        {Doc(BrowseResponse(kCds1, "<Result>&lt;DIDL-Lite&gt;&amp;&#x41;</Result>")), 0,
         ok + "|Result=<DIDL-Lite>&A"},
        // A second action element ends the reading; what was read stands.
        {Doc(BrowseResponse(kCds1, "<A>1</A>") + BrowseResponse(kCds1, "<B>2</B>")), 0, ok + "|A=1"},
        // Undescribed elements around the action element are skipped.
        {Doc("<x:Other xmlns:x=\"" + std::string(kCds1) + "\"><A>0</A></x:Other>" +
             BrowseResponse(kCds1, "<A>1</A>")),
         0, ok + "|A=1"},
    };
    for (const Case& c : cases) {
        Outcome out = ReadResponse(c.doc);
        EXPECT_EQ(c.status, out.status) << c.doc;
        // Status and parse must agree on failure: a reader that refuses a document also makes
        // Parse return nonzero.
        EXPECT_EQ(c.status != 0, out.parse != 0) << "a refused document stops the parse: " << c.doc;
        EXPECT_EQ(c.read, out.read) << c.doc;
    }
}

TEST(upnpSoapSchema, RequestReader)
{
    upnpSoapRequest request;
    // The reader expects version 1 while the document declares 3. The request must end up with the
    // declared type, not the expected one.
    upnpSoapRequestSchema schema(&request, "urn:schemas-upnp-org:service:ContentDirectory:1", "Browse");
    VaskXmlSchemaParser parser;
    parser.SetSchema(&schema);
    const std::string doc =
        Doc("<u:Browse xmlns:u=\"urn:schemas-upnp-org:service:ContentDirectory:3\"><ObjectID>0</ObjectID>"
            "<BrowseFlag>BrowseMetadata</BrowseFlag></u:Browse>");
    ASSERT_EQ(0, parser.Parse(doc.c_str()));
    EXPECT_EQ(0, schema.GetStatus());
    EXPECT_STREQ("urn:schemas-upnp-org:service:ContentDirectory:3", request.GetServiceType());
    EXPECT_STREQ("Browse", request.GetActionName());
    // Stops the test on a wrong count, since the next lines dereference argument 1.
    ASSERT_EQ(2u, request.GetArgumentNum());
    EXPECT_STREQ("BrowseFlag", request.GetArgument(1)->name);
    EXPECT_STREQ("BrowseMetadata", request.GetArgument(1)->value);
    // Frees the strings that the reader allocated for the request.
    request.RemoveAllArguments(true);
}

TEST(upnpSoapSchema, Faults)
{
    const int M = UPNP_ERR_SOAP_MALFORMED;
    // Builds a fault with four replaceable parts, so that each case can break one rule and keep
    // the others intact. An empty ns leaves UPnPError without any namespace declaration.
    auto fault = [](const std::string& code, const std::string& string, const std::string& ns,
                    const std::string& detail) {
        return Doc("<s:Fault><faultcode>" + code + "</faultcode><faultstring>" + string +
                   "</faultstring><detail><UPnPError " + ns + ">" + detail +
                   "</UPnPError></detail></s:Fault>");
    };
    const std::string ns = "xmlns=\"urn:schemas-upnp-org:control-1-0\"";
    const std::string d701 = "<errorCode>701</errorCode><errorDescription>No such object</errorDescription>";
    // A code of -1 and a null description mean that nothing was stored. An empty description is
    // different: the element was there but had no text.
    struct Case {
        std::string doc;
        int status;
        int code;
        const char* description;
    };
    // The namespace may be bound to a prefix even though UPnPError carries none, but it has to be
    // declared. The code must be a whole number that fits an int: 7x and 99999999999 are refused,
    // while -3 is accepted. Either child may be absent without an error, so status 0 does not
    // promise both a code and a description.
    const Case cases[] = {
        {fault("s:Client", "UPnPError", ns, d701), 0, 701, "No such object"},
        {fault("s:Client", "UPnPError", "xmlns:e=\"urn:schemas-upnp-org:control-1-0\"", d701), 0, 701,
         "No such object"},
        {fault("s:Server", "UPnPError", ns, d701), M, -1, nullptr},
        {fault("Client", "UPnPError", ns, d701), M, -1, nullptr},
        {fault("s:Client", "Error", ns, d701), M, -1, nullptr},
        {fault("s:Client", "UPnPError", "xmlns=\"urn:other\"", d701), M, -1, nullptr},
        {fault("s:Client", "UPnPError", "", d701), M, -1, nullptr},
        {fault("s:Client", "UPnPError", ns, "<errorCode>7x</errorCode>"), M, -1, nullptr},
        {fault("s:Client", "UPnPError", ns, "<errorCode>99999999999</errorCode>"), M, -1, nullptr},
        // The first code and description count; the description may come first.
        {fault("s:Client", "UPnPError", ns,
               "<errorDescription>first</errorDescription><errorCode>402</errorCode>"
               "<errorCode>501</errorCode><errorDescription>second</errorDescription>"),
         0, 402, "first"},
        {fault("s:Client", "UPnPError", ns, "<errorCode>-3</errorCode>"), 0, -3, nullptr},
        {fault("s:Client", "UPnPError", ns, "<errorDescription></errorDescription>"), 0, -1, ""},
        {Doc("<t:Fault><faultcode>s:Client</faultcode></t:Fault>"), M, -1, nullptr},
    };
    for (const Case& c : cases) {
        // A fresh target for each case, so that nothing is carried over and -1 and null stay
        // meaningful.
        upnpSoapErrorResponse target;
        upnpSoapErrorResponseSchema schema(&target, 31);
        VaskXmlSchemaParser parser;
        parser.SetSchema(&schema);
        int parse = parser.Parse(c.doc.c_str());
        EXPECT_EQ(c.status, schema.GetStatus()) << c.doc;
        EXPECT_EQ(c.status != 0, parse != 0) << c.doc;
        // For refused documents this checks that the target kept its initial values.
        EXPECT_EQ(c.code, target.GetErrorCode()) << c.doc;
        // Separates a null description from an empty one, which the table treats as different
        // results.
        if (c.description) {
            EXPECT_STREQ(c.description, target.GetErrorDescription()) << c.doc;
        } else {
            EXPECT_EQ(nullptr, target.GetErrorDescription()) << c.doc;
        }
    }
}

TEST(upnpSoapSchema, LongTextsAndNotXml)
{
    // A 100 KB argument grows the 25-byte text buffer and comes out whole.
    const std::string big(100000, 'x');
    Outcome out = ReadResponse(Doc(BrowseResponse(kCds1, "<Result>" + big + "</Result>")));
    EXPECT_EQ(0, out.parse);
    EXPECT_EQ(std::string(kCds1) + "#Browse|Result=" + big, out.read);

    // 100,000 nested elements in an argument: refused as too deep at the reader's bound
    // instead of read on; no argument comes out of it.
    std::string deep;
    // The elements are never closed, so reading on would end in a mismatched tag at </Result>.
    // Getting the depth error instead proves that the bound was reached first.
    for (int i = 0; i < 100000; ++i) {
        deep += "<a>";
    }
    Outcome nested = ReadResponse(Doc(BrowseResponse(kCds1, "<Result>" + deep + "</Result>")));
    EXPECT_EQ(VASK_ERR_XML_TOO_DEEP, nested.parse);
    // The service type may already be stored when the parse stops, so only the argument separator
    // is ruled out.
    EXPECT_EQ(std::string::npos, nested.read.find('|'));

    // An empty text, plain text, a cut-off tag and crossed tags. Only the range of XML errors is
    // checked, both ends included, not the code for each text.
    for (const char* doc : {"", "not xml", "<s:Envelope", "<?xml version=\"1.0\"?><a><b></a>"}) {
        Outcome bad = ReadResponse(doc);
        EXPECT_GE(bad.parse, VASK_ERR_XML_FIRST) << doc;
        EXPECT_LE(bad.parse, VASK_ERR_XML_LAST) << doc;
        // None of these texts gets as far as an action element, so no service type may be stored.
        EXPECT_EQ("-", bad.read) << doc;
    }
}
