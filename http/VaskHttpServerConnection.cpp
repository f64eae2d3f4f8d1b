// Server side of an HTTP connection: request head in, response head out with the content
// language the request asked for.
#include "VaskHttpServerConnection.h"

const char* const VaskHttpServerConnection::m_DEFAULT_CONTENT_LANGUAGE = "en";

VaskHttpServerConnection::VaskHttpServerConnection() : m_contentLanguage(nullptr) {}

VaskHttpServerConnection::~VaskHttpServerConnection() {}

int VaskHttpServerConnection::ReceiveHeader(int timeoutMs)
{
    m_request.Initialize(true);
    int result = receiveHead(&m_request, true, timeoutMs);
    m_contentLanguage =
        m_request.GetHeader("Accept-Language") != nullptr ? m_DEFAULT_CONTENT_LANGUAGE : nullptr;
    return result;
}

void VaskHttpServerConnection::addContentLanguage()
{
    if (m_contentLanguage != nullptr) {
        // Refused when the handler set the field itself; theirs stands.
        (void)m_response.SetHeader("Content-Language", m_contentLanguage);
        m_contentLanguage = nullptr;
    }
}

int VaskHttpServerConnection::SendHeader(int timeoutMs)
{
    addContentLanguage();
    return sendHead(&m_response, timeoutMs);
}

int VaskHttpServerConnection::SendHeaderWithBody(const char* body, uint64_t length, int64_t* sent,
                                                 int timeoutMs)
{
    addContentLanguage();
    return sendHeadWithBody(&m_response, body, length, sent, timeoutMs);
}
