// SAX parser over the real expat: chunking, which text reaches the handler, the error
// mapping, entity handling, attribute lists and the splitting of long inputs.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <unistd.h>
#include <vector>

#include "PirlAllocFail.h" // nothrow new fails on demand
#include "PplSaxAttrListImpl.h"
#include "PplSaxParser.h"
#include "pplSaxExpatParser.h"

namespace
{

// Records every callback as text: "{" / "}" for the document, "<name a=v>" and "</name>"
// for elements, "[text]" for character data (adjacent runs merged).
class Recorder : public PplSaxDocumentHandler
{
  public:
    // Grows across documents: two parses into one recorder give "{...}{...}". Tests that want a
    // clean log switch to a new recorder.
    std::string log;
    // Keeps the runs unmerged, since the log hides how many calls a text arrived in.
    std::vector<std::string> runs; // each Characters call
    int starts = 0;
    int ends = 0;
    void* seenUserData = nullptr;
    // With a parser set here, the start tag named in stopAt makes the recorder stop that parse
    // from inside the callback.
    PplSaxParser* stopper = nullptr;
    std::string stopAt;

    PplStatus StartDocument(void* userData) override
    {
        seenUserData = userData;
        ++starts;
        log += "{";
        return 0;
    }
    PplStatus StartElement(void*, const char* name, unsigned long nameLength, PplSaxAttrList* attrs) override
    {
        EXPECT_EQ(strlen(name), nameLength);
        log += "<" + std::string(name);
        for (int i = 0; i < attrs->Length(); ++i) {
            PplSaxAttr* a = attrs->GetAttribute(i);
            log += " " + std::string(a->GetName()) + "=" + a->GetValue();
        }
        log += ">";
        // The tag is logged before the stop, so it is the last element the log shows.
        if (stopper && stopAt == name) {
            EXPECT_EQ(0, stopper->Stop());
        }
        return 0;
    }
    PplStatus Characters(void*, const char* text, int length) override
    {
        // Character data from expat has no terminating NUL, so the length must be used.
        runs.emplace_back(text, length);
        // Only a text run leaves "]" at the end of the log, as the other callbacks end it with a
        // brace or ">". Removing it reopens the run: "[ab]" followed by "cd" becomes "[abcd]".
        if (!log.empty() && log.back() == ']') {
            log.pop_back();
        } else {
            log += "[";
        }
        log.append(text, length);
        log += "]";
        return 0;
    }
    PplStatus EndElement(void*, const char* name, unsigned long nameLength) override
    {
        EXPECT_EQ(strlen(name), nameLength);
        log += "</" + std::string(name) + ">";
        return 0;
    }
    PplStatus EndDocument(void*) override
    {
        ++ends;
        log += "}";
        return 0;
    }
};

PplStatus ParseAll(PplSaxParser& parser, const std::string& text)
{
    return parser.Parse(text.data(), text.size(), true);
}

// The log without the document braces, so runs over several chunks can be compared.
std::string Body(const std::string& log)
{
    // Each Parse call adds its own pair of braces, so "<a>hello</a>" cut after "he" logs
    // "{<a>[he]}{[llo]</a>}". Without the braces that is "<a>[he][llo]</a>", and merging gives
    // "<a>[hello]</a>". Braces in the document's own text would be lost too, so documents compared
    // this way must not contain any.
    std::string out;
    for (char c : log) {
        if (c != '{' && c != '}') {
            out += c;
        }
    }
    // Text split by a chunk boundary arrives as "[ab][cd]"; merge it.
    std::string merged;
    for (size_t i = 0; i < out.size(); ++i) {
        if (out[i] == ']' && i + 1 < out.size() && out[i + 1] == '[') {
            // Together with the loop's own step this skips both brackets of the "][" pair.
            ++i;
            continue;
        }
        merged += out[i];
    }
    return merged;
}

long MaxRssKb()
{
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    // This is the peak of the whole process, in kilobytes on Linux, and it never falls. A
    // difference between two readings therefore shows only growth beyond the earlier peak.
    return ru.ru_maxrss;
}

} // namespace

TEST(PplSaxParser, OneFinalChunkIsOneDocument)
{
    PplSaxParser parser;
    ASSERT_TRUE(parser.IsMemoryAllocated());
    Recorder r;
    int tag = 0;
    parser.SetHandler(&r);
    parser.SetUserData(&tag);
    EXPECT_EQ(0, ParseAll(parser, "<a k=\"v\"><b>t</b></a>"));
    EXPECT_EQ("{<a k=v><b>[t]</b></a>}", r.log);
    EXPECT_EQ(1, r.starts);
    EXPECT_EQ(1, r.ends);
    EXPECT_EQ(&tag, r.seenUserData);
}

