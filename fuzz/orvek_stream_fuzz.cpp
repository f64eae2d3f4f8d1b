// Fuzz target of the streaming path from request to content handler: raw request bytes go
// through the real server connection over an in-memory socket into the streaming request
// handler, the DLNA stream handler and a content handler scripted by the input too.
//
// Input: 6 script bytes, then the request bytes (split into two socket pieces at a point the
// sixth byte picks; the second may time out once first). Invariants: one final status line
// (after at most one interim 100), never chunked together with Content-Length, a body never
// longer than announced, and no path that climbs above the root or holds a NUL reaches the
// factory. Leaks are ASan's.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include <string>
#include <vector>

#include "FuzzPathOracle.h"
#include "NurbHttpServerConnection.h"
#include "Orvek.h"
#include "OrvekHttpServerRequestHandler.h"
#include "OrvekInit.h"
#include "OrvekStreamingTestHooks.h"
#include "PirlFakeSocket.h"
#include "PirlScriptedContentHandler.h"
#include "VaskHttpServerConnection.h"

namespace
{

// The paths the factory saw, checked as a file system would resolve them after decoding.
bool climbsOrHoldsNul(const std::string& path)
{
    std::string decoded = fuzzpath::decode(path);
    return decoded.find('\0') != std::string::npos || fuzzpath::climbs(decoded);
}

const char* field(const std::string& head, const char* name)
{
    size_t n = strlen(name);
    for (size_t pos = head.find("\r\n"); pos != std::string::npos; pos = head.find("\r\n", pos + 2)) {
        if (strncasecmp(head.c_str() + pos + 2, name, n) == 0 && head[pos + 2 + n] == ':')
            return head.c_str() + pos + 2 + n + 1;
    }
    return nullptr;
}

struct Streaming {
    Streaming()
    {
        orvekTestSetUploadWait(1, 3); // a silent upload fails at its fourth time-out
        OrvekInit* init = new OrvekInit(nullptr);
        init->SetHttpServerParam(8200, "Fuzz/1.0", "/root", false, 8, 1, -1, 0, 0, 0, 1, 1);
        init->SetContentHandlerFactory(&factory);
        Orvek::Init(init);
    }
    PirlScriptedContentFactory factory;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Streaming streaming;
    if (size < 6 || size > 8192)
        return 0;
    PirlContentScript s;
    static const int kOpen[] = {0, 0x10000, 404, 2000};
    s.openResult = kOpen[data[0] & 3];
    static const int kTransfer[] = {1000, 1001, 7, 1000};
    s.transferType = kTransfer[(data[0] >> 2) & 3];
    static const long kLength[] = {1000, -100, -1, 0, 5, 1000, 999, 2000};
    s.fileLength = kLength[(data[0] >> 4) & 7];
    s.readError = (data[0] & 0x80) != 0;
    s.cache = data[1] & 1;
    s.hasIfo = data[1] & 2;
    s.ifo = "http://h/i.ifo";
    s.hasFourth = data[1] & 4;
    s.fourth = "DLNA.ORG_OP=11;DLNA.ORG_FLAGS=01200000000000000000000000000000";
    s.hasDuration = data[1] & 8;
    s.duration = "0:00:10.5";
    s.hasContentType = (data[1] & 16) == 0;
    s.contentType = data[1] & 32 ? "image/jpeg" : "video/mpeg";
    s.continuesToSend = (data[1] & 64) == 0;
    s.continuesToReceive = (data[1] & 128) == 0;
    for (int i = 0; i < 3; ++i)
        s.seekable[i] = (data[2] >> i) & 1;
    static const long kLast[] = {LONG_MIN, -1, 0, 999, 5000, 3};
    s.byteSeekLast = kLast[(data[2] >> 3) % 6];
    s.byteSeekResult = data[2] & 0x80 ? 416 : 0;
    s.timeSeekFirst = (data[3] & 0x0f) * 100;
    s.timeSeekLast = data[3] & 0x10 ? LONG_MIN : long((data[3] >> 5) * 150);
    s.scms = int(data[4] % 6) - 1;
    s.changeMode = data[4] & 0x40 ? 0x800000 : 10000;
    s.pieceSize = 1 + data[4] % 400;
    s.shortBy = data[5] & 0x80 ? 100 : 0;
    streaming.factory.Set(s);
    {
        std::lock_guard<std::mutex> g(streaming.factory.record.mutex);
        streaming.factory.record.paths.clear();
    }

    std::string request(reinterpret_cast<const char*>(data + 6), size - 6);
    size_t cut = request.empty() ? 0 : (data[5] & 0x7f) % (request.size() + 1);
    PirlFakeSocket* socket = new PirlFakeSocket;
    socket->AddPiece(request.substr(0, cut));
    socket->AddPiece(request.substr(cut), (data[5] & 0x40) != 0);
    VaskHttpServerConnection connection;
    connection.Initialize(socket);
    nurbHttpServerConnectionInfo info;
    info.recvTimeout = 100;
    info.sendTimeout = 100;
    info.keepAliveTime = 100;
    NurbHttpServerConnection facade;
    facade.initialize(&connection, &info);
    if (facade.getRequestInformations() != VASK_OK || facade.GetRequestVersion() < NURB_HTTP_VERSION_1_0 ||
        facade.GetRequestVersion() > NURB_HTTP_VERSION_1_1) {
        facade.initialize(nullptr, nullptr);
        connection.Close(); // deletes the socket
        return 0;           // answered by the server itself
    }
    OrvekHttpServerRequestHandler handler;
    handler.ProcessRequest(&facade);
    facade.initialize(nullptr, nullptr);
    std::string wire = socket->wire;
    connection.Close();

    {
        std::lock_guard<std::mutex> g(streaming.factory.record.mutex);
        for (const std::string& path : streaming.factory.record.paths) {
            if (path.compare(0, 5, "/root") != 0 || climbsOrHoldsNul(path.substr(5, path.find('?') - 5)))
                abort();
        }
    }
    if (wire.compare(0, 25, "HTTP/1.1 100 Continue\r\n\r\n") == 0)
        wire.erase(0, 25);
    if (wire.compare(0, 9, "HTTP/1.1 ") != 0 && wire.compare(0, 9, "HTTP/1.0 ") != 0)
        abort(); // every request that reached the handler gets one answer
    size_t headEnd = wire.find("\r\n\r\n");
    if (headEnd == std::string::npos)
        abort();
    std::string head = wire.substr(0, headEnd + 2);
    std::string body = wire.substr(headEnd + 4);
    if (body.find("HTTP/1.") != std::string::npos)
        abort(); // a second status line
    const char* te = field(head, "Transfer-Encoding");
    const char* cl = field(head, "Content-Length");
    if (te != nullptr && cl != nullptr)
        abort();
    if (cl != nullptr && body.size() > strtoull(cl, nullptr, 10))
        abort();
    return 0;
}
