// One HTTP connection: a socket, a request and a response head, a 4096-byte receive
// buffer with a CR LF line reader, and the body codings (Content-Length, until close,
// chunked in both directions). Client and server connections derive from it.
#ifndef VASK_HTTP_CONNECTION_H
#define VASK_HTTP_CONNECTION_H

#include <netinet/in.h>
#include <stdint.h>

#include "PplTime.h"
#include "VaskHttpRequest.h"
#include "VaskHttpResponse.h"
#include "VaskSocket.h"

class VaskHttpConnection
{
  public:
    static constexpr int m_BUFFER_SIZE = 4096;
    // A received head: fields are parsed while at most this many bytes came in ...
    static constexpr int64_t m_MAX_PARSED_HEAD = 8192;
    // ... and the head fails with 2114 once more than this came in.
    static constexpr int64_t m_MAX_RECEIVED_HEAD = 65536;
    // Trailer lines after the last chunk, the empty line not counted.
    static constexpr int m_MAX_TRAILER_LINES = 299;

    // Transfer codings (incoming and outgoing).
    static constexpr int m_CODING_NONE = -1; // no Transfer-Encoding field
    static constexpr int m_CODING_OTHER = 0; // a coding other than chunked
    static constexpr int m_CODING_CHUNKED = 1;

    VaskHttpConnection();
    // Frees the buffer and the heads; the socket is not deleted (the owner calls Close first).
    virtual ~VaskHttpConnection();

    virtual int SendHeader(int timeoutMs) = 0;
    virtual int ReceiveHeader(int timeoutMs) = 0;

    // Ready for the next message: buffered bytes are dropped, no codings, no content
    // length, no chunk open, no pending output.
    void Initialize();
    // Adopts the socket (the connection owns it from now on), then Initialize().
    void Initialize(VaskSocket* socket);

    VaskHttpRequest* GetRequest() { return &m_request; }
    VaskHttpResponse* GetResponse() { return &m_response; }
    VaskSocket* GetSocket() { return m_socket; }

    // Closes and deletes the socket; on a failed close its code is returned and it is kept.
    int Close();
    // The socket's; 2110 without socket.
    int GetLocalAddress(sockaddr_in* address);
    int GetRemoteAddress(sockaddr_in* address);

    // Raw bytes: Send is the socket's SendWithTimeout; Receive returns buffered bytes first
    // without touching the socket, else does one receive of at most size bytes.
    int Send(const char* data, int64_t length, int64_t* sent, int timeoutMs);
    int Receive(char* buffer, int64_t size, int64_t* received, int timeoutMs);
    // One line ended by CR LF (a bare LF does not end it), NUL-terminated, without the CR LF.
    // *received (may be null) counts the bytes taken from the socket. 2005 when the line does
    // not fit size, or 4096 bytes are buffered without a CR LF (a line holds at most 4094
    // characters). Each wait for more bytes gets the whole time-out.
    int ReceiveLine(char* line, int size, int* received, int timeoutMs);

    // The body as the outgoing coding says: chunked (each call one chunk, length 0 ends the
    // body), else the bytes as they are.
    int SendBody(const char* data, uint64_t length, int64_t* sent, int timeoutMs);
    // The next piece of the incoming body; the body is complete when 0 bytes come with
    // result 0. 2114 for a malformed chunked coding, another coding, or a bad length.
    int ReceiveBody(char* buffer, int64_t size, int64_t* received, int timeoutMs);
    int SendChunkedBody(const char* data, uint64_t length, int64_t* sent, int timeoutMs);
    int ReceiveChunkedBody(char* buffer, int64_t size, int64_t* received, int timeoutMs);

    // True while the incoming content length is above 0, or a chunked body is not complete.
    bool HasMoreEntityBody() const;
    // True when both heads' line lists and the receive buffer exist.
    bool IsMemoryAllocated() const;

    int GetIncomingTransferCoding() const { return m_inCoding; }
    int GetOutgoingTransferCoding() const { return m_outCoding; }
    // Bytes still to come, -1 when the head gave no length.
    int64_t GetIncomingContentLength() const { return m_inLength; }
    int64_t GetIncomingChunkState() const { return m_inChunk; }
    // True when the last head received had field lines dropped (past the parsed size, over
    // the field limit, or malformed): its body framing may be unknown, so a server must not
    // keep that connection for another request.
    bool IsHeadIncomplete() const { return m_headIncomplete; }
    int64_t GetOutgoingChunkState() const { return m_outChunk; }
    // Part of a chunk-size line, chunk end or last-chunk marker that a failed send left.
    const char* GetPendingOutput() const { return m_pending; }
    int GetBufferedLength() const { return m_bufferLength; }

  protected:
    // Incoming chunk states besides a count of bytes left in the chunk.
    static constexpr int64_t m_CHUNK_SIZE_NEXT = 0;
    static constexpr int64_t m_CHUNK_DONE = -1;
    static constexpr int64_t m_CHUNK_TRAILER_AGAIN = -2;
    static constexpr int64_t m_CHUNK_END_DUE = -3;
    // Outgoing: the last-chunk marker is pending.
    static constexpr int64_t m_CHUNK_LAST_PENDING = -1;

    // n > 0 sends "%X\r\n", -1 the chunk end "\r\n", 0 the last chunk "0\r\n\r\n".
    int sendChunkSizeLine(int64_t n, int timeoutMs);
    int receiveChunkSizeLine(int64_t* size, int timeoutMs);
    int receiveChunkTrailers(int timeoutMs);
    int receiveEndOfChunk(int timeoutMs);

    // Receives a head into head (already cleared): start line (request line when
    // isRequest), fields, then the body coding. One deadline for the whole head.
    int receiveHead(VaskHttpHeader* head, bool isRequest, int timeoutMs);
    // Builds the head into a 4096-byte buffer, sends it and takes the outgoing coding
    // from its Transfer-Encoding field.
    int sendHead(const VaskHttpHeader* head, int timeoutMs);
    // The same, then the body as SendBody would send it: without a chunked coding the head
    // and the body go out in one gathering send. *bodySent counts the body bytes sent.
    int sendHeadWithBody(const VaskHttpHeader* head, const char* body, uint64_t length, int64_t* bodySent,
                         int timeoutMs);

    VaskSocket* m_socket;
    VaskHttpRequest m_request;
    VaskHttpResponse m_response;

  private:
    VaskHttpConnection(const VaskHttpConnection&) = delete;
    VaskHttpConnection& operator=(const VaskHttpConnection&) = delete;

    // The line reader. With a deadline each receive gets the time left of it, else timeoutMs.
    int readLine(char* line, int size, int* lineLength, int64_t* received, int timeoutMs,
                 const PplTime* deadline);
    // The same without the copy: *line points into the receive buffer (not NUL-terminated)
    // and stays valid until the buffer is next filled.
    int nextLine(const char** line, int* lineLength, int size, int64_t* received, int timeoutMs,
                 const PplTime* deadline);
    int sendKeepingRest(const char* text, int64_t length, int timeoutMs);

    char* m_buffer;
    char* m_headBuffer;     // the head being sent, made at the first send and kept
    int32_t m_bufferLength; // bytes held, starting at m_bufferStart
    int32_t m_bufferStart;
    int32_t m_outCoding;
    int32_t m_inCoding;
    int64_t m_inLength;
    int64_t m_inChunk;
    int64_t m_outChunk;
    bool m_headIncomplete = false;
    // Room for "%X\r\n" of any int64 size and its NUL.
    char m_pending[24];
};

#endif
