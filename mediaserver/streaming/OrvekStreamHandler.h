// The base of the handler that answers one streaming request over a content handler.
#ifndef ORVEK_STREAM_HANDLER_H
#define ORVEK_STREAM_HANDLER_H

#include "NurbHttpServerConnection.h"
#include "OrvekContentHandler.h"

class OrvekStreamHandler
{
  public:
    OrvekStreamHandler() {}
    virtual ~OrvekStreamHandler() {}

    OrvekStreamHandler(const OrvekStreamHandler&) = delete;
    OrvekStreamHandler& operator=(const OrvekStreamHandler&) = delete;

    // 0 answered; an HTTP status the caller still has to send; ORVEK_ABANDONED.
    virtual int Send(NurbHttpServerConnection* connection);
    virtual int SendEvent(const char* name, const char* value);

    // The DLNA stream handler over the content handler (not owned); null for null or memory.
    static OrvekStreamHandler* GetInstance(OrvekContentHandler* handler);
};

#endif
