// Content URLs: path escaping, the query fields and their separators, decoding of request
// paths and absolute URLs, and the round trip of arbitrary field bytes.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "ResEncDec.h"
#include "VaskImsUrl.h"
#include "VaskImsUrlExt.h"
#include "VaskStatus.h"

namespace
{

// Builds content URLs from a path and seven optional text fields, takes them apart again, and
// compares both directions with fixed tables and random bytes. The helpers move the fields as one
// indexed set, so a table row, the setters and the getters can be matched by position. In the
// query each field stands between separators, written as this escape of "!". The plain URL class
// handles host, port and path; the extended one adds the query.
const char kSep[] = "%21";

// Used to pad a query to a given number of separators; Seps(2) gives "%21%21".
std::string Seps(int n)
{
    std::string s;
    for (int i = 0; i < n; ++i) {
        s += kSep;
    }
    return s;
}

// The index is the field's place in the query: object id, protocol info, size, bitrate, duration,
// IFO URI, resolution. FieldsOf, SetField and the tables depend on this order. A null entry means
// that the field is absent.
struct Fields {
    const char* v[7];
};

// Collects what the getters return without copying the text, so callers keep the url alive and
// unchanged while they compare.
Fields FieldsOf(VaskImsUrlExt& url)
{
    return {{url.GetObjectId(), url.GetProtocolInfo(), url.GetSize(), url.GetBitrate(), url.GetDuration(),
             url.GetIfoFileURI(), url.GetResolution()}};
}

// Callers pass 0 to 6; the default branch serves index 6.
int SetField(VaskImsUrlExt& url, int i, const char* text)
{
    switch (i) {
    case 0:
        return url.SetObjectId(text);
    case 1:
        return url.SetProtocolInfo(text);
    case 2:
        return url.SetSize(text);
    case 3:
        return url.SetBitrate(text);
    case 4:
        return url.SetDuration(text);
    case 5:
        return url.SetIfoFileURI(text);
    default:
        return url.SetResolution(text);
    }
}

void SetFields(VaskImsUrlExt& url, const Fields& f)
{
    for (int i = 0; i < 7; ++i) {
        // A null must be skipped, not passed on, because the setters are expected to accept each
        // value given here and SetObjectId refuses null.
        if (f.v[i] != nullptr) {
            // A failed ASSERT leaves only this helper, not the calling test.
            ASSERT_EQ(VASK_OK, SetField(url, i, f.v[i]));
        }
    }
}

void ExpectFields(const Fields& want, const Fields& got, const std::string& what)
{
    for (int i = 0; i < 7; ++i) {
        // An absent field has to come back as null; an empty string would not pass.
        if (want.v[i] == nullptr) {
            EXPECT_EQ(nullptr, got.v[i]) << what << " field " << i;
        } else {
            ASSERT_NE(nullptr, got.v[i]) << what << " field " << i;
            EXPECT_STREQ(want.v[i], got.v[i]) << what << " field " << i;
        }
    }
}

} // namespace

TEST(VaskImsUrlTest, PathEscapingAndArguments)
{
    VaskImsUrl url;
    EXPECT_EQ(nullptr, url.Encode()); // no path yet
    EXPECT_EQ(VASK_ERR_FAILURE, url.SetParam(nullptr, 80, "/a"));
    EXPECT_EQ(VASK_ERR_FAILURE, url.SetParam("h", 80, nullptr));
    // One above the largest port; 65535 is accepted below.
    EXPECT_EQ(VASK_ERR_FAILURE, url.SetParam("h", 65536, "/a"));

    // Kept: letters, digits and ()*+,-./_$! ; bytes above 0x7F escape the same on every target.
    ASSERT_EQ(VASK_OK, url.SetParam("10.0.0.1", 65535, "/a b~()*+,-._$!/\xe9\x80?#%"));
    // Traced: the space becomes %20, "~" becomes %7e, byte 0xE9 becomes %e9 and "?" becomes %3f,
    // with lower-case hex digits. GetPath undoes this, while GetPathNoDeescape returns the stored,
    // escaped form.
    EXPECT_STREQ("/a%20b%7e()*+,-._$!/%e9%80%3f%23%25", url.GetPathNoDeescape());
    EXPECT_STREQ("http://10.0.0.1:65535/a%20b%7e()*+,-._$!/%e9%80%3f%23%25", url.Encode());
    EXPECT_STREQ("/a b~()*+,-._$!/\xe9\x80?#%", url.GetPath());

    // A path that is already a URL is not prefixed.
    ASSERT_EQ(VASK_OK, url.SetParamNoEscape("10.0.0.1", 80, "http://other:1/x"));
    EXPECT_STREQ("http://other:1/x", url.Encode());
}

