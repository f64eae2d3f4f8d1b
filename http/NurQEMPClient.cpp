// The QEMP/1.0 InitiateSession exchange over the general HTTP client.
#include "NurQEMPClient.h"

#include <stdio.h>
#include <string.h>

#include <new>

#include "NurbHttpClient.h"
#include "PplTime.h"
#include "VaskStatus.h"

namespace
{

// Builds the request text, posts it with a NurbHttpClient made for this one call, collects the
// reply body in a fixed buffer and hands it to parseInitiateSessionReply. The client is used in
// the order Post, Send with the last flag, then Receive until the body ends, and it is closed and
// deleted before the reply is parsed. The request text, the client and the body buffer are heap
// objects, so each early return has to release those that exist by then.
const char kContentType[] = "application/x-qvtr; charset=UTF-8";
// Lines of the reply that are looked at.
const int kMaxLines = 5;

bool hasControl(const char* text)
{
    // Read as unsigned char: where char is signed, UTF-8 bytes from 0x80 up would be negative and
    // count as control characters.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != '\0'; ++p) {
        if (*p < 0x20 || *p == 0x7f) {
            return true;
        }
    }
    return false;
}

struct Line {
    const char* begin;
    size_t length;
};

bool startsWith(const Line& line, const char* prefix)
{
    // The length test comes first because a line is not NUL-terminated and may be shorter than the
    // prefix.
    size_t n = strlen(prefix);
    return line.length >= n && memcmp(line.begin, prefix, n) == 0;
}

} // namespace

int NurQEMPClient::parseInitiateSessionReply(const char* body, size_t length, char* transactionId)
{
    if (body == nullptr || transactionId == nullptr) {
        return VASK_ERR_MALFORMED;
    }
    Line lines[kMaxLines];
    int count = 0;
    size_t start = 0;
    // Writing the bound as i + 1 < length keeps body[i + 1] inside the body and also holds for
    // length 0, where length - 1 would wrap. For "AB\r\nC\r\n" the CR at 2 ends a line of length 2
    // and the next one starts at 4. Text after the last CR LF is not counted as a line.
    for (size_t i = 0; i + 1 < length && count < kMaxLines; ++i) {
        if (body[i] == '\r' && body[i + 1] == '\n') {
            lines[count].begin = body + start;
            lines[count].length = i - start;
            ++count;
            start = i + 2;
            ++i;
        }
    }
    if (count < 4 || !startsWith(lines[0], "Response QEMP/") || !startsWith(lines[1], "Result:200") ||
        !startsWith(lines[2], "Method:InitiateSession")) {
        return VASK_ERR_MALFORMED;
    }
    const Line& id = lines[3];
    size_t prefix;
    size_t valueLength;
    if (startsWith(id, "TransactionID:")) {
        prefix = strlen("TransactionID:");
        // Cannot wrap below zero, since startsWith has shown that the line is at least as long as
        // the prefix.
        valueLength = id.length - prefix;
        if (valueLength < 1 || valueLength > m_TRANSACTION_ID_SIZE - 1) {
            return VASK_ERR_MALFORMED;
        }
    } else if (startsWith(id, "nTransactionID:")) {
        prefix = strlen("nTransactionID:");
        valueLength = id.length - prefix;
        // Unlike the form above, this one may be empty, and its limit is one character lower: 2047
        // against 2048.
        if (valueLength > m_TRANSACTION_ID_SIZE - 2) {
            return VASK_ERR_MALFORMED;
        }
    } else {
        return VASK_ERR_MALFORMED;
    }
    memcpy(transactionId, id.begin + prefix, valueLength);
    transactionId[valueLength] = '\0';
    return VASK_OK;
}

int NurQEMPClient::SendInitiateSession(const char* streamingUrl, const char* serverUrl, char* transactionId,
                                       const char* sessionId)
{
    if (streamingUrl == nullptr || serverUrl == nullptr || transactionId == nullptr || sessionId == nullptr) {
        return VASK_ERR_INVALID;
    }
    // Either value could otherwise add lines of its own to the request.
    if (hasControl(sessionId) || hasControl(streamingUrl)) {
        return VASK_ERR_INVALID;
    }
    char* text = new (std::nothrow) char[m_MAX_TEXT + 1];
    if (text == nullptr) {
        return VASK_ERR_NO_MEMORY;
    }
    int length =
        snprintf(text, m_MAX_TEXT + 1,
                 "Request QEMP/1.0\r\nMethod:InitiateSession\r\nSessionID:%s\r\nStreamingURL:%s\r\n\r\n",
                 sessionId, streamingUrl);
    // snprintf returns the length the whole text needs, even when it had to cut it. The fixed
    // parts take 71 characters, so session id and URL together may have 4024.
    if (length < 0 || static_cast<size_t>(length) > m_MAX_TEXT) {
        // A cut request would carry a wrong streaming URL.
        delete[] text;
        return VASK_ERR_INVALID;
    }

    NurbHttpClient* client = new (std::nothrow) NurbHttpClient;
    if (client == nullptr) {
        delete[] text;
        return VASK_ERR_NO_MEMORY;
    }
    int result = client->Post(serverUrl, kContentType, length);
    if (result == VASK_OK) {
        long sent = 0;
        result = client->Send(text, length, &sent, true);
    }
    delete[] text;
    // Running out of memory keeps its own code, while other errors and statuses from 300 up all
    // become VASK_ERR_FAILURE.
    if (result == VASK_ERR_NO_MEMORY) {
        delete client;
        return result;
    }
    if (result != VASK_OK) {
        (void)client->Close();
        delete client;
        return VASK_ERR_FAILURE;
    }

    // The reply body up to its end, or until the buffer is full: nothing past 4095 bytes
    // is looked at, and the connection is closed after this anyway.
    char* body = new (std::nothrow) char[m_MAX_TEXT + 1];
    if (body == nullptr) {
        (void)client->Close();
        delete client;
        return VASK_ERR_NO_MEMORY;
    }
    memset(body, 0, m_MAX_TEXT + 1);
    // The whole reply gets one receive time-out, so a server dribbling its body cannot hold
    // the caller for a time-out per piece.
    PplTime deadline;
    // A negative receive time-out, or a clock that cannot be read, leaves the loop without a
    // common deadline.
    bool timed = client->GetReceiveTimeout() >= 0 && PplGetTickTime(&deadline) == PPL_STATUS_OK;
    if (timed) {
        PplTimeAddMSec(&deadline, static_cast<unsigned int>(client->GetReceiveTimeout()));
    }
    size_t used = 0;
    while (used < m_MAX_TEXT) {
        PplTime now;
        if (timed && PplGetTickTime(&now) == PPL_STATUS_OK && PplTimeCmp(&now, &deadline) > 0) {
            result = VASK_ERR_TIMEOUT;
            break;
        }
        int received = 0;
        result = client->Receive(body + used, static_cast<long>(m_MAX_TEXT - used), &received);
        // Zero bytes with VASK_OK is the normal end of the body. An error also leaves the loop,
        // and the partial body is then dropped unparsed.
        if (result != VASK_OK || received <= 0) {
            break;
        }
        used += static_cast<size_t>(received);
    }
    (void)client->Close();
    delete client;
    if (result != VASK_OK) {
        delete[] body;
        return VASK_ERR_FAILURE;
    }
    result = parseInitiateSessionReply(body, used, transactionId);
    delete[] body;
    return result;
}