TEST(PplSaxParser, EverySplitPointGivesTheSameDocument)
{
    const std::string doc = "<?xml version=\"1.0\"?><root a=\"1\"><x>hello &amp; more</x><y/></root>";
    PplSaxParser whole;
    Recorder ref;
    whole.SetHandler(&ref);
    ASSERT_EQ(0, ParseAll(whole, doc));

    PplSaxParser parser; // one parser for every split: the final chunk resets it
    // Both ends are included: a cut of 0 gives an empty first chunk, and a cut at the full size
    // gives an empty final one.
    for (size_t cut = 0; cut <= doc.size(); ++cut) {
        Recorder r;
        parser.SetHandler(&r);
        // A chunk that is not final reports this status even when all went well, so here it means
        // "send more" and not an error.
        EXPECT_EQ(PPL_STATUS_XML_NOT_FINAL, parser.Parse(doc.data(), cut, false)) << cut;
        EXPECT_EQ("{", r.log.substr(0, 1));
        EXPECT_EQ('}', r.log.back());
        // The document callbacks mark Parse calls and not XML documents, so the count is 1 after
        // the first chunk and 2 after the second.
        EXPECT_EQ(1, r.ends);
        EXPECT_EQ(0, parser.Parse(doc.data() + cut, doc.size() - cut, true)) << cut;
        EXPECT_EQ(2, r.starts);
        EXPECT_EQ(2, r.ends);
        EXPECT_EQ(Body(ref.log), Body(r.log)) << cut;
    }
}

TEST(PplSaxParser, OnlyTextRightAfterAStartTagIsDelivered)
{
    struct Case {
        const char* doc;
        const char* log;
    };
    // A start tag opens the way for text and an end tag closes it until the next start tag. In the
    // second row x, in and z follow start tags and arrive, while y and w follow end tags and are
    // dropped. Comments and processing instructions do not close it, so the t after them still
    // arrives.
    const Case cases[] = {
        {"<a>x<b/>y</a>", "{<a>[x]<b></b></a>}"}, // y follows an end tag
        {"<a>x<b>in</b>y<c>z</c>w</a>", "{<a>[x]<b>[in]</b><c>[z]</c></a>}"},
        {"<a><b>one</b>\n  <b>two</b>\n</a>", "{<a><b>[one]</b><b>[two]</b></a>}"},
        {"<a><!-- note --><?pi data?>t</a>", "{<a>[t]</a>}"}, // comment and PI dropped
        {"<a><![CDATA[<raw>&]]></a>", "{<a>[<raw>&]</a>}"},
        {"<a>&#65;&#x42;&lt;&gt;&quot;&apos;</a>", "{<a>[AB<>\"']</a>}"},
        {"<a k='&amp;&#65;'/>", "{<a k=&A></a>}"},
        {"<a>line1\nline2</a>", "{<a>[line1\nline2]</a>}"},
    };
    for (const Case& c : cases) {
        PplSaxParser parser;
        Recorder r;
        parser.SetHandler(&r);
        EXPECT_EQ(0, ParseAll(parser, c.doc)) << c.doc;
        EXPECT_EQ(c.log, r.log) << c.doc;
    }
}

TEST(PplSaxParser, ErrorsAreMapped)
{
    struct Case {
        const char* doc;
        PplStatus status;
    };
    // The first rows have a status of their own; the later ones show expat errors that fall back
    // to the general failure. The byte \xc3 opens a two-byte UTF-8 sequence, so input ending there
    // is a partial character, while \xff can never occur in UTF-8. A "{" is not a legal character
    // in a public identifier.
    const Case cases[] = {
        {"<a></b>", PPL_STATUS_XML_TAG_MISMATCH},
        {"", PPL_STATUS_XML_NO_ELEMENTS},
        {"   ", PPL_STATUS_XML_NO_ELEMENTS},
        {"<a", PPL_STATUS_XML_INVALID_TOKEN},          // unclosed token
        {"<a>\xff</a>", PPL_STATUS_XML_INVALID_TOKEN}, // read as UTF-8 whatever is declared
        {"<a>\xc3", PPL_STATUS_XML_PARTIAL_CHAR},
        {"<a>&#0;</a>", PPL_STATUS_XML_BAD_CHAR_REF},
        {"<a><![CDATA[x", PPL_STATUS_XML_UNCLOSED_CDATA},
        {"<!DOCTYPE a PUBLIC \"{\" \"x.dtd\"><a/>", PPL_STATUS_XML_PUBLICID},
        {"<a k='1' k='2'/>", PPL_STATUS_FAILURE}, // duplicate attribute
        {"<a/><b/>", PPL_STATUS_FAILURE},         // junk after the document element
        {"<a>&undeclared;</a>", PPL_STATUS_FAILURE},
        {"<a/><?xml version='1.0'?>", PPL_STATUS_FAILURE}, // misplaced declaration
    };
    for (const Case& c : cases) {
        PplSaxParser parser;
        Recorder r;
        parser.SetHandler(&r);
        EXPECT_EQ(c.status, ParseAll(parser, c.doc)) << c.doc;
        // The end of the document is reported even when the parse fails, so a handler can rely on
        // it for cleaning up.
        EXPECT_EQ(1, r.ends) << c.doc;
        // The final chunk reset the parser: a fresh document parses.
        Recorder fresh;
        parser.SetHandler(&fresh);
        EXPECT_EQ(0, ParseAll(parser, "<ok>1</ok>")) << c.doc;
        EXPECT_EQ("{<ok>[1]</ok>}", fresh.log);
    }
}