TEST(VaskImsUrlTest, PathDecodingStopsAtBadEscape)
{
    struct Case {
        const char* in;
        const char* out;
    };
    // Two cases differ. When two characters follow "%" but are not both hex digits, the path ends
    // there: "/a%zz/b" gives "/a". When fewer than two characters are left, the rest is kept as it
    // stands: "/a%2" stays "/a%2". Hex digits of either case are read.
    const Case cases[] = {
        {"/a%zz/b", "/a"},    {"/a%2", "/a%2"},  {"/a%", "/a%"}, {"/%41%62c", "/Abc"},
        {"/x%2F%2f", "/x//"}, {"/%g1rest", "/"}, {"", ""},       {"/a%20%e9", "/a \xe9"},
    };
    for (const Case& c : cases) {
        VaskImsUrl url;
        ASSERT_EQ(VASK_OK, url.SetParamNoEscape("h", 1, c.in));
        EXPECT_STREQ(c.out, url.GetPath()) << c.in;
    }
}

TEST(VaskImsUrlTest, DecodeOfPathPrefixAndAbsoluteUrl)
{
    struct Case {
        const char* url;
        const char* prefix;
        int rc;
        const char* host;
        unsigned port;
        const char* path;
    };
    // A bare path leaves the host empty and the port 0. "dlna/x" has no leading slash and is
    // accepted because it begins with the given prefix. This class does not split off a query, so
    // "?q" stays in the path.
    const Case cases[] = {
        {"/x/y", nullptr, VASK_OK, "", 0, "/x/y"},
        {"dlna/x", "dlna/", VASK_OK, "", 0, "dlna/x"},
        {"http://192.168.1.2:9000/c/1?q", nullptr, VASK_OK, "192.168.1.2", 9000, "/c/1?q"},
        {"http://192.168.1.2:9000/c/1", "dlna/", VASK_OK, "192.168.1.2", 9000, "/c/1"},
        {"not a url", nullptr, VASK_ERR_FAILURE, nullptr, 0, nullptr},
        {nullptr, nullptr, VASK_ERR_FAILURE, nullptr, 0, nullptr},
    };
    for (const Case& c : cases) {
        VaskImsUrl url;
        ASSERT_EQ(c.rc, url.Decode(c.url, c.prefix)) << (c.url ? c.url : "(null)");
        // After a failure the getters are not looked at; those rows hold nulls as fillers.
        if (c.rc == VASK_OK) {
            EXPECT_STREQ(c.host, url.GetHost());
            EXPECT_EQ(c.port, url.GetPort());
            EXPECT_STREQ(c.path, url.GetPathNoDeescape());
        }
    }
}

