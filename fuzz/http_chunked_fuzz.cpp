// Fuzz target of the chunked body decoder: ReceiveBody over an in-memory socket that
// serves the fuzz bytes in pieces the input chooses, with time-outs in between.
//
// Input: byte 0 picks the caller's buffer size; then records of one control byte and
// data. Control bits 0-5: the piece length minus 1; bit 6: a receive times out before
// the piece; bit 7: the piece ends the script, the socket then reports the peer's close.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "VaskHttpClientConnection.h"
#include "VaskSocket.h"
#include "VaskStatus.h"

namespace
{

struct Piece {
    std::string data;
    bool timeoutFirst;
};

class ScriptSocket : public VaskSocket
{
  public:
    explicit ScriptSocket(std::vector<Piece> pieces) : m_pieces(std::move(pieces)) {}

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
        *received = 0;
        if (size <= 0)
            abort();
        while (m_next < m_pieces.size() && m_offset == m_pieces[m_next].data.size()) {
            ++m_next;
            m_offset = 0;
            m_timedOut = false;
        }
        if (m_next == m_pieces.size()) {
            return VASK_ERR_PEER_CLOSED;
        }
        const Piece& p = m_pieces[m_next];
        if (p.timeoutFirst && !m_timedOut) {
            m_timedOut = true;
            return VASK_ERR_TIMEOUT;
        }
        size_t n = p.data.size() - m_offset;
        if (n > (size_t)size)
            n = (size_t)size;
        memcpy(buffer, p.data.data() + m_offset, n);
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
    std::vector<Piece> m_pieces;
    size_t m_next = 0;
    size_t m_offset = 0;
    bool m_timedOut = false;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    int64_t bufferSize = 1 + data[0];
    std::vector<Piece> pieces;
    pieces.push_back({"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n", false});
    size_t input = 0;
    for (size_t i = 1; i < size;) {
        uint8_t control = data[i++];
        size_t n = (size_t)(control & 0x3f) + 1;
        if (n > size - i)
            n = size - i;
        pieces.push_back({std::string(reinterpret_cast<const char*>(data + i), n), (control & 0x40) != 0});
        input += n;
        i += n;
        if (control & 0x80)
            break;
    }

    VaskHttpClientConnection conn;
    conn.Initialize(new ScriptSocket(pieces));
    if (conn.ReceiveHeader(1000) != VASK_OK)
        abort();

    std::vector<char> buffer((size_t)bufferSize);
    int64_t total = 0;
    for (int calls = 0; calls < 100000; ++calls) {
        int64_t n = -1;
        int result = conn.ReceiveBody(buffer.data(), bufferSize, &n, 1000);
        if (n < 0 || n > bufferSize)
            abort();
        total += n;
        if (total > (int64_t)input)
            abort(); // never more data than came in
        if (result == VASK_OK && n == 0) {
            if (conn.GetIncomingChunkState() != -1 || conn.HasMoreEntityBody())
                abort();
            break;
        }
        if (result != VASK_OK && result != VASK_ERR_TIMEOUT)
            break;
    }
    conn.Close();
    return 0;
}
