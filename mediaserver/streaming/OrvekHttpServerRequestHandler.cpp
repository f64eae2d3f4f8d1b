// One streaming request from path to answer. Content handlers (and the Java handlers behind
// them) decode the path they are given, so a path that would climb above the document root
// once decoded is refused here, whichever server carries this handler.
#include "OrvekHttpServerRequestHandler.h"

#include <stdio.h>
#include <string.h>

#include <memory>
#include <new>

#include "Orvek.h"
#include "OrvekConnectionList.h"
#include "OrvekInit.h"
#include "OrvekStatus.h"
#include "OrvekStreamHandler.h"
#include "VaskImsUrl.h"
#include "VaskStatus.h"
#include "VaskURL.h"

namespace
{

// Turns one HTTP request into a content path, has a stream handler answer it, and sends a bare
// status when no stream handler could run or it left one behind. ProcessRequest drives the work:
// path check, MakeFilePath, content handler, stream handler, then translation of the Send result.
// Errors found before a head is sent go through sendBare, which asks for the connection to close
// and sends a body only if the head was accepted. The running Orvek instance supplies the document
// root and the connection list, which Stop uses to end streams.
void sendBare(NurbHttpServerConnection* connection, unsigned int status)
{
    (void)connection->SetConnectionClose();
    if (connection->SendResponseHeader(status) == VASK_OK) {
        int64_t sent = 0;
        (void)connection->SendResponseBody("", 0, &sent, true);
    }
}

} // namespace

OrvekHttpServerRequestHandler::OrvekHttpServerRequestHandler() : m_stop(false) {}

OrvekHttpServerRequestHandler::~OrvekHttpServerRequestHandler() {}

// Works on a private copy, so the connection's own path text stays as received. Lack of memory and
// a failed normalisation both count as a refusal.
bool OrvekHttpServerRequestHandler::IsSafeRequestPath(const char* path)
{
    if (path == nullptr || path[0] != '/') {
        return false;
    }
    // A decoded NUL would cut the path short where the handler opens it.
    if (strstr(path, "%00") != nullptr) {
        return false;
    }
    // Decoding turns three characters such as %2e into one and never lengthens the text, so the
    // original length plus the NUL is enough.
    size_t size = strlen(path) + 1;
    std::unique_ptr<char[]> decoded(new (std::nothrow) char[size]);
    std::unique_ptr<char[]> normalised(new (std::nothrow) char[size]);
    if (!decoded || !normalised) {
        return false;
    }
    memcpy(decoded.get(), path, size);
    // As the content handlers decode it.
    VaskImsUrl::UnescapePath(decoded.get());
    if (VaskURL::NormalizePath(decoded.get(), normalised.get(), long(size)) != VASK_OK) {
        return false;
    }
    const char* n = normalised.get();
    // A climb that normalisation could not resolve is left at the front: "/%2e%2e/x" decodes to
    // "/../x" and is refused. The slash in the four- and three-character comparisons lets a plain
    // name such as "/..x" pass.
    return !(strcmp(n, "/..") == 0 || strncmp(n, "/../", 4) == 0 || strcmp(n, "..") == 0 ||
             strncmp(n, "../", 3) == 0);
}

char* OrvekHttpServerRequestHandler::MakeFilePath(NurbHttpServerConnection* connection)
{
    Orvek* orvek = Orvek::GetInstance();
    OrvekInit* init = orvek != nullptr ? orvek->GetDevInit() : nullptr;
    const char* root = init != nullptr ? init->GetDocRoot() : nullptr;
    const char* path = connection != nullptr ? connection->GetRequestPath() : nullptr;
    if (root == nullptr || path == nullptr) {
        return nullptr;
    }
    const char* query = connection->GetQueryString();
    // The extra 1 for a query is its "?". Root "/srv", path "/a" and query "x=1" need 4 + 2 + 4 +
    // 1 = 11 bytes for "/srv/a?x=1" and its NUL.
    size_t size = strlen(root) + strlen(path) + (query != nullptr ? strlen(query) + 1 : 0) + 1;
    char* text = new (std::nothrow) char[size];
    if (text == nullptr) {
        return nullptr;
    }
    if (query != nullptr) {
        snprintf(text, size, "%s%s?%s", root, path, query);
    } else {
        snprintf(text, size, "%s%s", root, path);
    }
    return text;
}

// The early exits return 0 because sendBare has already answered and asked for the close itself.
int OrvekHttpServerRequestHandler::ProcessRequest(NurbHttpServerConnection* connection)
{
    if (connection == nullptr) {
        return -1;
    }
    if (!IsSafeRequestPath(connection->GetRequestPath())) {
        sendBare(connection, 400);
        return 0;
    }
    std::unique_ptr<char[]> path(MakeFilePath(connection));
    if (!path) {
        sendBare(connection, 500);
        return 0;
    }
    std::unique_ptr<OrvekContentHandler> content(OrvekContentHandler::GetInstance(path.get()));
    if (!content) {
        sendBare(connection, 500);
        return 0;
    }
    std::unique_ptr<OrvekStreamHandler> stream(OrvekStreamHandler::GetInstance(content.get()));
    Orvek* orvek = Orvek::GetInstance();
    OrvekConnectionList* list = orvek != nullptr ? orvek->GetConnectionList() : nullptr;
    if (!stream || list == nullptr) {
        sendBare(connection, 500);
        return 0;
    }
    (void)list->SetContentUrl(path.get());

    int result = stream->Send(connection);
    int handled = 0;
    // Tested before the status range, since a second head must not follow one already sent.
    if (result == ORVEK_ABANDONED) {
        // The head went out: nothing more can be said, and the connection must not carry a
        // next request after a body of unknown state.
        handled = ORVEK_ABANDONED;
    } else if (result != 0) {
        // A result from 100 to 999 goes out as it is, so 404 stays 404; any other nonzero value,
        // such as -1, becomes 500.
        sendBare(connection, result >= 100 && result <= 999 ? unsigned(result) : 500u);
    }
    list->DeleteNode();
    // The stream handler holds a pointer to the content handler without owning it, so it has to go
    // first.
    stream.reset();
    content.reset();
    return handled;
}

void OrvekHttpServerRequestHandler::Stop(bool force)
{
    Orvek* orvek = Orvek::GetInstance();
    // Without force this does nothing, and running streams go on to their end.
    if (orvek == nullptr || !force) {
        return;
    }
    m_stop.store(true);
    OrvekConnectionList* list = orvek->GetConnectionList();
    if (list != nullptr) {
        list->SetShutdownFlag(true);
    }
}

NurbHttpServerRequestHandler* OrvekHttpServerRequestHandlerFactory::CreateRequestHandler()
{
    return new (std::nothrow) OrvekHttpServerRequestHandler;
}

void OrvekHttpServerRequestHandlerFactory::DestroyRequestHandler(NurbHttpServerRequestHandler* handler)
{
    // Pairs with the plain new in CreateRequestHandler; the virtual destructor makes deletion
    // through the base pointer valid.
    delete handler;
}
