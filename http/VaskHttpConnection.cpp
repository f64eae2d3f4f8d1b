// HTTP connection base: the CR LF line reader over the 4096-byte receive buffer, head
// receiving and sending, and the body codings (length, until close, chunked).
#include "VaskHttpConnection.h"

#include <limits.h>
#include <new>
#include <stdio.h>
#include <string.h>

#include "PplString.h"
#include "VaskHttpUtil.h"
#include "VaskStatus.h"
#include "VaskUtil.h"

namespace
{

// Line buffer of a received head: the longest line the receive buffer can hold, plus NUL.
const int kHeadLineSize = VaskHttpConnection::m_BUFFER_SIZE + 1;
// A chunk end must be an empty line; this small buffer makes anything longer a 2005.
const int kChunkEndLineSize = 4;
// Largest count handed to one Send by SendBody.
const uint64_t kMaxBodyPiece = INT32_MAX;

// Moves HTTP heads and bodies over one socket and keeps the coding state that links them.
// receiveHead takes lines from the receive buffer through nextLine, then sets the incoming coding,
// length and chunk state that ReceiveBody continues from. Body bytes that arrived along with the
// head are handed out of the same buffer by Receive. sendHeadWithBody sets the outgoing coding by
// which SendBody picks plain or chunked output, so in both directions the head comes before its
// body. Chunk framing cut short by a time-out is remembered in members, and the next call resumes
// it.
int codingOf(const VaskHttpHeader* head)
{
    const char* te = head->GetHeader("Transfer-Encoding");
    if (te == nullptr) {
        return VaskHttpConnection::m_CODING_NONE;
    }
    return PplStrCaseCmp(te, "chunked") == 0 ? VaskHttpConnection::m_CODING_CHUNKED
                                             : VaskHttpConnection::m_CODING_OTHER;
}

} // namespace

// The buffer is allocated without throwing; a failure shows through IsMemoryAllocated and as
// VASK_ERR_NO_MEMORY from nextLine.
VaskHttpConnection::VaskHttpConnection()
    : m_socket(nullptr), m_buffer(new (std::nothrow) char[m_BUFFER_SIZE]), m_headBuffer(nullptr),
      m_bufferLength(0), m_bufferStart(0), m_outCoding(m_CODING_NONE), m_inCoding(m_CODING_NONE),
      m_inLength(-1), m_inChunk(0), m_outChunk(0)
{
    m_pending[0] = '\0';
    Initialize();
}

VaskHttpConnection::~VaskHttpConnection()
{
    delete[] m_buffer;
    delete[] m_headBuffer;
}

// The socket, both heads and m_headIncomplete keep their values; the flag is reset by receiveHead.
void VaskHttpConnection::Initialize()
{
    m_bufferLength = 0;
    m_bufferStart = 0;
    m_outCoding = m_CODING_NONE;
    m_inCoding = m_CODING_NONE;
    m_inLength = -1;
    m_inChunk = 0;
    m_outChunk = 0;
    m_pending[0] = '\0';
}

// The old pointer is replaced without being closed, so a socket still attached needs Close first.
void VaskHttpConnection::Initialize(VaskSocket* socket)
{
    m_socket = socket;
    Initialize();
}

int VaskHttpConnection::Close()
{
    if (m_socket == nullptr) {
        return VASK_OK;
    }
    int result = m_socket->CloseSocket();
    // m_socket stays set after a failed close, so Close can be called again.
    if (result != VASK_OK) {
        return result;
    }
    delete m_socket;
    m_socket = nullptr;
    return VASK_OK;
}

int VaskHttpConnection::GetLocalAddress(sockaddr_in* address)
{
    return m_socket == nullptr ? VASK_ERR_PEER_CLOSED : m_socket->GetLocalAddress(address);
}

int VaskHttpConnection::GetRemoteAddress(sockaddr_in* address)
{
    return m_socket == nullptr ? VASK_ERR_PEER_CLOSED : m_socket->GetRemoteAddress(address);
}