TEST(PplSaxParser, UtilTableCoversEveryError)
{
    EXPECT_EQ(PPL_STATUS_OK, pplSaxExpatUtil::GetPplStatus(XML_ERROR_NONE));
    EXPECT_EQ(PPL_STATUS_NO_MEMORY, pplSaxExpatUtil::GetPplStatus(XML_ERROR_NO_MEMORY));
    EXPECT_EQ(PPL_STATUS_XML_SYNTAX, pplSaxExpatUtil::GetPplStatus(XML_ERROR_SYNTAX));
    EXPECT_EQ(PPL_STATUS_XML_ENCODING, pplSaxExpatUtil::GetPplStatus(XML_ERROR_UNKNOWN_ENCODING));
    EXPECT_EQ(PPL_STATUS_XML_ENCODING, pplSaxExpatUtil::GetPplStatus(XML_ERROR_INCORRECT_ENCODING));
    EXPECT_EQ(PPL_STATUS_XML_NOT_FINAL,
              pplSaxExpatUtil::GetPplStatus(XML_ERROR_CANT_CHANGE_FEATURE_ONCE_PARSING));
    EXPECT_EQ(PPL_STATUS_FAILURE, pplSaxExpatUtil::GetPplStatus(XML_ERROR_UNBOUND_PREFIX));
    EXPECT_EQ(PPL_STATUS_FAILURE, pplSaxExpatUtil::GetPplStatus(XML_ERROR_ABORTED));
    // A value far beyond the known codes must get the general failure and not index past a table.
    EXPECT_EQ(PPL_STATUS_FAILURE, pplSaxExpatUtil::GetPplStatus(static_cast<XML_Error>(1000)));
    // The sweep checks only the kind of status: each code must give OK, no memory, general failure
    // or something within the XML range.
    for (int e = 0; e <= 50; ++e) {
        PplStatus s = pplSaxExpatUtil::GetPplStatus(static_cast<XML_Error>(e));
        EXPECT_TRUE(s == 0 || s == PPL_STATUS_NO_MEMORY || s == PPL_STATUS_FAILURE ||
                    (s >= PPL_STATUS_XML_FIRST && s <= PPL_STATUS_XML_LAST))
            << e;
    }
}

TEST(PplSaxParser, NoHandlerStillResetsAfterAFinalChunk)
{
    PplSaxParser parser;
    Recorder r;
    parser.SetHandler(&r);
    // Leaves <x> open inside expat, so that a missing reset would show later.
    EXPECT_EQ(PPL_STATUS_XML_NOT_FINAL, parser.Parse("<x>", 3, false));
    parser.SetHandler(nullptr);
    // Without a handler the input is refused, but the final flag of the next call is still
    // honoured and resets the parser.
    EXPECT_EQ(PPL_STATUS_XML_NO_HANDLER, parser.Parse("<y/>", 4, false));
    EXPECT_EQ(PPL_STATUS_XML_NO_HANDLER, parser.Parse("", 0, true));
    // Without the reset the open <x> would make this a mismatch.
    Recorder fresh;
    parser.SetHandler(&fresh);
    EXPECT_EQ(0, ParseAll(parser, "<z/>"));
    EXPECT_EQ("{<z></z>}", fresh.log);
}

TEST(PplSaxParser, DocumentsAreReadAsUtf8WhateverTheirDeclaration)
{
    struct Case {
        const char* doc;
        PplStatus status;
        const char* text;
    };
    // The bytes \xc3\xa9 are one character in UTF-8 but would be two in ISO-8859-1. In the last
    // row \xe9 is a complete ISO-8859-1 character but only the start of a UTF-8 sequence, so it is
    // refused despite the declaration.
    const Case cases[] = {
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xc3\xa9</a>", 0, "\xc3\xa9"},
        {"<?xml version=\"1.0\" encoding=\"US-ASCII\"?><a>\xe2\x82\xac</a>", 0, "\xe2\x82\xac"},
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xe9</a>", PPL_STATUS_XML_INVALID_TOKEN, ""},
    };
    for (const Case& c : cases) {
        PplSaxParser parser;
        Recorder r;
        parser.SetHandler(&r);
        EXPECT_EQ(c.status, ParseAll(parser, c.doc)) << c.doc;
        // The log is compared only for rows that succeed; the text of the failing row is not used.
        if (c.status == 0) {
            EXPECT_EQ(std::string("{<a>[") + c.text + "]</a>}", r.log);
        }
    }
}

