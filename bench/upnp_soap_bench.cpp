// The SOAP hot path of every browse: writing a Browse request, and reading a Browse
// response of about 200 KB whose Result is an escaped DIDL-Lite listing (documents per
// second and MB/s).
#include <benchmark/benchmark.h>

#include <string>

#include "VaskXmlSchemaParser.h"
#include "upnpSoapRequest.h"
#include "upnpSoapResponseSchema.h"

namespace
{

// Times the two directions of a Browse exchange. The write benchmark fills a fresh request with
// six arguments on each pass and serialises it, while the read benchmark parses one prepared
// response with a new response, schema and parser each pass. Both give Report the size of one
// document, which it multiplies by the number of passes. Freeing the serialised text and removing
// the parsed arguments happen inside the loops, so they are part of the measured time.
const char kCds1[] = "urn:schemas-upnp-org:service:ContentDirectory:1";

std::string MakeResponse(size_t bytes)
{
    std::string didl = "&lt;DIDL-Lite xmlns=&quot;urn:schemas-upnp-org:metadata-1-0/DIDL-Lite/&quot; "
                       "xmlns:dc=&quot;http://purl.org/dc/elements/1.1/&quot; "
                       "xmlns:upnp=&quot;urn:schemas-upnp-org:metadata-1-0/upnp/&quot;&gt;";
    // The namespace here is the same constant the read benchmark hands to its schema, so the two
    // agree.
    const std::string head =
        "<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
        "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"><s:Body>"
        "<u:BrowseResponse xmlns:u=\"" +
        std::string(kCds1) + "\"><Result>";
    const std::string tail = "&lt;/DIDL-Lite&gt;</Result><NumberReturned>500</NumberReturned>"
                             "<TotalMatches>12000</TotalMatches><UpdateID>42</UpdateID></u:BrowseResponse>"
                             "</s:Body></s:Envelope>";
    // Head and tail count towards the target, so the finished document passes it by less than one
    // item.
    for (int i = 0; head.size() + didl.size() + tail.size() < bytes; ++i) {
        const std::string n = std::to_string(i);
        // The title's ampersand is escaped twice: &amp;amp; becomes &amp; when the Result is
        // unescaped, which is still valid inside the inner DIDL-Lite text.
        didl += "&lt;item id=&quot;" + n +
                "&quot; parentID=&quot;music&quot; restricted=&quot;1&quot;&gt;"
                "&lt;dc:title&gt;Track " +
                n +
                " &amp;amp; friends&lt;/dc:title&gt;"
                "&lt;upnp:class&gt;object.item.audioItem.musicTrack&lt;/upnp:class&gt;"
                "&lt;res protocolInfo=&quot;http-get:*:audio/mpeg:DLNA.ORG_PN=MP3&quot;&gt;"
                "http://192.168.1.20:50001/content/" +
                n + ".mp3&lt;/res&gt;&lt;/item&gt;";
    }
    return head + didl + tail;
}

void Report(benchmark::State& state, size_t size)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
    state.counters["docs/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["MB/s"] =
        benchmark::Counter(static_cast<double>(state.iterations() * size) / 1e6, benchmark::Counter::kIsRate);
}

void BM_WriteBrowseRequest(benchmark::State& state)
{
    // Writable arrays, so each row can be passed as a plain char pointer. The longest entries,
    // RequestedCount (14) and BrowseDirectChildren (20), fit with their terminators.
    char names[6][16] = {"ObjectID",      "BrowseFlag",     "Filter",
                         "StartingIndex", "RequestedCount", "SortCriteria"};
    char values[6][32] = {"64$1$2", "BrowseDirectChildren", "*", "0", "500", "+dc:title"};
    // Holds the length from the latest pass; the arguments are the same every time.
    size_t total = 0;
    for (auto _ : state) {
        upnpSoapRequest request;
        request.SetServiceType(kCds1);
        request.SetActionName("Browse");
        for (int i = 0; i < 6; ++i) {
            request.AddArgument(names[i], values[i]);
        }
        char* text = nullptr;
        unsigned long length = 0;
        if (request.Serialize(204800, &text, &length) != 0) {
            state.SkipWithError("the writer failed");
        }
        total = length;
        delete[] text;
    }
    Report(state, total);
}
BENCHMARK(BM_WriteBrowseRequest);

void BM_ReadBrowseResponse(benchmark::State& state)
{
    static const std::string doc = MakeResponse(200 * 1024);
    for (auto _ : state) {
        upnpSoapResponse response;
        upnpSoapResponseSchema schema(&response, kCds1, "Browse", 25);
        VaskXmlSchemaParser parser;
        parser.SetSchema(&schema);
        // The four arguments are Result, NumberReturned, TotalMatches and UpdateID.
        if (parser.Parse(doc.c_str()) != 0 || schema.GetStatus() != 0 || response.GetArgumentNum() != 4) {
            state.SkipWithError("the reader refused the document");
        }
        response.RemoveAllArguments(true);
    }
    Report(state, doc.size());
}
BENCHMARK(BM_ReadBrowseResponse)->Unit(benchmark::kMicrosecond);

} // namespace