TEST(VaskImsUrlExtTest, EncodeWritesEightSeparators)
{
    struct Case {
        Fields fields;
        const char* query;
    };
    // Eight separators enclose seven fields: one before each and one after the last. Null and
    // empty fields both write nothing between their separators, as the last row shows. Fields are
    // escaped more strictly than paths: "-", "." and "$" are kept in a path but become %2d, %2e
    // and %24 here.
    const Case cases[] = {
        {{{}}, "%21%21%21%21%21%21%21%21"},
        {{{"a$b"}}, "%21a%24b%21%21%21%21%21%21%21"},
        {{{"0$1", "http-get:*:audio/mpeg:*", "123", "16000", "0:01:02.000", "/i.ifo", "640x480"}},
         "%210%241%21http%2dget%3a%2a%3aaudio%2fmpeg%3a%2a%21123%2116000%210%3a01%3a02%2e000%21%2fi%2eifo%21"
         "640x480%21"},
        {{{"", nullptr, "\xff"}}, "%21%21%21%ff%21%21%21%21%21"},
    };
    for (const Case& c : cases) {
        VaskImsUrlExt url;
        ASSERT_EQ(VASK_OK, url.SetParam("10.0.0.1", 8080, "/content/1"));
        SetFields(url, c.fields);
        const char* encoded = url.Encode();
        ASSERT_NE(nullptr, encoded);
        EXPECT_EQ(std::string("http://10.0.0.1:8080/content/1?") + c.query, encoded);
        EXPECT_STREQ(c.query, url.GetQuery());

        // The length announced by the coder is the length it writes.
        UrlData data = {c.fields.v[0], c.fields.v[1], c.fields.v[2], c.fields.v[3],
                        c.fields.v[4], c.fields.v[5], c.fields.v[6]};
        ResEncDec coder;
        // SetData returns the length of the text that Encode will give, without the terminator,
        // since it is compared with strlen.
        int64_t length = coder.SetData(&data);
        ASSERT_NE(nullptr, coder.Encode());
        EXPECT_EQ(static_cast<int64_t>(strlen(coder.Encode())), length);
    }
    // With no field set the query still takes 8 times 3 characters.
    EXPECT_EQ(24u, strlen("%21%21%21%21%21%21%21%21"));
    VaskImsUrlExt url;
    EXPECT_EQ(VASK_ERR_FAILURE, url.SetObjectId(nullptr));
    EXPECT_EQ(VASK_ERR_FAILURE, url.SetParam("h", 70000, "/"));
    // The refused port left the object without a path, so there is nothing to encode.
    EXPECT_EQ(nullptr, url.Encode()); // no path set
}

TEST(VaskImsUrlExtTest, DecodeSplitsPathAndFields)
{
    // Splitting comes before unescaping, so %24 turns into "$" inside the first field. After "pi"
    // five separators follow in a row: they close it and leave size, bitrate, duration and IFO URI
    // empty, which makes "res" the seventh field. Empty fields decode to null.
    const std::string full = "%21a%24b%21pi%21%21%21%21%21res%21";
    struct Case {
        std::string url;
        int rc;
        const char* host;
        unsigned port;
        const char* path;
        Fields fields;
    };
    const Case cases[] = {
        {"/x", VASK_OK, "", 0, "/x", {{}}},
        {"/x?" + full, VASK_OK, "", 0, "/x", {{"a$b", "pi", nullptr, nullptr, nullptr, nullptr, "res"}}},
        {"http://192.168.0.2:9000/c%20d/1?" + full,
         VASK_OK,
         "192.168.0.2",
         9000,
         "/c d/1",
         {{"a$b", "pi", nullptr, nullptr, nullptr, nullptr, "res"}}},
        // Seven separators suffice: the last field runs to the end, and a short escape stays.
        {"/x?" + Seps(7) + "r%4",
         VASK_OK,
         "",
         0,
         "/x",
         {{nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "r%4"}}},
        // Text before the first separator is ignored, text after the eighth too.
        {"/x?junk" + Seps(1) + "o" + Seps(7) + "tail", VASK_OK, "", 0, "/x", {{"o"}}},
        // A "!" inside a field splits it: later values move up and the last is lost.
        {"/x?%21a%21b%21p%21s%21br%21d%21ifo%21res%21",
         VASK_OK,
         "",
         0,
         "/x",
         {{"a", "b", "p", "s", "br", "d", "ifo"}}},
        // A non-hexadecimal escape decodes to NUL, which ends that field.
        {"/x?%21a%zzb" + Seps(7), VASK_OK, "", 0, "/x", {{"a"}}},
    };
    for (const Case& c : cases) {
        VaskImsUrlExt url;
        ASSERT_EQ(c.rc, url.Decode(c.url.c_str(), nullptr)) << c.url;
        EXPECT_STREQ(c.host, url.GetHost()) << c.url;
        EXPECT_EQ(c.port, url.GetPort()) << c.url;
        EXPECT_STREQ(c.path, url.GetPath()) << c.url;
        ExpectFields(c.fields, FieldsOf(url), c.url);
    }
}