TEST(PplSaxParser, InternalEntitiesInContentArriveLiterally)
{
    PplSaxParser parser;
    Recorder r;
    parser.SetHandler(&r);
    // The declared entity reaches the handler as the raw reference, while the predefined &amp; is
    // decoded to "&". Both become part of the same run.
    EXPECT_EQ(0, ParseAll(parser, "<!DOCTYPE a [<!ENTITY e \"expanded\">]><a>x&e;y&amp;z</a>"));
    EXPECT_EQ("{<a>[x&e;y&z]</a>}", r.log);
    // In attribute values expat expands them.
    Recorder attr;
    parser.SetHandler(&attr);
    // The final chunk above reset the parser, so the entity has to be declared again.
    EXPECT_EQ(0, ParseAll(parser, "<!DOCTYPE a [<!ENTITY e \"expanded\">]><a k=\"&e;\"/>"));
    EXPECT_EQ("{<a k=expanded></a>}", attr.log);
}

TEST(PplSaxParser, EntityExpansionAttacksStayBounded)
{
    std::string dtd = "<!DOCTYPE a [<!ENTITY l0 \"lollollollollollollollollollol\">";
    // Each level refers ten times to the level below, so l9 stands for 10^9 copies of l0 although
    // the document itself stays small.
    for (int i = 1; i <= 9; ++i) {
        dtd += "<!ENTITY l" + std::to_string(i) + " \"";
        for (int j = 0; j < 10; ++j) {
            dtd += "&l" + std::to_string(i - 1) + ";";
        }
        dtd += "\">";
    }
    dtd += "]>";
    struct Case {
        std::string doc;
        bool mayFinish;
    };
    const Case cases[] = {
        {dtd + "<a>&l9;</a>", true},      // stays literal in content
        {dtd + "<a k=\"&l9;\"/>", false}, // expat's amplification limit
    };
    for (const Case& c : cases) {
        // Read anew for each case, because the peak may already have been raised by earlier cases
        // or tests.
        long before = MaxRssKb();
        auto t0 = std::chrono::steady_clock::now();
        PplSaxParser parser;
        Recorder r;
        parser.SetHandler(&r);
        PplStatus status = ParseAll(parser, c.doc);
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (c.mayFinish) {
            EXPECT_EQ(0, status);
            EXPECT_EQ("{<a>[&l9;]</a>}", r.log);
        } else {
            EXPECT_EQ(PPL_STATUS_FAILURE, status);
        }
        // Three gigabytes of expansion would exceed both bounds by far.
        EXPECT_LT(MaxRssKb() - before, 512L * 1024);
        EXPECT_LT(seconds, 60.0);
    }
}

TEST(PplSaxParser, LongEntityChainsAreRefusedBeforeTheyExhaustTheStack)
{
    // e<n> is "&e<n-1>;": expat expands such a chain in an attribute value by recursion,
    // one frame per link, while the amplification stays about 1.
    auto chain = [](int links) {
        // chain(3) declares e0 as "x", e1 as "&e0;" and e2 as "&e1;". The DTD is left open so that
        // a case can add an ATTLIST before closing it.
        std::string dtd = "<!DOCTYPE a [<!ENTITY e0 \"x\">";
        for (int i = 1; i < links; ++i) {
            dtd += "<!ENTITY e" + std::to_string(i) + " \"&e" + std::to_string(i - 1) + ";\">";
        }
        return dtd;
    };
    // The links are numbered from 0, so the top of chain(20000) is e19999 and the top of
    // chain(256) is e255.
    const std::string top = "&e" + std::to_string(19999) + ";";
    const std::string top256 = "&e255;";
    struct Case {
        std::string doc;
        PplStatus status;
        const char* log;
    };
    // The long chain is refused wherever it is used: in an attribute value, in a default value,
    // and in content, where a reference would only be passed on literally. The log "{}" shows that
    // the refusal comes before the root element is delivered. The chain of 256 is accepted, so the
    // limit must not be lowered below that.
    const Case cases[] = {
        {chain(20000) + "]><a k=\"" + top + "\"/>", PPL_STATUS_FAILURE, "{}"},
        {chain(20000) + "<!ATTLIST a k CDATA \"" + top + "\">]><a/>", PPL_STATUS_FAILURE, "{}"},
        {chain(20000) + "]><a>" + top + "</a>", PPL_STATUS_FAILURE, "{}"},
        {chain(256) + "]><a k=\"" + top256 + "\">" + top256 + "</a>", 0, "{<a k=x>[&e255;]</a>}"},
    };
    // Carries the case into the thread and the results back. It lives on the test's stack, so the
    // thread must be joined before the loop moves on. The status of -1 marks a parse that never
    // finished.
    struct Run {
        const Case* c;
        PplStatus status;
        std::string log;
    };
    for (const Case& c : cases) {
        Run run{&c, -1, ""};
        // A thread stack of the size native threads commonly get.
        pthread_attr_t attr;
        ASSERT_EQ(0, pthread_attr_init(&attr));
        // With 1 MiB for 20000 links there are only about 52 bytes per link, far too few for a
        // stack frame each, so a parser that followed the chain would crash here.
        ASSERT_EQ(0, pthread_attr_setstacksize(&attr, 1 << 20));
        pthread_t thread;
        ASSERT_EQ(0, pthread_create(
                         &thread, &attr,
                         [](void* arg) -> void* {
                             // pthread_create takes a plain function pointer, so the lambda cannot
                             // capture anything and gets its state through the argument.
                             Run* r = static_cast<Run*>(arg);
                             PplSaxParser parser;
                             Recorder recorder;
                             parser.SetHandler(&recorder);
                             r->status = ParseAll(parser, r->c->doc);
                             r->log = recorder.log;
                             return nullptr;
                         },
                         &run));
        // The results may be read only after the join, as nothing else orders the two threads.
        pthread_join(thread, nullptr);
        pthread_attr_destroy(&attr);
        // The documents are very long, so a failure prints only the last 40 characters, where the
        // cases differ.
        EXPECT_EQ(c.status, run.status) << c.doc.substr(c.doc.size() - 40);
        EXPECT_EQ(c.log, run.log);
    }
}

