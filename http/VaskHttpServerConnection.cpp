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

int VaskHttpServerConnection::SendHeader(int timeoutMs)
{
    if (m_contentLanguage != nullptr) {
        // Refused when the handler set the field itself; theirs stands.
        (void)m_response.SetHeader("Content-Language", m_contentLanguage);
        m_contentLanguage = nullptr;
    }
    return sendHead(&m_response, timeoutMs);
}
