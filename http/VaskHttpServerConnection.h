// The server side of an HTTP connection: receives the request head, sends the response
// head, adding "Content-Language: en" when the request carried Accept-Language.
#ifndef VASK_HTTP_SERVER_CONNECTION_H
#define VASK_HTTP_SERVER_CONNECTION_H

#include "VaskHttpConnection.h"

class VaskHttpServerConnection : public VaskHttpConnection
{
  public:
    static const char* const m_DEFAULT_CONTENT_LANGUAGE; // "en"

    VaskHttpServerConnection();
    ~VaskHttpServerConnection() override;

    // The request head (cleared first) and the incoming body coding; then the content
    // language is set when the request has an Accept-Language field, else cleared.
    int ReceiveHeader(int timeoutMs) override;
    // Adds Content-Language when a language is set and the handler has not set one (the
    // language is cleared either way), then sends the response head as the client sends
    // its request head.
    int SendHeader(int timeoutMs) override;
    // SendHeader, then a body already in memory as SendBody sends it; without a chunked
    // coding head and body go out in one gathering send. *sent counts the body bytes.
    int SendHeaderWithBody(const char* body, uint64_t length, int64_t* sent, int timeoutMs);

    const char* GetContentLanguage() const { return m_contentLanguage; }

  private:
    void addContentLanguage();

    const char* m_contentLanguage;
};

#endif