TEST(PplSaxParser, ExternalEntitiesAreNeverLoaded)
{
    // mkstemp replaces the X characters in place, so this must be a writable array; afterwards it
    // holds the real file name.
    char path[] = "/tmp/pirl_sax_entity_XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    const char secret[] = "SECRET-CONTENT<!ENTITY leaked \"LEAKED\">";
    // The size minus 1 leaves the terminating NUL out of the file.
    ASSERT_EQ(static_cast<ssize_t>(sizeof secret - 1), write(fd, secret, sizeof secret - 1));
    close(fd);
    const std::string url = std::string("file://") + path;

    struct Case {
        std::string doc;
        PplStatus status;
        const char* log;
    };
    // The file is named in four ways: as an entity used in content, as one used in an attribute,
    // as a parameter entity and as the external DTD subset. XML forbids the second, hence the
    // failure. In the last two the unread DTD might have declared "leaked", so the reference is
    // skipped and leaves an empty value, whereas without any DTD an undeclared entity is an error.
    const Case cases[] = {
        {"<!DOCTYPE a [<!ENTITY x SYSTEM \"" + url + "\">]><a>&x;</a>", 0, "{<a>[&x;]</a>}"},
        {"<!DOCTYPE a [<!ENTITY x SYSTEM \"" + url + "\">]><a k=\"&x;\"/>", PPL_STATUS_FAILURE, nullptr},
        // Had the file been read, "leaked" would be declared and expand to LEAKED.
        {"<!DOCTYPE a [<!ENTITY % p SYSTEM \"" + url + "\">%p;]><a k=\"&leaked;\">t</a>", 0,
         "{<a k=>[t]</a>}"},
        {"<!DOCTYPE a SYSTEM \"" + url + "\"><a k=\"&leaked;\">t</a>", 0, "{<a k=>[t]</a>}"},
    };
    for (const Case& c : cases) {
        PplSaxParser parser;
        Recorder r;
        parser.SetHandler(&r);
        EXPECT_EQ(c.status, ParseAll(parser, c.doc)) << c.doc;
        EXPECT_EQ(std::string::npos, r.log.find("SECRET"));
        EXPECT_EQ(std::string::npos, r.log.find("LEAKED"));
        // A null log marks the row whose callbacks are not pinned down; the two searches above
        // still apply to it.
        if (c.log) {
            EXPECT_EQ(c.log, r.log) << c.doc;
        }
    }
    unlink(path);
}

TEST(PplSaxParser, StopFromAHandlerEndsTheParse)
{
    PplSaxParser parser;
    // Stop is accepted only while a parse is running, which in practice means from a callback.
    EXPECT_EQ(PPL_STATUS_INVALID, parser.Stop());
    Recorder r;
    r.stopper = &parser;
    r.stopAt = "b";
    parser.SetHandler(&r);
    // A stop ends the parse as an expat abort, which maps to the general failure and has no status
    // of its own.
    EXPECT_EQ(PPL_STATUS_FAILURE, ParseAll(parser, "<a><b>t</b><c/></a>"));
    // Nothing is delivered after the stop, not even the end tags of the open elements, but the end
    // of the document still is.
    EXPECT_EQ("{<a><b>}", r.log);
    // A stop inside a non-final chunk keeps failing until the final chunk resets.
    Recorder again;
    again.stopper = &parser;
    again.stopAt = "b";
    parser.SetHandler(&again);
    EXPECT_EQ(PPL_STATUS_FAILURE, parser.Parse("<a><b>", 6, false));
    // With the stopper gone and the rest well formed, the next failure can only come from the
    // earlier stop.
    again.stopper = nullptr;
    EXPECT_EQ(PPL_STATUS_FAILURE, parser.Parse("</b></a>", 8, true));
    EXPECT_EQ(0, ParseAll(parser, "<d/>"));
}

