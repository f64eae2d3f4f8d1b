// Receiving request heads through ReceiveHeader from an in-memory peer that delivers each
// head in one piece, against the http_parser library on the same bytes (with pointers only,
// and with every field name and value copied into strings): heads per second, bytes per
// second (flat when the cost per field is constant) and heap allocations per head, for the
// typical head of fifteen fields and for heads of 3, 60 and 200 fields.
#include <benchmark/benchmark.h>

#include <string.h>

#include <string>
#include <vector>

#include "PirlBenchSupport.h"
#include "PirlFakeSocket.h"
#include "VaskHttpServerConnection.h"
#include "VaskStatus.h"

#ifdef PIRL_HAVE_HTTP_PARSER
#include <http_parser.h>
#endif

namespace
{

const char kTypical[] = "GET /MediaItems/1234.mp3?res=1 HTTP/1.1\r\n"
                        "Host: 192.168.1.20:50001\r\n"
                        "User-Agent: DLNADOC/1.50 Player/2.0 UPnP/1.0\r\n"
                        "Accept: */*\r\n"
                        "Accept-Language: en-US,en;q=0.9\r\n"
                        "Accept-Encoding: identity\r\n"
                        "Connection: keep-alive\r\n"
                        "Range: bytes=0-\r\n"
                        "transferMode.dlna.org: Streaming\r\n"
                        "getcontentFeatures.dlna.org: 1\r\n"
                        "TimeSeekRange.dlna.org: npt=0.000-\r\n"
                        "Pragma: getIfoFileURI.dlna.org\r\n"
                        "X-AV-Client-Info: av=5.0; cn=\"Example\"; mn=\"Player\"; mv=\"2.0\";\r\n"
                        "Cache-Control: no-cache\r\n"
                        "Referer: http://192.168.1.20:50001/\r\n"
                        "If-Modified-Since: Sat, 27 Dec 2025 10:00:00 GMT\r\n"
                        "\r\n";

// Argument 15 is the typical head; any other count a head of that many distinct fields.
std::string Head(int fields)
{
    if (fields == 15) {
        return kTypical;
    }
    std::string head = "GET /MediaItems/1234.mp3?res=1 HTTP/1.1\r\nHost: 192.168.1.20:50001\r\n";
    for (int i = 1; i < fields; ++i) {
        head += "X-Field-" + std::to_string(i) + ": value " + std::to_string(i * 7919) + "; q=0.5\r\n";
    }
    return head + "\r\n";
}

void Report(benchmark::State& state, size_t bytes, uint64_t allocations)
{
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
    state.counters["allocs/head"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}

void BM_ReceiveHeader(benchmark::State& state)
{
    const int fields = static_cast<int>(state.range(0));
    const std::string head = Head(fields);
    VaskHttpServerConnection conn;
    PirlFakeSocket* socket = new PirlFakeSocket;
    socket->AddPiece(head);
    conn.Initialize(socket);
    uint64_t before = pirlbench::Allocations().load();
    for (auto _ : state) {
        socket->Rewind();
        conn.Initialize();
        int result = conn.ReceiveHeader(5000);
        if (result != VASK_OK || conn.GetRequest()->Size() != static_cast<unsigned int>(fields)) {
            state.SkipWithError("head not received");
            break;
        }
        benchmark::DoNotOptimize(conn.GetRequest()->GetHeader("Host"));
    }
    Report(state, head.size(), pirlbench::Allocations().load() - before);
    conn.Close();
}
BENCHMARK(BM_ReceiveHeader)->Arg(3)->Arg(15)->Arg(60)->Arg(200);

#ifdef PIRL_HAVE_HTTP_PARSER

struct Span {
    const char* at;
    size_t length;
};

// The pointer baseline keeps each name and value as a pointer and a length; the copying one
// copies them into strings, as a head object that outlives the receive buffer must.
struct Fields {
    Span pointers[2][512];
    int count = 0;
    bool inValue = false;
    bool copy = false;
    std::vector<std::pair<std::string, std::string>> copies;
    std::string url;
};

int OnUrl(http_parser* p, const char* at, size_t length)
{
    Fields* f = static_cast<Fields*>(p->data);
    if (f->copy) {
        f->url.append(at, length);
    }
    return 0;
}

int OnField(http_parser* p, const char* at, size_t length)
{
    Fields* f = static_cast<Fields*>(p->data);
    if (f->inValue || f->count == 0) {
        f->inValue = false;
        ++f->count;
        if (f->copy) {
            f->copies.emplace_back();
        }
    }
    f->pointers[0][(f->count - 1) & 511] = {at, length};
    if (f->copy) {
        f->copies.back().first.append(at, length);
    }
    return 0;
}

int OnValue(http_parser* p, const char* at, size_t length)
{
    Fields* f = static_cast<Fields*>(p->data);
    f->inValue = true;
    f->pointers[1][(f->count - 1) & 511] = {at, length};
    if (f->copy) {
        f->copies.back().second.append(at, length);
    }
    return 0;
}

void RunHttpParser(benchmark::State& state, bool copy)
{
    const int fields = static_cast<int>(state.range(0));
    const std::string head = Head(fields);
    http_parser_settings settings;
    http_parser_settings_init(&settings);
    settings.on_url = OnUrl;
    settings.on_header_field = OnField;
    settings.on_header_value = OnValue;
    uint64_t before = pirlbench::Allocations().load();
    for (auto _ : state) {
        // A fresh record per head, as a head object per request would be.
        Fields f;
        f.copy = copy;
        http_parser parser;
        http_parser_init(&parser, HTTP_REQUEST);
        parser.data = &f;
        size_t n = http_parser_execute(&parser, &settings, head.data(), head.size());
        if (n != head.size() || HTTP_PARSER_ERRNO(&parser) != HPE_OK || f.count != fields) {
            state.SkipWithError("http_parser refused the head");
            break;
        }
        benchmark::DoNotOptimize(f.pointers);
        benchmark::DoNotOptimize(f.copies.data());
    }
    Report(state, head.size(), pirlbench::Allocations().load() - before);
}

void BM_HttpParserPointers(benchmark::State& state)
{
    RunHttpParser(state, false);
}
BENCHMARK(BM_HttpParserPointers)->Arg(3)->Arg(15)->Arg(60)->Arg(200);

void BM_HttpParserCopies(benchmark::State& state)
{
    RunHttpParser(state, true);
}
BENCHMARK(BM_HttpParserCopies)->Arg(3)->Arg(15)->Arg(60)->Arg(200);

const bool kPairs = [] {
    pirlbench::Pairs().push_back({"BM_ReceiveHeader", "BM_HttpParserCopies"});
    pirlbench::Pairs().push_back({"BM_ReceiveHeader", "BM_HttpParserPointers"});
    return true;
}();

#endif

} // namespace

PIRL_BENCHMARK_MAIN()
