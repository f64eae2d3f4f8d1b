// Client side of an HTTP connection: request head out, response head in.
#include "VaskHttpClientConnection.h"

// Binds the base class's head routines to the client's direction: the request member is sent, the
// response member is received.
VaskHttpClientConnection::VaskHttpClientConnection() {}

VaskHttpClientConnection::~VaskHttpClientConnection() {}

int VaskHttpClientConnection::SendHeader(int timeoutMs)
{
    return sendHead(&m_request, timeoutMs);
}

int VaskHttpClientConnection::SendHeaderWithBody(const char* body, uint64_t length, int64_t* sent,
                                                 int timeoutMs)
{
    return sendHeadWithBody(&m_request, body, length, sent, timeoutMs);
}

int VaskHttpClientConnection::ReceiveHeader(int timeoutMs)
{
    // receiveHead expects a cleared head, so fields of an earlier response must go first.
    m_response.Initialize();
    return receiveHead(&m_response, false, timeoutMs);
}