TEST(PplSaxParser, AttributeListAllocationFailureStopsTheParse)
{
    PplSaxParser parser;
    Recorder r;
    parser.SetHandler(&r);
    // The counter says how many more allocations succeed before one fails, and returns to -1,
    // meaning off, once it has fired. It is global, so each test sets it back to -1 right after
    // the parse.
    g_failAfter = 0;
    EXPECT_EQ(PPL_STATUS_NO_MEMORY, ParseAll(parser, "<a>t<b/></a>"));
    g_failAfter = -1;
    // The attribute list is made before the start tag is delivered, so without a list the handler
    // never sees the element.
    EXPECT_EQ("{}", r.log);
    // The failure of the second start tag leaves the first one delivered.
    Recorder second;
    parser.SetHandler(&second);
    // Without reuse each start tag makes its own list: the one allowed allocation serves <a>, and
    // <b> is the tag that fails.
    g_failAfter = 1;
    EXPECT_EQ(PPL_STATUS_NO_MEMORY, ParseAll(parser, "<a>t<b/><c/></a>"));
    g_failAfter = -1;
    EXPECT_EQ("{<a>[t]}", second.log);
    Recorder fresh;
    parser.SetHandler(&fresh);
    EXPECT_EQ(0, ParseAll(parser, "<a/>"));
}

TEST(PplSaxParser, ReentrantParseAndResetAreRefused)
{
    struct Nested : Recorder {
        PplSaxParser* parser = nullptr;
        PplStatus nestedParse = 0;
        PplStatus nestedReset = 0;
        PplStatus StartElement(void* u, const char* n, unsigned long l, PplSaxAttrList* a) override
        {
            // Runs for each start tag and keeps the latest result. The refused calls must leave
            // the outer parse untouched, which the complete log below confirms.
            nestedParse = parser->Parse("<x/>", 4, true);
            nestedReset = parser->Reset();
            return Recorder::StartElement(u, n, l, a);
        }
    };
    PplSaxParser parser;
    Nested h;
    h.parser = &parser;
    parser.SetHandler(&h);
    EXPECT_EQ(0, ParseAll(parser, "<a><b/></a>"));
    EXPECT_EQ(PPL_STATUS_INVALID, h.nestedParse);
    EXPECT_EQ(PPL_STATUS_INVALID, h.nestedReset);
    EXPECT_EQ("{<a><b></b></a>}", h.log);
    // The same Reset succeeds once no callback is running.
    EXPECT_EQ(0, parser.Reset());
    // A null buffer is refused when the length is not 0.
    EXPECT_EQ(PPL_STATUS_INVALID, parser.Parse(nullptr, 3, true));
}

TEST(PplSaxParser, LongInputsGoToExpatInPieces)
{
    const std::string doc = "<root><t>hello world, a longer text run</t><e k=\"v\"/></root>";
    struct Case {
        unsigned long piece;
        bool isFinal;
        PplStatus status;
    };
    // Sizes around the document length test the boundary: one less leaves a last piece of a single
    // byte, the exact length gives one full piece, and one more is never filled.
    const Case cases[] = {
        {1, true, 0},
        {2, true, 0},
        {7, true, 0},
        {doc.size() - 1, true, 0},
        {doc.size(), true, 0},
        {doc.size() + 1, true, 0},
        {3, false, PPL_STATUS_XML_NOT_FINAL},
    };
    for (const Case& c : cases) {
        pplSaxExpatParser engine;
        ASSERT_TRUE(engine.IsMemoryAllocated());
        engine.SetMaxPieceLength(c.piece);
        Recorder r;
        engine.SetHandler(&r);
        EXPECT_EQ(c.status, engine.Parse(doc.data(), doc.size(), c.isFinal)) << c.piece;
        // Pieces are internal to one Parse call, so unlike separate chunks they do not repeat the
        // document callbacks.
        EXPECT_EQ(1, r.starts);
        if (c.isFinal) {
            // Only the last piece may be marked final to expat; marking an earlier one would end
            // the document in the middle.
            EXPECT_EQ("<root><t>[hello world, a longer text run]</t><e k=v></e></root>", Body(r.log));
        }
        // The text has 30 characters, so pieces of up to 7 bytes cannot hold it and it must arrive
        // in several runs.
        if (c.piece < 10) {
            EXPECT_GT(r.runs.size(), 1u) << "the text was not split at piece boundaries";
        }
    }
    // An error in an early piece ends the call with that error.
    pplSaxExpatParser engine;
    // With 4 bytes at a time the pieces are "<a><" and "/b><", so the mismatch is found in the
    // second one and the rest is not needed.
    engine.SetMaxPieceLength(4);
    Recorder r;
    engine.SetHandler(&r);
    const std::string bad = "<a></b><c>more text that is never read</c></a>";
    EXPECT_EQ(PPL_STATUS_XML_TAG_MISMATCH, engine.Parse(bad.data(), bad.size(), true));
    EXPECT_EQ("{<a>}", r.log);
}

