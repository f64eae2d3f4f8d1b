// The schema reader against bare expat (no-op callbacks) on the same generated documents of
// 6 MB and 60 KB, a DIDL-Lite-like listing with attributes, entities, the "av" namespace
// and undescribed subtrees: MB/s for each, the time ratio, and the heap allocations per
// element (all of them, and those beyond the texts handed to the reader).
#include <benchmark/benchmark.h>
#include <expat.h>

#include <string>

#include "PirlBenchSupport.h"
#include "VaskXmlSchema.h"
#include "VaskXmlSchemaParser.h"

namespace
{

// Runs the schema reader and bare expat over the same listings and reports throughput and
// allocations per element for both. The bare run reads the allocation counter around its whole
// loop, parser creation included, while the schema run reads it only around Parse and sums the
// differences. Listing frees the texts it is handed and counts them, which lets Report separate
// those allocations from the rest. Report expects totals over all passes and divides them by
// elements times passes.
typedef VaskXmlSchemaElement E;

// The first two numbers of a row are its id and its parent's id: protocolInfo is 9 under 8 (res),
// which lies under 2 (item). The documents also carry a restricted attribute and a desc subtree
// that have no row here.
const E::nodeDesc kListing[] = {
    {1, 0, "DIDL-Lite", E::TYPE_ELEMENT, 1, 1, 1, 0},      {2, 1, "item", E::TYPE_ELEMENT, 0, 0, 8, 100000},
    {3, 2, "id", E::TYPE_ATTRIBUTE, 1, 1, 0, 0},           {4, 2, "parentID", E::TYPE_ATTRIBUTE, 1, 1, 0, 0},
    {5, 2, "dc:title", E::TYPE_TEXT, 1, 1, 0, 0},          {6, 2, "upnp:artist", E::TYPE_TEXT, 0, 1, 0, 0},
    {7, 2, "upnp:class", E::TYPE_TEXT, 1, 1, 0, 0},        {8, 2, "res", E::TYPE_TEXT, 0, 4, 2, 0},
    {9, 8, "protocolInfo", E::TYPE_ATTRIBUTE, 1, 1, 0, 0}, {10, 8, "size", E::TYPE_ATTRIBUTE, 0, 1, 0, 0},
    {11, 2, "av:rating", E::TYPE_TEXT, 0, 1, 0, 0},
};

std::string MakeDocument(size_t bytes)
{
    std::string doc = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<DIDL-Lite xmlns=\"urn:schemas-upnp-org:metadata-1-0/DIDL-Lite/\" "
                      "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
                      "xmlns:upnp=\"urn:schemas-upnp-org:metadata-1-0/upnp/\" "
                      "xmlns:av=\"urn:schemas-tavo-com:av\">\n";
    for (int i = 0; doc.size() < bytes; ++i) {
        std::string n = std::to_string(i);
        doc += "<item id=\"" + n +
               "\" parentID=\"music\" restricted=\"1\">\n"
               "  <dc:title>Track " +
               n +
               " &amp; friends (live)</dc:title>\n"
               "  <upnp:artist>Some Artist</upnp:artist>\n"
               "  <upnp:class>object.item.audioItem.musicTrack</upnp:class>\n"
               "  <res protocolInfo=\"http-get:*:audio/mpeg:DLNA.ORG_PN=MP3;DLNA.ORG_OP=01\" size=\"4" +
               n + "\">http://192.168.1.20:50001/content/" + n +
               ".mp3</res>\n"
               "  <av:rating>3</av:rating>\n"
               "  <desc id=\"x\"><extra><inner>undescribed</inner></extra></desc>\n"
               "</item>\n";
    }
    doc += "</DIDL-Lite>\n";
    return doc;
}

// Argument: the document size in KB.
const std::string& Document(int64_t kb)
{
    // Both texts are built on the first call, whichever size is asked for, and before the caller's
    // timed loop. The choice is a threshold: 60 gives the small one, 6000 the large one.
    static const std::string large = MakeDocument(6 * 1000 * 1000);
    static const std::string small = MakeDocument(60 * 1000);
    return kb >= 1000 ? large : small;
}

// Counts each '<' that does not open an end tag, a declaration or a comment. Text content must
// hold no raw '<', which is true of the generated documents. One generated item counts nine: item,
// its six direct children, and extra and inner within desc.
size_t CountElements(const std::string& doc)
{
    size_t n = 0;
    for (size_t i = 0; i + 1 < doc.size(); ++i) {
        if (doc[i] == '<' && doc[i + 1] != '/' && doc[i + 1] != '?' && doc[i + 1] != '!') {
            ++n;
        }
    }
    return n;
}

class Listing : public VaskXmlSchema
{
  public:
    Listing() : VaskXmlSchema(kListing, sizeof kListing / sizeof kListing[0], 127)
    {
        RegisterNameSpace("av", "urn:schemas-tavo-com:av");
    }
    // A sum of element ids, not a count: an item whose five text elements are all handed over adds
    // 5 + 6 + 7 + 8 + 11 = 37. The benchmark only requires it not to stay zero.
    size_t texts = 0;
    size_t handed = 0; // texts handed over, each one allocation of the reader's
    int EnterElement(int, const char*, PplSaxAttrList*) override { return 0; }
    // A text element's buffer belongs to this handler, which counts it and then frees it with
    // delete[].
    int LeaveElement(int id, const char*, const char* text) override
    {
        if (text && getCurrentElement()->GetType() == E::TYPE_TEXT) {
            texts += id;
            ++handed;
            delete[] text;
        }
        return 0;
    }
};

void XMLCALL NoStart(void*, const XML_Char*, const XML_Char**) {}
void XMLCALL NoEnd(void*, const XML_Char*) {}
void XMLCALL NoText(void*, const XML_Char*, int) {}
void Report(benchmark::State& state, const std::string& doc, uint64_t allocations, uint64_t handed)
{
    const size_t size = doc.size();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
    state.counters["MB/s"] =
        benchmark::Counter(static_cast<double>(state.iterations() * size) / 1e6, benchmark::Counter::kIsRate);
    const double elements = static_cast<double>(CountElements(doc)) * static_cast<double>(state.iterations());
    if (elements > 0) {
        state.counters["allocs/elem"] = static_cast<double>(allocations) / elements;
        // The subtraction is unsigned, so handed must not exceed allocations. If an item's five
        // texts were its only allocations, its nine elements would give about 0.56 per element
        // above and 0 here.
        state.counters["beyond texts"] = static_cast<double>(allocations - handed) / elements;
    }
}

void BM_BareExpat(benchmark::State& state)
{
    const std::string& doc = Document(state.range(0));
    uint64_t before = pirlbench::Allocations().load();
    for (auto _ : state) {
        XML_Parser parser = XML_ParserCreate("UTF-8");
        XML_SetElementHandler(parser, NoStart, NoEnd);
        XML_SetCharacterDataHandler(parser, NoText);
        if (XML_Parse(parser, doc.data(), static_cast<int>(doc.size()), XML_TRUE) != XML_STATUS_OK) {
            state.SkipWithError("expat refused the document");
        }
        XML_ParserFree(parser);
    }
    Report(state, doc, pirlbench::Allocations().load() - before, 0);
}
BENCHMARK(BM_BareExpat)->Arg(60)->Arg(6000)->Unit(benchmark::kMillisecond);

void BM_SchemaReader(benchmark::State& state)
{
    const std::string& doc = Document(state.range(0));
    uint64_t allocations = 0;
    uint64_t handed = 0;
    for (auto _ : state) {
        // The reader and the parser are made outside the count: once per document, not per element.
        state.PauseTiming();
        Listing* reader = new Listing;
        VaskXmlSchemaParser* parser = new VaskXmlSchemaParser;
        parser->SetSchema(reader);
        state.ResumeTiming();
        uint64_t before = pirlbench::Allocations().load();
        if (parser->Parse(doc.c_str()) != 0 || reader->GetStatus() != 0 || reader->texts == 0) {
            state.SkipWithError("the reader refused the document");
        }
        allocations += pirlbench::Allocations().load() - before;
        // Each pass has a new reader whose count starts at zero, so adding it gives the total for
        // all passes.
        handed += reader->handed;
        benchmark::DoNotOptimize(reader->texts);
        state.PauseTiming();
        delete parser;
        delete reader;
        state.ResumeTiming();
    }
    Report(state, doc, allocations, handed);
}
BENCHMARK(BM_SchemaReader)->Arg(60)->Arg(6000)->Unit(benchmark::kMillisecond);

// The lambda runs during static initialisation, so the pair is registered before main starts. The
// two strings must match the benchmark function names.
const bool kPairs = [] {
    pirlbench::Pairs().push_back({"BM_SchemaReader", "BM_BareExpat"});
    return true;
}();

} // namespace

PIRL_BENCHMARK_MAIN()