bool VaskHttpConnection::IsMemoryAllocated() const
{
    return m_buffer != nullptr && m_request.IsMemoryAllocated() && m_response.IsMemoryAllocated();
}

bool VaskHttpConnection::HasMoreEntityBody() const
{
    // A body that ends with the connection has length -1 and no coding, so it counts as false here
    // even while bytes are still to come.
    return m_inLength > 0 || (m_inCoding == m_CODING_CHUNKED && m_inChunk != m_CHUNK_DONE);
}

int VaskHttpConnection::Send(const char* data, int64_t length, int64_t* sent, int timeoutMs)
{
    int64_t dummy = 0;
    if (sent == nullptr) {
        sent = &dummy;
    }
    *sent = 0;
    if (m_socket == nullptr) {
        return VASK_ERR_PEER_CLOSED;
    }
    // Checked before the cast to uint64_t, which would turn -1 into a huge length.
    if (length < 0) {
        return VASK_ERR_INVALID;
    }
    return m_socket->SendWithTimeout(data, (uint64_t)length, sent, timeoutMs);
}

int VaskHttpConnection::Receive(char* buffer, int64_t size, int64_t* received, int timeoutMs)
{
    int64_t dummy = 0;
    if (received == nullptr) {
        received = &dummy;
    }
    *received = 0;
    if (buffer == nullptr || size <= 0) {
        return VASK_ERR_INVALID;
    }
    // nextLine may have read past the line it returned, so buffered bytes must go out before the
    // socket is read, or the stream would be reordered. With 10 bytes buffered and size 100, this
    // call returns just the 10.
    if (m_bufferLength > 0) {
        int32_t n = size < m_bufferLength ? (int32_t)size : m_bufferLength;
        memcpy(buffer, m_buffer + m_bufferStart, (size_t)n);
        m_bufferStart += n;
        m_bufferLength -= n;
        if (m_bufferLength == 0) {
            m_bufferStart = 0;
        }
        *received = n;
        return VASK_OK;
    }
    if (m_socket == nullptr) {
        return VASK_ERR_PEER_CLOSED;
    }
    // A larger size is cut to INT_MAX, which only shortens this one read.
    int piece = size > INT_MAX ? INT_MAX : (int)size;
    return m_socket->ReceiveWithTimeout(buffer, piece, received, timeoutMs);
}

int VaskHttpConnection::ReceiveLine(char* line, int size, int* received, int timeoutMs)
{
    int64_t count = 0;
    int length = 0;
    int result = readLine(line, size, &length, &count, timeoutMs, nullptr);
    if (received != nullptr) {
        *received = (int)count;
    }
    return result;
}

int VaskHttpConnection::readLine(char* line, int size, int* lineLength, int64_t* received, int timeoutMs,
                                 const PplTime* deadline)
{
    *lineLength = 0;
    if (line == nullptr || size < 1) {
        return VASK_ERR_INVALID;
    }
    const char* text = nullptr;
    int result = nextLine(&text, lineLength, size, received, timeoutMs, deadline);
    if (result == VASK_OK) {
        // nextLine refuses a line of size or more characters, which leaves a byte for the NUL:
        // size 4 admits at most 3 characters.
        memcpy(line, text, (size_t)*lineLength);
        line[*lineLength] = '\0';
    }
    return result;
}