TEST(PplSaxAttrList, LookupByPrefixAndByIndex)
{
    // Names and values alternate, and a null name ends the list. The order matters: "ab" stands
    // before "a" and "xmlns:avx" before "xmlns:av", so a plain prefix match hits the longer name
    // first.
    const char* pairs[] = {"ab", "1", "a", "2", "xmlns:avx", "3", "xmlns:av", "4", nullptr, nullptr};
    PplSaxAttrListImpl list(pairs);
    EXPECT_TRUE(list.IsMemoryAllocated());
    EXPECT_EQ(4, list.Length());

    struct Case {
        const char* name;
        unsigned long n;
        const char* value; // null: no match
    };
    // Only the first n characters are compared. "a" with 1 matches "ab", but with 2 it also
    // compares the NUL, passes over "ab" and finds "a". In the same way 9 covers the 8 characters
    // of "xmlns:av" and its NUL.
    const Case cases[] = {
        {"a", 1, "1"},                              // "ab" begins with "a" and comes first
        {"ab", 2, "1"},       {"a", 2, "2"},        // includes the NUL: only "a" itself
        {"abc", 2, "1"},      {"xmlns:av", 8, "3"}, // the prefix match finds "xmlns:avx" first
        {"xmlns:av", 9, "4"}, {"zz", 2, nullptr},
    };
    for (const Case& c : cases) {
        long index = list.GetIndex(c.name, static_cast<long>(c.n));
        if (c.value) {
            PplSaxAttr* a = list.GetAttribute(c.name, c.n);
            ASSERT_NE(nullptr, a) << c.name;
            EXPECT_STREQ(c.value, a->GetValue()) << c.name;
            // The index counts entries of the flat array and not attributes: "a" is the second
            // attribute, but its index is 2. It must not be passed to GetAttribute.
            EXPECT_STREQ(pairs[index], a->GetName());
            EXPECT_EQ(strlen(a->GetName()), a->GetNameLength());
            EXPECT_EQ(1u, a->GetValueLength());
        } else {
            EXPECT_EQ(-1, index);
        }
    }
    // A miss returns the object the last successful lookup by name returned.
    PplSaxAttr* last = list.GetAttribute("a", 2);
    EXPECT_EQ(last, list.GetAttribute("zz", 2));
    EXPECT_EQ(-1, list.GetIndex(nullptr, 1));

    // By index: out of range gives the previous object (null before any).
    PplSaxAttrListImpl fresh(pairs);
    EXPECT_EQ(nullptr, fresh.GetAttribute(5));
    PplSaxAttr* second = fresh.GetAttribute(1);
    ASSERT_NE(nullptr, second);
    EXPECT_STREQ("a", second->GetName());
    EXPECT_EQ(second, fresh.GetAttribute(5));
    EXPECT_EQ(second, fresh.GetAttribute(-1));
    // Index 4 equals the length and is the first one out of range; it behaves like 5 and -1.
    EXPECT_EQ(second, fresh.GetAttribute(4));
    EXPECT_STREQ("xmlns:av", fresh.GetAttribute(3)->GetName());
}

TEST(PplSaxAttrList, OwnedStorageHasAFixedCapacity)
{
    // The number is the capacity in pairs, so the third AddAttribute that would otherwise be valid
    // is refused. The refused calls before it use up no room.
    PplSaxAttrListImpl list(2);
    ASSERT_TRUE(list.IsMemoryAllocated());
    EXPECT_EQ(PPL_STATUS_INVALID, list.AddAttribute("", "v"));
    EXPECT_EQ(PPL_STATUS_INVALID, list.AddAttribute(nullptr, "v"));
    EXPECT_EQ(PPL_STATUS_INVALID, list.AddAttribute("n", nullptr));
    EXPECT_EQ(0, list.AddAttribute("n1", "v1"));
    EXPECT_EQ(0, list.AddAttribute("n2", "v2"));
    EXPECT_EQ(PPL_STATUS_INVALID, list.AddAttribute("n3", "v3"));
    EXPECT_EQ(2, list.Length());
    EXPECT_STREQ("v2", list.GetAttribute("n2", 2)->GetValue());
    // Clear drops the entries but keeps the storage, so adding works again without an allocation
    // of more room.
    list.Clear();
    EXPECT_EQ(0, list.Length());
    EXPECT_EQ(-1, list.GetIndex("n1", 2));
    EXPECT_EQ(0, list.AddAttribute("n3", "v3"));
    EXPECT_STREQ("n3", list.GetAttribute(0)->GetName());

    // A capacity of 0 is a valid, always full list, not an allocation failure.
    PplSaxAttrListImpl empty(0);
    EXPECT_TRUE(empty.IsMemoryAllocated());
    EXPECT_EQ(PPL_STATUS_INVALID, empty.AddAttribute("n", "v"));

    // A wrapped array is never written to.
    const char* pairs[] = {"a", "1", nullptr, nullptr, "spare", "x"};
    PplSaxAttrListImpl wrapped(pairs);
    EXPECT_EQ(PPL_STATUS_INVALID, wrapped.AddAttribute("b", "2"));
    // Clearing a wrapped list makes only the list empty and leaves the caller's array as it was.
    wrapped.Clear();
    EXPECT_EQ(0, wrapped.Length());
    EXPECT_STREQ("a", pairs[0]);
    EXPECT_EQ(nullptr, pairs[2]);
    PplSaxAttrListImpl none(static_cast<const char**>(nullptr));
    EXPECT_EQ(0, none.Length());
    EXPECT_EQ(nullptr, none.GetAttribute(0));
}

