// Receiving a typical request head (request line and fifteen fields) through
// ReceiveHeader from an in-memory peer that delivers it in one piece; heads per second.
#include <benchmark/benchmark.h>

#include <string.h>

#include <string>

#include "VaskHttpServerConnection.h"
#include "VaskSocket.h"
#include "VaskStatus.h"

namespace
{

const char kHead[] = "GET /MediaItems/1234.mp3?res=1 HTTP/1.1\r\n"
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

// Serves the head once per Rewind, like a peer whose request arrives in one segment.
class HeadSocket : public VaskSocket
{
  public:
    void Rewind() { m_offset = 0; }

    int GetSocket() const override { return 3; }
    int SetSocket(int) override { return VASK_OK; }
    int OpenSocket() override { return VASK_OK; }
    int ConnectSocket(const char*, int, int) override { return VASK_OK; }
    int CloseSocket() override { return VASK_OK; }
    int SendWithTimeout(const char*, uint64_t length, int64_t* sent, int) override
    {
        *sent = (int64_t)length;
        return VASK_OK;
    }
    int ReceiveWithTimeout(char* buffer, int size, int64_t* received, int) override
    {
        size_t left = sizeof(kHead) - 1 - m_offset;
        if (left == 0) {
            *received = 0;
            return VASK_ERR_PEER_CLOSED;
        }
        size_t n = left < (size_t)size ? left : (size_t)size;
        memcpy(buffer, kHead + m_offset, n);
        m_offset += n;
        *received = (int64_t)n;
        return VASK_OK;
    }
    int IsWritable(int, bool) override { return VASK_OK; }
    int IsReadable(int) override { return VASK_OK; }
    int GetLocalAddress(sockaddr_in*) override { return VASK_ERR_FAILURE; }
    int GetRemoteAddress(sockaddr_in*) override { return VASK_ERR_FAILURE; }
    int Cancel() override { return VASK_OK; }
    int ResetCancel() override { return VASK_OK; }
    int pollingCallback() override { return VASK_OK; }
    int setTimeout(int, int*) override { return VASK_OK; }
    int checkTimeout(int*) override { return VASK_OK; }

  private:
    size_t m_offset = 0;
};

void BM_ReceiveRequestHead(benchmark::State& state)
{
    VaskHttpServerConnection conn;
    HeadSocket* socket = new HeadSocket;
    conn.Initialize(socket);
    for (auto _ : state) {
        socket->Rewind();
        conn.Initialize();
        int result = conn.ReceiveHeader(5000);
        if (result != VASK_OK || conn.GetRequest()->Size() != 15) {
            state.SkipWithError("head not received");
            break;
        }
        benchmark::DoNotOptimize(conn.GetRequest()->GetHeader("Range"));
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * (int64_t)(sizeof(kHead) - 1));
    conn.Close();
}
BENCHMARK(BM_ReceiveRequestHead);

} // namespace