// Searches the buffered bytes first and reads from the socket only when they hold no CR LF, so
// several lines from one receive are handed out one by one. After a failed receive the bytes
// gathered so far stay buffered, and the next call searches them again from the start.
int VaskHttpConnection::nextLine(const char** line, int* lineLength, int size, int64_t* received,
                                 int timeoutMs, const PplTime* deadline)
{
    *lineLength = 0;
    if (m_buffer == nullptr) {
        return VASK_ERR_NO_MEMORY;
    }
    int32_t searched = 0; // the CR of a CR LF lies at or after this offset
    for (;;) {
        const char* data = m_buffer + m_bufferStart;
        const char* cr = data + searched;
        const char* last = data + m_bufferLength - 1; // a CR here has no LF after it yet
        // A null from memchr ends the loop at once; cr is computed afresh after the next receive.
        while (cr < last &&
               (cr = static_cast<const char*>(memchr(cr, '\r', (size_t)(last - cr)))) != nullptr) {
            // The search ends before last, so cr[1] is a buffered byte. A CR without LF belongs to
            // the line's text.
            if (cr[1] != '\n') {
                ++cr;
                continue;
            }
            int32_t i = (int32_t)(cr - data);
            // The line is not consumed on this error, because m_bufferStart moves only further
            // down; a repeated call needs a larger size to succeed.
            if (i >= size) {
                return VASK_ERR_BUFFER_TOO_SMALL;
            }
            // The line stays where it is until the buffer is next filled.
            *line = data;
            *lineLength = i;
            // Consumes the text and its CR LF: for "Host: a" i is 7 and 9 bytes are taken.
            m_bufferStart += i + 2;
            m_bufferLength -= i + 2;
            if (m_bufferLength == 0) {
                m_bufferStart = 0;
            }
            return VASK_OK;
        }
        // The last byte held may be a CR whose LF comes with the next receive, so it is searched
        // again: with 10 bytes held, the search resumes at offset 9.
        searched = m_bufferLength > 0 ? m_bufferLength - 1 : 0;
        // Without this stop, the receive below would be asked for zero bytes once the buffer is
        // full.
        if (m_bufferLength >= m_BUFFER_SIZE) {
            return VASK_ERR_BUFFER_TOO_SMALL;
        }
        if (m_socket == nullptr) {
            return VASK_ERR_PEER_CLOSED;
        }
        // Gathers the free space behind the held bytes. This move is what invalidates a line
        // pointer handed out earlier; searched counts from the line's start and stays right.
        if (m_bufferStart > 0) {
            memmove(m_buffer, m_buffer + m_bufferStart, (size_t)m_bufferLength);
            m_bufferStart = 0;
        }
        int wait = timeoutMs;
        if (deadline != nullptr) {
            wait = vaskUtilMsUntil(deadline);
        }
        int64_t got = 0;
        int result = m_socket->ReceiveWithTimeout(m_buffer + m_bufferLength, m_BUFFER_SIZE - m_bufferLength,
                                                  &got, wait);
        // Counted before the result is checked, so bytes that came along with an error are kept.
        if (got > 0) {
            *received += got;
            m_bufferLength += (int32_t)got;
        }
        if (result != VASK_OK) {
            return result;
        }
    }
}