// One list serves every start tag: re-pointed at another array it counts that array's
// pairs, forgets the objects returned before, and lookups never allocate.
TEST(PplSaxAttrList, WrappedListIsRepointedAndLooksUpWithoutAllocating)
{
    const char* first[] = {"a", "1", "b", "2", nullptr, nullptr};
    const char* second[] = {"c", "3", nullptr, nullptr};
    PplSaxAttrListImpl list(first);
    g_failAfter = 0; // the next allocation would fail
    // Both results are read only later, so a lookup by name must not overwrite the object that a
    // lookup by index returned.
    PplSaxAttr* byIndex = list.GetAttribute(1);
    PplSaxAttr* byName = list.GetAttribute("a", 1);
    // The counter turns to -1 when the failure fires, so a value other than -1 means that no
    // allocation was tried.
    bool allocated = g_failAfter.load() == -1;
    g_failAfter = -1;
    EXPECT_FALSE(allocated);
    ASSERT_NE(nullptr, byIndex);
    ASSERT_NE(nullptr, byName);
    EXPECT_STREQ("2", byIndex->GetValue());
    EXPECT_STREQ("1", byName->GetValue());
    list.Wrap(second);
    EXPECT_EQ(1, list.Length());
    EXPECT_EQ(nullptr, list.GetAttribute(5)); // nothing returned since the re-pointing
    EXPECT_EQ(nullptr, list.GetAttribute("zz", 2));
    EXPECT_STREQ("c", list.GetAttribute(0)->GetName());
    list.Wrap(nullptr);
    EXPECT_EQ(0, list.Length());
}

TEST(PplSaxAttrList, ReserveEmptiesAndGrowsOwnStorage)
{
    PplSaxAttrListImpl list(2);
    ASSERT_TRUE(list.IsMemoryAllocated());
    EXPECT_EQ(0, list.AddAttribute("n1", "v1"));
    ASSERT_TRUE(list.Reserve(1)); // room enough: kept, emptied
    EXPECT_EQ(0, list.Length());
    // Five exceeds the capacity of 2, so new storage is needed; it then takes exactly five
    // entries.
    ASSERT_TRUE(list.Reserve(5));
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(0, list.AddAttribute("n", "v"));
    }
    EXPECT_EQ(PPL_STATUS_INVALID, list.AddAttribute("n", "v"));
    g_failAfter = 0;
    // A failed growth still empties the list, so its entries are lost although its storage is
    // kept.
    EXPECT_FALSE(list.Reserve(50));
    g_failAfter = -1;
    EXPECT_EQ(0, list.Length());
    EXPECT_EQ(0, list.AddAttribute("n", "v")); // the old storage stays usable
    const char* pairs[] = {"a", "1", nullptr, nullptr};
    PplSaxAttrListImpl wrapped(pairs);
    // A wrapped list has no storage of its own to grow, so even a small request is refused.
    EXPECT_FALSE(wrapped.Reserve(1));
}

// With the list reused, only the first start tag allocates it; every later start tag sees
// its own attributes in the same list.
TEST(PplSaxParser, ReusedAttributeListIsMadeOnceAndRepointed)
{
    PplSaxParser parser;
    parser.SetAttributeListReuse(true);
    Recorder failing;
    parser.SetHandler(&failing);
    // Making the list fails on the first start tag. The parser must not take it as made, or the
    // parses below would have no list to point at the attributes.
    g_failAfter = 0;
    EXPECT_EQ(PPL_STATUS_NO_MEMORY, ParseAll(parser, "<a x=\"1\"/>"));
    g_failAfter = -1;
    EXPECT_EQ("{}", failing.log);

    Recorder r;
    parser.SetHandler(&r);
    g_failAfter = 1; // the list may be made; any further allocation would fail
    // One allowed allocation has to serve four start tags, a, b and c here and d in the next
    // document, so the list also survives the reset between documents.
    EXPECT_EQ(0, ParseAll(parser, "<a x=\"1\" y=\"2\"><b z=\"3\"/>t<c/></a>"));
    EXPECT_EQ(0, ParseAll(parser, "<d w=\"4\"/>"));
    // A second allocation would have fired the failure and turned the counter to -1.
    bool second = g_failAfter.load() == -1;
    g_failAfter = -1;
    EXPECT_FALSE(second);
    // The t follows the end of <b/>, so it is missing by the usual rule for text and not because
    // of the reused list.
    EXPECT_EQ("{<a x=1 y=2><b z=3></b><c></c></a>}{<d w=4></d>}", r.log);
}
