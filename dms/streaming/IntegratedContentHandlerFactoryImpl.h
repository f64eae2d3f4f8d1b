// The streaming server's content-handler factory of the media server: one Java-backed
// handler per request, from the Java factory the app registered.
#ifndef INTEGRATED_CONTENT_HANDLER_FACTORY_IMPL_H
#define INTEGRATED_CONTENT_HANDLER_FACTORY_IMPL_H

#include "OrvekContentHandler.h"

class IntegratedContentHandlerFactoryImpl : public OrvekContentHandlerFactory
{
  public:
    // The Java handler's wrapper while the streaming server runs with a document root, else
    // a handler answering 404; null when Java gives none (the request is answered 500).
    OrvekContentHandler* CreateContentHandler(const char* url) override;
    // Asks the registered Java factory for the URL's handler, hands it the registered
    // callback object and wraps it; null when any piece is missing. Runs on a worker, which
    // it attaches for the call only.
    static OrvekContentHandler* CreateContentHandlerJava(const char* url);
};

#endif