// Skips empty lines, parses the start line, then takes fields up to the empty line. The body state
// is derived last, from the parsed fields, so an error before that point leaves no coding and
// length -1.
int VaskHttpConnection::receiveHead(VaskHttpHeader* head, bool isRequest, int timeoutMs)
{
    m_inCoding = m_CODING_NONE;
    m_inLength = -1;
    m_inChunk = 0;
    m_headIncomplete = false;

    PplTime deadline;
    const PplTime* until = nullptr;
    // A negative time-out makes no deadline and is handed to the socket as it is.
    if (timeoutMs >= 0) {
        if (PplGetTickTime(&deadline) != PPL_STATUS_OK) {
            return VASK_ERR_CREATE;
        }
        PplTimeAddMSec(&deadline, (unsigned int)timeoutMs);
        until = &deadline;
    }
    // Lines are parsed where they lie in the receive buffer: no line copy, no allocation.
    const char* line = nullptr;
    int64_t total = 0; // every byte taken from the socket for this head
    int64_t bytes = 0;
    int length = 0;
    int result;
    // Empty lines before the start line are skipped.
    do {
        bytes = 0;
        result = nextLine(&line, &length, kHeadLineSize, &bytes, timeoutMs, until);
        total += bytes;
        // This also bounds the skipping of empty lines: the loop ends once more than 65536 bytes
        // came in.
        if (result == VASK_OK && total > m_MAX_RECEIVED_HEAD) {
            result = VASK_ERR_MALFORMED;
        }
    } while (result == VASK_OK && length == 0);

    if (result == VASK_OK) {
        // isRequest must match the real type of head, as the casts do not check it. line points
        // into the receive buffer, so it has to be parsed before nextLine runs again.
        result = isRequest ? static_cast<VaskHttpRequest*>(head)->ParseRequestLine(line, length)
                           : static_cast<VaskHttpResponse*>(head)->ParseStatusLine(line, length);
    }
    // Fields are parsed while at most m_MAX_PARSED_HEAD bytes came in (counted from the read
    // that delivered the start line); later lines are read and dropped up to the empty line.
    int64_t count = bytes;
    while (result == VASK_OK) {
        bytes = 0;
        result = nextLine(&line, &length, kHeadLineSize, &bytes, timeoutMs, until);
        if (result != VASK_OK) {
            break;
        }
        total += bytes;
        // Grows by bytes received, not by line length: a read that brings 3000 bytes adds 3000 at
        // the line that needed it and 0 at the lines that were already buffered.
        count += bytes;
        if (length == 0) {
            if (count <= m_MAX_PARSED_HEAD) {
                (void)head->ParseHeader("", 0);
            }
            break;
        }
        if (total > m_MAX_RECEIVED_HEAD) {
            result = VASK_ERR_MALFORMED;
            break;
        }
        // The remaining lines must still be consumed, or they would be taken for the start of the
        // body.
        if (count > m_MAX_PARSED_HEAD) {
            m_headIncomplete = true;
            continue;
        }
        int parsed = head->ParseHeader(line, length);
        switch (parsed) {
        case VASK_OK:
            break;
        // These codes cost only the one line; the break leaves the switch and the loop goes on
        // with the next field.
        case VASK_ERR_INVALID:
        case VASK_ERR_TOO_MANY_FIELDS:
        case VASK_ERR_BAD_HEADER_LINE:
        case VASK_ERR_MALFORMED:
            m_headIncomplete = true;
            break; // the offending line is dropped
        case VASK_ERR_END_OF_HEADER:
            break;
        // Any other code ends the loop through its condition and fails the whole head.
        default:
            result = parsed;
            break;
        }
    }
    if (result != VASK_OK) {
        return result;
    }

    int64_t contentLength = head->GetContentLengthHeader();
    m_inCoding = codingOf(head);
    if (m_inCoding == m_CODING_CHUNKED) {
        // Content-Length is ignored under chunked coding.
        m_inChunk = m_CHUNK_SIZE_NEXT;
        m_inLength = -1;
        return VASK_OK;
    }
    if (contentLength < -1) {
        // Malformed or conflicting Content-Length: the body cannot be delimited, and
        // ReceiveBody refuses it as well.
        m_inLength = contentLength;
        return VASK_ERR_MALFORMED;
    }
    // A length of -1 passes here, and ReceiveBody then reads until the peer closes.
    m_inLength = contentLength;
    return VASK_OK;
}

int VaskHttpConnection::sendHead(const VaskHttpHeader* head, int timeoutMs)
{
    return sendHeadWithBody(head, nullptr, 0, nullptr, timeoutMs);
}

