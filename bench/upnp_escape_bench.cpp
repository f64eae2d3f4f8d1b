// The XML escaping every large Browse answer goes through: measuring, then escaping, a
// 200 KB DIDL-Lite-like text (MB/s for each).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "UpnpDaUtil.h"

namespace
{
// Builds one listing of at least 200 KB on first use, shares it between the two benchmarks, and
// times the length measurement and the escaping over it separately. The escaping benchmark sizes
// its buffer with one measuring call before its loop, so that cost stays out of its figure. Both
// report the bytes of the input, not of the longer escaped text, so their rates can be compared
// directly.
std::string makeListing(size_t bytes)
{
    std::string doc = "<DIDL-Lite xmlns=\"urn:schemas-upnp-org:metadata-1-0/DIDL-Lite/\" "
                      "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
                      "xmlns:upnp=\"urn:schemas-upnp-org:metadata-1-0/upnp/\">";
    for (int i = 0; doc.size() < bytes; ++i) {
        std::string n = std::to_string(i);
        doc += "<item id=\"" + n + "\" parentID=\"music\" restricted=\"1\"><dc:title>Track " + n +
               " &amp; friends (live)</dc:title><upnp:artist>Some Artist</upnp:artist>"
               "<upnp:class>object.item.audioItem.musicTrack</upnp:class>"
               "<res protocolInfo=\"http-get:*:audio/mpeg:DLNA.ORG_PN=MP3;DLNA.ORG_OP=01\" size=\"4812345\">"
               "http://198.18.0.1:8200/MediaItems/" +
               n + ".mp3</res></item>";
    }
    doc += "</DIDL-Lite>";
    return doc;
}

const std::string& listing()
{
    // Built once, by whichever benchmark asks first, and before that benchmark's timed loop
    // starts.
    static const std::string doc = makeListing(200 * 1024);
    return doc;
}

void BM_GetEscapedXMLLength(benchmark::State& state)
{
    const std::string& doc = listing();
    for (auto _ : state) {
        benchmark::DoNotOptimize(UpnpDaUtilGetEscapedXMLLength(doc.c_str()));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(doc.size()));
}
BENCHMARK(BM_GetEscapedXMLLength);

void BM_EscapeXML(benchmark::State& state)
{
    const std::string& doc = listing();
    std::vector<char> out(UpnpDaUtilGetEscapedXMLLength(doc.c_str()) + 1);
    for (auto _ : state) {
        benchmark::DoNotOptimize(UpnpDaUtilEscapeXML(out.data(), doc.c_str(), out.size()));
        // Makes the stores into the buffer count as observed, so they cannot be optimised away.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(doc.size()));
}
BENCHMARK(BM_EscapeXML);
} // namespace
