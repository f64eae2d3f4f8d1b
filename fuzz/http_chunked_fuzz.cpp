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

#include "PirlFakeSocket.h"
#include "VaskHttpClientConnection.h"
#include "VaskStatus.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    int64_t bufferSize = 1 + data[0];
    std::vector<PirlFakeSocket::Piece> pieces;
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
    PirlFakeSocket* socket = new PirlFakeSocket(pieces);
    conn.Initialize(socket);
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
    if (socket->emptyReceives != 0)
        abort(); // a receive without room could not tell data from a close
    conn.Close();
    return 0;
}