// Sends either the head by itself followed by SendBody, or head and body as two pieces of one
// send. The head is built anew and sent from its first byte on each call, so after a partial body
// send the caller continues with SendBody, not with this method.
int VaskHttpConnection::sendHeadWithBody(const VaskHttpHeader* head, const char* body, uint64_t length,
                                         int64_t* bodySent, int timeoutMs)
{
    int64_t dummy = 0;
    if (bodySent == nullptr) {
        bodySent = &dummy;
    }
    *bodySent = 0;
    if (m_headBuffer == nullptr) {
        m_headBuffer = new (std::nothrow) char[m_BUFFER_SIZE];
        if (m_headBuffer == nullptr) {
            return VASK_ERR_NO_MEMORY;
        }
    }
    int result = head->BuildHeader(m_headBuffer, m_BUFFER_SIZE);
    if (result != VASK_OK) {
        return result;
    }
    // Must be set before SendBody runs, here or in a later call, as that chooses the framing by
    // it.
    m_outCoding = codingOf(head);
    int64_t headLength = (int64_t)strlen(m_headBuffer);
    // One gathering send suits only a plain body that fits one piece: chunked data needs framing
    // around it, and a body above INT32_MAX has to be split by SendBody.
    if (length == 0 || m_outCoding == m_CODING_CHUNKED || length > kMaxBodyPiece || body == nullptr) {
        int64_t sent = 0;
        result = Send(m_headBuffer, headLength, &sent, timeoutMs);
        if (result != VASK_OK || length == 0) {
            return result;
        }
        return SendBody(body, length, bodySent, timeoutMs);
    }
    if (m_socket == nullptr) {
        return VASK_ERR_PEER_CLOSED;
    }
    struct iovec pieces[2];
    pieces[0].iov_base = m_headBuffer;
    pieces[0].iov_len = (size_t)headLength;
    pieces[1].iov_base = const_cast<char*>(body);
    pieces[1].iov_len = (size_t)length;
    int64_t sent = 0;
    // The count covers both pieces, so the head's bytes are taken off below: with a head of 200
    // bytes, 250 sent means 50 body bytes, and 150 sent means 0.
    result = m_socket->SendVectorWithTimeout(pieces, 2, &sent, timeoutMs);
    *bodySent = sent > headLength ? sent - headLength : 0;
    return result;
}

int VaskHttpConnection::SendBody(const char* data, uint64_t length, int64_t* sent, int timeoutMs)
{
    if (m_outCoding == m_CODING_CHUNKED) {
        return SendChunkedBody(data, length, sent, timeoutMs);
    }
    int64_t dummy = 0;
    if (sent == nullptr) {
        sent = &dummy;
    }
    *sent = 0;
    // Pieces of at most INT32_MAX bytes, so a 64-bit length is never cut.
    while ((uint64_t)*sent < length) {
        uint64_t rest = length - (uint64_t)*sent;
        // When each send completes, 3000000000 bytes go out as 2147483647 and then 852516353.
        int64_t piece = (int64_t)(rest < kMaxBodyPiece ? rest : kMaxBodyPiece);
        int64_t n = 0;
        // n is added before the result is checked, so after a failure the caller can go on at data
        // + *sent.
        int result = Send(data + *sent, piece, &n, timeoutMs);
        *sent += n;
        if (result != VASK_OK) {
            return result;
        }
    }
    return VASK_OK;
}

int VaskHttpConnection::ReceiveBody(char* buffer, int64_t size, int64_t* received, int timeoutMs)
{
    int64_t dummy = 0;
    if (received == nullptr) {
        received = &dummy;
    }
    *received = 0;
    if (m_inCoding == m_CODING_CHUNKED) {
        return ReceiveChunkedBody(buffer, size, received, timeoutMs);
    }
    // The end of a body in another coding cannot be found here, so it is refused instead of being
    // passed on as plain bytes.
    if (m_inCoding != m_CODING_NONE) {
        return VASK_ERR_MALFORMED;
    }
    if (m_inLength == -1) {
        // Delimited by the close of the connection.
        int result = Receive(buffer, size, received, timeoutMs);
        // The close is the regular end of such a body. With a known length, further down, the same
        // code is passed on, since bytes are then still due.
        if (result == VASK_ERR_PEER_CLOSED) {
            *received = 0;
            return VASK_OK;
        }
        return result;
    }
    // Without this return, Receive would get size 0 and answer a finished body with
    // VASK_ERR_INVALID.
    if (m_inLength == 0) {
        return VASK_OK;
    }
    if (m_inLength < 0) {
        return VASK_ERR_MALFORMED;
    }
    // The cap keeps the bytes of a following message out of this body: with 30 left and size 100,
    // at most 30 are taken.
    int result = Receive(buffer, size < m_inLength ? size : m_inLength, received, timeoutMs);
    m_inLength -= *received;
    return result;
}

