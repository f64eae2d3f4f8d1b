// One exchange of the session-initiation protocol QEMP/1.0: an InitiateSession request
// posted over HTTP, and the transaction identifier read from the reply.
#ifndef NUR_QEMP_CLIENT_H
#define NUR_QEMP_CLIENT_H

#include <stddef.h>

class NurQEMPClient
{
  public:
    // Longest request text and longest reply body read.
    static const size_t m_MAX_TEXT = 4095;
    // The caller's transaction-identifier buffer holds at least this many bytes.
    static const size_t m_TRANSACTION_ID_SIZE = 2049;

    NurQEMPClient() {}
    virtual ~NurQEMPClient() {}

    // Posts the request for sessionId and streamingUrl to serverUrl and copies the reply's
    // transaction identifier into transactionId. 0; VASK_ERR_INVALID for a null argument,
    // a control character in sessionId or streamingUrl, or a request text over 4095 bytes;
    // VASK_ERR_FAILURE when the HTTP exchange failed or its status was 300 or above;
    // VASK_ERR_MALFORMED when the reply is not a positive InitiateSession reply;
    // VASK_ERR_NO_MEMORY.
    int SendInitiateSession(const char* streamingUrl, const char* serverUrl, char* transactionId,
                            const char* sessionId);

    // The reply rules on a body of length bytes: at least four CR LF lines ("Response QEMP/",
    // "Result:200", "Method:InitiateSession", then "TransactionID:" with 1 to 2048 characters
    // or "nTransactionID:" with at most 2047). 0 with the identifier and its NUL copied into
    // transactionId (m_TRANSACTION_ID_SIZE bytes), else VASK_ERR_MALFORMED.
    static int parseInitiateSessionReply(const char* body, size_t length, char* transactionId);
};

#endif