TEST(VaskImsUrlExtTest, FailedDecodeKeepsFields)
{
    // The first text has six separators, one fewer than the minimum of seven, and the second has a
    // "?" with none after it. A path without "?" is different: it decodes well, with no fields.
    const char* bad[] = {"/x?"
                         "%21%21%21%21%21%21",
                         "/x?", "no url at all", nullptr};
    for (const char* text : bad) {
        VaskImsUrlExt url;
        // A good URL is decoded first so that there are fields to lose; the failed call must leave
        // "id" and "pi" in place.
        ASSERT_EQ(VASK_OK, url.Decode("/c?%21id%21pi%21%21%21%21%21%21", nullptr));
        EXPECT_EQ(VASK_ERR_FAILURE, url.Decode(text, nullptr)) << (text ? text : "(null)");
        ExpectFields({{"id", "pi"}}, FieldsOf(url), text ? text : "(null)");
    }
}

TEST(VaskImsUrlExtTest, RoundTripOfArbitraryBytes)
{
    // The fixed seed gives the same sequence on each run with the same standard library, so a
    // failing round can be repeated.
    std::mt19937 rng(20261228);
    // Zero is left out because it would end the C string early.
    std::uniform_int_distribution<int> byte(1, 255);
    // At least one byte, since an empty field would come back as null and not compare equal.
    std::uniform_int_distribution<int> length(1, 24);
    for (int round = 0; round < 300; ++round) {
        std::string values[7];
        Fields fields;
        for (int i = 0; i < 7; ++i) {
            int n = length(rng);
            for (int k = 0; k < n; ++k) {
                int b = byte(rng);
                // "!" cannot travel inside a field: its escape is the separator itself and would
                // split the value.
                values[i] += static_cast<char>(b == '!' ? 'x' : b);
            }
            // The pointer stays valid because values[i] is complete here and is not changed again
            // in this round.
            fields.v[i] = values[i].c_str();
        }
        // The leading slash lets Decode take the path-only form without a prefix. The bytes after
        // it may include "?", which the encoder writes as %3f and so does not start the query.
        std::string path = "/";
        for (int k = length(rng); k > 0; --k) {
            path += static_cast<char>(byte(rng));
        }

        VaskImsUrlExt out;
        ASSERT_EQ(VASK_OK, out.SetParam("192.168.0.9", 50000, path.c_str()));
        SetFields(out, fields);
        const char* encoded = out.Encode();
        ASSERT_NE(nullptr, encoded);

        for (const char* prefix : {"http://192.168.0.9:50000", ""}) {
            VaskImsUrlExt in;
            // Skipping the 24 characters of scheme, host and port leaves a bare path and query.
            // The full URL and this short form must give the same path and fields.
            std::string text = encoded + strlen(prefix);
            ASSERT_EQ(VASK_OK, in.Decode(text.c_str(), nullptr)) << text;
            ExpectFields(fields, FieldsOf(in), text);
            const char* decodedPath = in.GetPath(); // each call decodes the stored path again
            ASSERT_NE(nullptr, decodedPath);
            EXPECT_EQ(path, decodedPath) << text;
        }
    }
}
