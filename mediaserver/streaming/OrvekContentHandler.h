// The content source of one streaming request, as the application implements it, with the
// arguments of its Open and the factory that makes one per request path. The base bodies
// are the answers the stream handler expects from a source that does not care.
#ifndef ORVEK_CONTENT_HANDLER_H
#define ORVEK_CONTENT_HANDLER_H

#include <stdint.h>

#include <atomic>

#include "VaskHttpAccessInfo.h"

struct OrvekOpenParameters {
    uint32_t openMode;     // ORVEK_OPEN_GET, _HEAD, _POST, _OTHER
    uint32_t httpVersion;  // 1 for HTTP/1.0, 11 for HTTP/1.1 and later
    uint32_t transferMode; // the requested ORVEK_DLNA_* mode, 0 for none
    const char* playSpeed; // after "speed=" of PlaySpeed.dlna.org, or null
    int64_t reserved;      // 0
    VaskHttpAccessInfo* accessInfo;
};

class OrvekContentHandler
{
  public:
    OrvekContentHandler() {}
    virtual ~OrvekContentHandler() {}

    OrvekContentHandler(const OrvekContentHandler&) = delete;
    OrvekContentHandler& operator=(const OrvekContentHandler&) = delete;

    // 0, ORVEK_OPEN_LINK_PROTECTED, or an error (an HTTP status when in 100..999). The
    // transfer type arrives as ORVEK_TRANSFER_CHUNKED.
    virtual int Open(const OrvekOpenParameters* params, int* transferType);
    virtual int Close();
    // The next piece (kept by the handler until the next call): its length, 0 at the end,
    // negative on a read error.
    virtual int Read(char** buffer);
    // How many of the bytes it took (called again with the rest); negative on error.
    virtual int Write(char* data, int length);
    virtual int UpdateRES(int result);
    virtual bool IsSeekable(int kind) const;
    // Positions at the range (last -1: to the end) and writes the real one back; 416 when
    // it cannot be served.
    virtual int ByteSeek(long* first, long* last);
    virtual int TimeSeek(long* startMs, long* endMs, long* firstByte, long* lastByte);
    virtual int UrlParser(const char* url, char** firstPart, char** secondPart);
    // ORVEK_LENGTH_ERROR, ORVEK_LENGTH_UNAVAILABLE or the length.
    virtual long GetFileLength();
    virtual const char* GetContentUrl() const;
    virtual char* Get4thField();
    virtual int GetBitrate();
    virtual char* GetDuration();
    virtual char* GetContentType();
    virtual int GetScmsFlag();
    virtual char* GetIfoFileUri();
    virtual bool EnableCache();
    virtual int ChangeTransferMode();
    virtual bool ContinuesToSend();
    virtual bool ContinuesToReceive();

    // The handler of the running server's factory for the path (the caller deletes it);
    // null without a server, a factory or memory.
    static OrvekContentHandler* GetInstance(const char* path);
    // Deletes the process-wide default handler. 0.
    static int Destroy();

  private:
    // The process-wide default handler, made on first use.
    static std::atomic<OrvekContentHandler*> m_pContentHandler;
};

class OrvekContentHandlerFactory
{
  public:
    virtual ~OrvekContentHandlerFactory() {}
    // A new handler for the path (document root, request path and query); the caller
    // deletes it. Null refuses the request.
    virtual OrvekContentHandler* CreateContentHandler(const char* path) = 0;
};

#endif
