// The UPnP header value parsers, as tables of accepted and refused values.
#include <gtest/gtest.h>

#include <string>

#include "UpnpStatus.h"
#include "upnpHttpCommon.h"

namespace
{

// The media type and the charset are compared without regard to case, and blanks around them are
// allowed. A missing charset is accepted, but one that is present must be utf-8 or us-ascii in
// full: "utf-8x" and an empty value are refused.
TEST(upnpHttpCommonTest, ContentType)
{
    struct Case {
        const char* value;
        bool ok;
    } const cases[] = {
        {"text/xml", true},
        {"TEXT/XML", true},
        {"text/xml ", true},
        {"text/xml; charset=\"utf-8\"", true},
        {"text/xml; charset=UTF-8", true},
        {"text/xml;charset = us-ascii ", true},
        {"text/xml; charset=\"US-ASCII\"", true},
        {"text/xml; foo=bar", true},
        {"text/xml; foo=bar; charset=utf-8", true},
        {"text/xml; charset=utf-8; charset=iso-8859-1", true}, // the first charset decides
        {"text/xml; charset=iso-8859-1", false},
        {"text/xml; charset=", false},
        {"text/xml; charset", false},
        {"text/xml; charset=utf-8x", false},
        {"text/html", false},
        {"text/xmlx", false},
        {"application/xml", false}, // refused, as the devices in the field send text/xml
        {"", false},
        {nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value != nullptr ? c.value : "(null)");
        EXPECT_EQ(c.ok, upnpHttpCommon::CheckContentTypeHeader(c.value));
    }
}

// The quoted URI must match exactly and be followed directly by the semicolon. Blanks are
// tolerated after the semicolon and around the equals sign, but "NS" in capitals is not
// recognised.
TEST(upnpHttpCommonTest, Man)
{
    struct Case {
        const char* value;
        const char* ns; // null: refused
    } const cases[] = {
        {"\"http://schemas.xmlsoap.org/soap/envelope/\"; ns=01", "01"},
        {"\"http://schemas.xmlsoap.org/soap/envelope/\";ns = 02", "02"},
        {"\"http://schemas.xmlsoap.org/soap/envelope/\"", nullptr},
        {"\"http://schemas.xmlsoap.org/soap/envelope/\"; NS=01", nullptr},
        {"\"http://schemas.xmlsoap.org/soap/envelope/\" ; ns=01", nullptr},
        {"http://schemas.xmlsoap.org/soap/envelope/; ns=01", nullptr},
        {"\"http://example.org/\"; ns=01", nullptr},
        {nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value != nullptr ? c.value : "(null)");
        // The result is the bare prefix without quotes, such as "02". It is a const pointer and is
        // not freed here.
        const char* ns = upnpHttpCommon::ParseManHeader(c.value);
        if (c.ns == nullptr) {
            EXPECT_EQ(nullptr, ns);
        } else {
            ASSERT_NE(nullptr, ns);
            EXPECT_STREQ(c.ns, ns);
        }
    }
}

// The quoted text is split at its first '#', so "a#b#c" gives "a" and "b#c", and either part may
// be empty. Missing quotes or a missing '#' are malformed, while a null value is reported as an
// invalid argument.
TEST(upnpHttpCommonTest, SoapAction)
{
    struct Case {
        const char* value;
        int result;
        const char* type;
        const char* action;
    } const cases[] = {
        {"\"urn:schemas-upnp-org:service:ContentDirectory:1#Browse\"", 0,
         "urn:schemas-upnp-org:service:ContentDirectory:1", "Browse"},
        {"\"#\"", 0, "", ""},
        {"\"a#b#c\"", 0, "a", "b#c"},
        {"urn:x#Browse", VASK_ERR_MALFORMED, nullptr, nullptr},
        {"\"urn:x#Browse", VASK_ERR_MALFORMED, nullptr, nullptr},
        {"\"urn:x\"", VASK_ERR_MALFORMED, nullptr, nullptr},
        {"\"", VASK_ERR_MALFORMED, nullptr, nullptr},
        {nullptr, VASK_ERR_INVALID, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value != nullptr ? c.value : "(null)");
        // Both start as null, so the checks below show that a refused value leaves the outputs
        // untouched or null.
        char* type = nullptr;
        char* action = nullptr;
        EXPECT_EQ(c.result, upnpHttpCommon::ParseSoapActionHeader(c.value, &type, &action));
        if (c.type == nullptr) {
            EXPECT_EQ(nullptr, type);
            EXPECT_EQ(nullptr, action);
        } else {
            EXPECT_STREQ(c.type, type);
            EXPECT_STREQ(c.action, action);
        }
        // On success both texts are new[] buffers that belong to the caller. After a refusal they
        // are null, which delete[] accepts.
        delete[] type;
        delete[] action;
    }
}

TEST(upnpHttpCommonTest, SidTimeoutAndSeq)
{
    const char* sid = "uuid:1234";
    // This compares pointers, not texts: the parser returns the value it was given and makes no
    // copy, so the result lives as long as the value. The prefix "uuid:" is case sensitive.
    EXPECT_EQ(sid, upnpHttpCommon::ParseSIDHeader(sid));
    EXPECT_EQ(nullptr, upnpHttpCommon::ParseSIDHeader("UUID:1234"));
    EXPECT_EQ(nullptr, upnpHttpCommon::ParseSIDHeader(nullptr));

    // -1 stands for a refused value and -2 for infinite, but a negative number is passed through,
    // so "Second--5" gives -5. A caller cannot take each result below 0 as a refusal. "Second-"
    // must match in case, "infinite" need not.
    struct Timeout {
        const char* value;
        int result;
    } const timeouts[] = {
        {"Second-1800", 1800},      {"Second-0", 0},         {"Second--5", -5},
        {"Second-infinite", -2},    {"Second-INFINITE", -2}, {"Seconds-1800", -1},
        {"second-1800", -1},        {"Second-", -1},         {"Second-12x", -1},
        {"Second-99999999999", -1}, {nullptr, -1},
    };
    for (const Timeout& t : timeouts) {
        SCOPED_TRACE(t.value != nullptr ? t.value : "(null)");
        EXPECT_EQ(t.result, upnpHttpCommon::ParseTimeoutHeader(t.value));
    }

    // 4294967295 is the largest 32-bit value. One more is refused and does not wrap round to 0.
    struct Seq {
        const char* value;
        bool ok;
        unsigned int seq;
    } const seqs[] = {
        {"0", true, 0},           {"4294967295", true, 4294967295u},
        {"4294967296", false, 7}, {"-1", false, 7},
        {"1a", false, 7},         {"", false, 7},
        {nullptr, false, 7},
    };
    for (const Seq& s : seqs) {
        SCOPED_TRACE(s.value != nullptr ? s.value : "(null)");
        unsigned int seq = 7;
        EXPECT_EQ(s.ok, upnpHttpCommon::ParseSeqHeader(s.value, &seq));
        if (s.ok) {
            EXPECT_EQ(s.seq, seq);
        }
    }
}

// The parser takes off the outer brackets and reads what is between them as one URL, with port 80
// when none is given.
TEST(upnpHttpCommonTest, Callback)
{
    struct Case {
        const char* value;
        // The codes tell two failures apart: VASK_ERR_INVALID when a bracket or the value is
        // missing, UPNP_ERR_URL_MALFORMED when the brackets are there but hold no usable URL, as
        // in "<>".
        int result;
        const char* host;
        int port;
        const char* path;
    } const cases[] = {
        {"<http://192.168.0.3:49152/cb/1>", 0, "192.168.0.3", 49152, "/cb/1"},
        {"<http://192.168.0.3/cb>", 0, "192.168.0.3", 80, "/cb"},
        // Several URLs are one text: the port text then holds the rest and is refused ...
        {"<http://10.0.0.1:5000/a><http://10.0.0.2:5000/b>", 0, "10.0.0.1", 5000,
         "/a><http://10.0.0.2:5000/b"},
        {"<http://10.0.0.1:5000><http://10.0.0.2/b>", UPNP_ERR_URL_MALFORMED, nullptr, 0, nullptr},
        {"http://192.168.0.3/cb", VASK_ERR_INVALID, nullptr, 0, nullptr},
        {"<http://192.168.0.3/cb", VASK_ERR_INVALID, nullptr, 0, nullptr},
        {"<>", UPNP_ERR_URL_MALFORMED, nullptr, 0, nullptr},
        {"", VASK_ERR_INVALID, nullptr, 0, nullptr},
        {nullptr, VASK_ERR_INVALID, nullptr, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value != nullptr ? c.value : "(null)");
        char* host = nullptr;
        char* path = nullptr;
        int port = 0;
        EXPECT_EQ(c.result, upnpHttpCommon::ParseCallbackHeader(c.value, &host, &port, &path));
        if (c.host != nullptr) {
            EXPECT_STREQ(c.host, host);
            EXPECT_EQ(c.port, port);
            EXPECT_STREQ(c.path, path);
        } else {
            EXPECT_EQ(nullptr, host);
            EXPECT_EQ(nullptr, path);
        }
        // The function frees both texts and sets the caller's pointers to null. It is called after
        // refusals as well, when both are null already.
        upnpHttpCommon::FreeCallbackURL(&host, &path);
        EXPECT_EQ(nullptr, host);
        EXPECT_EQ(nullptr, path);
    }
}

} // namespace
