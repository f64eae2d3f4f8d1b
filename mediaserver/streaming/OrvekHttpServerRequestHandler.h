// The streaming server's request handler: maps the request to a content path under the
// document root, asks the application's factory for its content handler, lets the DLNA
// stream handler answer, and sends the status the stream handler left to it.
#ifndef ORVEK_HTTP_SERVER_REQUEST_HANDLER_H
#define ORVEK_HTTP_SERVER_REQUEST_HANDLER_H

#include <atomic>

#include "NurbHttpServerCommon.h"
#include "NurbHttpServerConnection.h"

class OrvekHttpServerRequestHandler : public NurbHttpServerRequestHandler
{
  public:
    OrvekHttpServerRequestHandler();
    ~OrvekHttpServerRequestHandler() override;

    // Always answers; 0 keeps the connection, anything else closes it (an abandoned response).
    int ProcessRequest(NurbHttpServerConnection* connection) override;
    // force: ends every stream in progress through the connection list's shutdown flag.
    void Stop(bool force) override;

    // Document root, request path and, when there is one, "?" and the query; a new text
    // (delete[]), null without a running configuration or memory.
    static char* MakeFilePath(NurbHttpServerConnection* connection);
    // True when the request path, percent-decoded and normalised, stays under the root and
    // holds no NUL.
    static bool IsSafeRequestPath(const char* path);

  private:
    std::atomic<bool> m_stop;
};

class OrvekHttpServerRequestHandlerFactory : public NurbHttpServerRequestHandlerFactory
{
  public:
    NurbHttpServerRequestHandler* CreateRequestHandler() override;
    void DestroyRequestHandler(NurbHttpServerRequestHandler* handler) override;
};

#endif