// m_inChunk drives this: 0 waits for a size line, a positive value counts the data left in the
// open chunk, and the negative states stand for framing still owed or a complete body. A call
// returns data of one chunk at most. For "5\r\nhello\r\n0\r\n\r\n", fully buffered and with a
// large enough buffer, the first call gives 5 bytes and the second 0.
int VaskHttpConnection::ReceiveChunkedBody(char* buffer, int64_t size, int64_t* received, int timeoutMs)
{
    int64_t dummy = 0;
    if (received == nullptr) {
        received = &dummy;
    }
    *received = 0;
    int result;
    switch (m_inChunk) {
    case m_CHUNK_DONE:
        return VASK_OK;
    // The last chunk's size line is already consumed, so only the trailers are resumed; otherwise
    // a trailer would be parsed as a size.
    case m_CHUNK_TRAILER_AGAIN:
        result = receiveChunkTrailers(timeoutMs);
        if (result == VASK_OK) {
            m_inChunk = m_CHUNK_DONE;
        }
        return result;
    case m_CHUNK_END_DUE:
        result = receiveEndOfChunk(timeoutMs);
        if (result != VASK_OK) {
            return result;
        }
        // The same call goes on to the next size line, because returning 0 bytes with VASK_OK
        // would look like the end of the body.
        m_inChunk = m_CHUNK_SIZE_NEXT;
        break;
    default:
        break;
    }
    if (m_inChunk < 0) {
        return VASK_ERR_STATE;
    }
    // Checked after the states above, so a complete body reports its end even to a caller without
    // a buffer.
    if (buffer == nullptr || size <= 0) {
        return VASK_ERR_INVALID;
    }
    if (m_inChunk == m_CHUNK_SIZE_NEXT) {
        int64_t chunk = 0;
        result = receiveChunkSizeLine(&chunk, timeoutMs);
        if (result != VASK_OK) {
            return result;
        }
        if (chunk == 0) {
            result = receiveChunkTrailers(timeoutMs);
            // Every trailer failure, not just a time-out, is remembered, so the next call does not
            // look for a size line again.
            m_inChunk = result == VASK_OK ? m_CHUNK_DONE : m_CHUNK_TRAILER_AGAIN;
            return result;
        }
        m_inChunk = chunk;
    }
    result = Receive(buffer, size < m_inChunk ? size : m_inChunk, received, timeoutMs);
    if (result != VASK_OK) {
        return result;
    }
    m_inChunk -= *received;
    // 0 equals m_CHUNK_SIZE_NEXT, so once the chunk end is read the state already asks for the
    // next size line.
    if (m_inChunk == 0) {
        result = receiveEndOfChunk(timeoutMs);
        if (result == VASK_ERR_TIMEOUT) {
            // The data is delivered; the CR LF is read by the next call.
            m_inChunk = m_CHUNK_END_DUE;
            return VASK_OK;
        }
    }
    return result;
}

// Takes the hex digits before any ';', with spaces around them dropped: "1A ;x=y" gives 26. *size
// stays 0 on failure.
int VaskHttpConnection::receiveChunkSizeLine(int64_t* size, int timeoutMs)
{
    *size = 0;
    char line[m_BUFFER_SIZE];
    int length = 0;
    int64_t count = 0;
    int result = readLine(line, sizeof(line), &length, &count, timeoutMs, nullptr);
    if (result != VASK_OK) {
        return result;
    }
    const char* p = line;
    const char* end = line + length;
    while (p < end && VaskHttpUtil::IsSpace(*p)) {
        ++p;
    }
    if (p == end || *p == ';') {
        return VASK_ERR_MALFORMED;
    }
    const char* digitsEnd = static_cast<const char*>(memchr(p, ';', (size_t)(end - p)));
    if (digitsEnd == nullptr) {
        digitsEnd = end; // extensions, after ';', are ignored
    }
    while (digitsEnd > p && VaskHttpUtil::IsSpace(digitsEnd[-1])) {
        --digitsEnd;
    }
    // 16 hex digits fill exactly 64 bits, so the loop below cannot overflow. Leading zeros count
    // towards the limit.
    if (digitsEnd - p < 1 || digitsEnd - p > 16) {
        return VASK_ERR_MALFORMED;
    }
    uint64_t value = 0;
    for (; p < digitsEnd; ++p) {
        int digit = vaskUtilHexValue(*p);
        if (digit < 0) {
            return VASK_ERR_MALFORMED;
        }
        value = value * 16 + (uint64_t)digit;
    }
    // Values from 8000000000000000 hex up would turn negative as int64_t and collide with the
    // chunk states.
    if (value > (uint64_t)INT64_MAX) {
        return VASK_ERR_MALFORMED;
    }
    *size = (int64_t)value;
    return VASK_OK;
}

// Lines of 1 to 3 characters fail on their length and longer ones in nextLine; both come back as
// malformed. If a chunk announced 5 bytes but holds "helloworld", the rest "world" ends here.
int VaskHttpConnection::receiveEndOfChunk(int timeoutMs)
{
    char line[kChunkEndLineSize];
    int length = 0;
    int64_t count = 0;
    int result = readLine(line, sizeof(line), &length, &count, timeoutMs, nullptr);
    if (result == VASK_ERR_BUFFER_TOO_SMALL) {
        return VASK_ERR_MALFORMED;
    }
    if (result != VASK_OK) {
        return result;
    }
    return length == 0 ? VASK_OK : VASK_ERR_MALFORMED;
}

// Trailer lines are read and dropped, not added to the response or request head.
int VaskHttpConnection::receiveChunkTrailers(int timeoutMs)
{
    char line[m_BUFFER_SIZE];
    for (int fields = 0;;) {
        int length = 0;
        int64_t count = 0;
        int result = readLine(line, sizeof(line), &length, &count, timeoutMs, nullptr);
        if (result == VASK_ERR_PEER_CLOSED) {
            return VASK_OK; // a close in place of the empty line ends the body too
        }
        if (result != VASK_OK) {
            return result;
        }
        if (length == 0) {
            return VASK_OK;
        }
        if (++fields > m_MAX_TRAILER_LINES) {
            return VASK_ERR_MALFORMED;
        }
    }
}

// Sends framing text and, on failure, stores the unsent tail in m_pending for the next
// SendChunkedBody call: of "1F\r\n" with 3 bytes sent, "\n" is kept.
int VaskHttpConnection::sendKeepingRest(const char* text, int64_t length, int timeoutMs)
{
    int64_t sent = 0;
    int result = Send(text, length, &sent, timeoutMs);
    if (result != VASK_OK) {
        // A count out of range is treated as nothing sent, which keeps the subtraction below from
        // wrapping.
        if (sent < 0 || sent > length) {
            sent = 0;
        }
        size_t rest = (size_t)(length - sent);
        if (rest >= sizeof(m_pending)) {
            rest = sizeof(m_pending) - 1;
        }
        memmove(m_pending, text + sent, rest);
        m_pending[rest] = '\0';
    }
    return result;
}

int VaskHttpConnection::sendChunkSizeLine(int64_t n, int timeoutMs)
{
    // The same size as m_pending, so a whole unsent text fits there; the longest is 16 digits with
    // CR LF, 18 characters.
    char text[sizeof(m_pending)];
    int length;
    if (n > 0) {
        length = snprintf(text, sizeof(text), "%llX\r\n", (unsigned long long)n);
    } else if (n == -1) {
        length = snprintf(text, sizeof(text), "\r\n");
    } else if (n == 0) {
        // Includes the empty line that closes the trailer part, so no trailer fields can follow.
        length = snprintf(text, sizeof(text), "0\r\n\r\n");
    } else {
        return VASK_ERR_INVALID;
    }
    return sendKeepingRest(text, length, timeoutMs);
}

// Announces all the data as one chunk, sends it and closes the chunk. m_outChunk holds the bytes
// still owed to a chunk whose size was announced, as that size can no longer change. After a
// failure the caller passes the rest from data + *sent: with 100 announced and 60 sent, the next
// 40 bytes complete that chunk.
int VaskHttpConnection::SendChunkedBody(const char* data, uint64_t length, int64_t* sent, int timeoutMs)
{
    int64_t dummy = 0;
    if (sent == nullptr) {
        sent = &dummy;
    }
    *sent = 0;
    int result;
    // Leftover framing goes out before anything else, or the peer would read data where it expects
    // a size line or chunk end.
    if (m_pending[0] != '\0') {
        size_t pendingLength = strlen(m_pending);
        int64_t out = 0;
        result = Send(m_pending, (int64_t)pendingLength, &out, timeoutMs);
        if (result != VASK_OK) {
            if (out > 0 && (size_t)out <= pendingLength) {
                // Moves the unsent tail to the front; the + 1 takes its NUL along.
                memmove(m_pending, m_pending + out, pendingLength - (size_t)out + 1);
            }
            return result;
        }
        m_pending[0] = '\0';
        // Returns without looking at length, so repeating the closing call does not send a second
        // marker.
        if (m_outChunk == m_CHUNK_LAST_PENDING) {
            m_outChunk = 0; // that was the last-chunk marker: the body is complete
            return VASK_OK;
        }
    }
    if (length == 0) {
        result = sendChunkSizeLine(0, timeoutMs);
        // After a close by the peer nothing is left to resume, so only other failures mark the
        // last chunk as pending.
        m_outChunk = result == VASK_OK || result == VASK_ERR_PEER_CLOSED ? 0 : m_CHUNK_LAST_PENDING;
        return result;
    }
    if (data == nullptr) {
        return VASK_ERR_INVALID;
    }
    uint64_t remaining = length;
    result = VASK_OK;
    while (remaining > 0) {
        if (m_outChunk == 0) {
            m_outChunk = (int64_t)(remaining > (uint64_t)INT64_MAX ? (uint64_t)INT64_MAX : remaining);
            result = sendChunkSizeLine(m_outChunk, timeoutMs);
            // m_outChunk stays set when the size line is cut short: the next call sends its tail
            // from m_pending, then the data, without a second size line.
            if (result != VASK_OK) {
                break;
            }
        }
        // A chunk left open by a failed send is completed first with the owed bytes.
        int64_t piece = (uint64_t)m_outChunk < remaining ? m_outChunk : (int64_t)remaining;
        int64_t out = 0;
        result = Send(data + *sent, piece, &out, timeoutMs);
        *sent += out;
        remaining -= (uint64_t)out;
        m_outChunk -= out;
        if (result != VASK_OK) {
            break;
        }
        // When this completed a chunk from an earlier call, remaining may still be above 0, and
        // the loop opens a new chunk for it.
        if (m_outChunk == 0) {
            result = sendChunkSizeLine(-1, timeoutMs);
            if (result != VASK_OK) {
                // A timed-out chunk end waits as pending output for the next call; that
                // counts as success only when every byte of this call went out.
                if (result == VASK_ERR_TIMEOUT && remaining == 0) {
                    result = VASK_OK;
                }
                break;
            }
        }
    }
    return result;
}
