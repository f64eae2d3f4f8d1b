// The native content handler's frame: the piece buffer, the URL decoder and the text copies
// of a handler that would serve files under the document root itself. This system serves
// every request through Java; the class is only the base of ErrorHandlerImpl, and opens no file.
#ifndef CONTENT_HANDLER_IMPL_H
#define CONTENT_HANDLER_IMPL_H

#include <memory>

#include "OrvekContentHandler.h"
#include "VaskImsUrlExt.h"

class ContentHandlerImpl : public OrvekContentHandler
{
  public:
    enum { BUFFER_SIZE = 0x10000, NO_SEEK_LIMIT = -100 };

    // url is not copied: it outlives the handler.
    explicit ContentHandlerImpl(const char* url);
    ~ContentHandlerImpl() override;

    // No file is served: 404.
    int Open(const OrvekOpenParameters* params, int* transferType) override;
    int Close() override { return 0; }
    int Read(char** buffer) override;
    int Write(char*, int) override { return -1; }
    int UpdateRES(int) override;
    bool IsSeekable(int) const override { return false; }
    int TimeSeek(long*, long*, long*, long*) override;
    long GetFileLength() override { return m_fileLength; }
    const char* GetContentUrl() const override { return m_url; }
    int GetBitrate() override { return 0; }
    char* GetDuration() override { return nullptr; }

    bool IsMemoryAllocated() const { return m_buffer != nullptr && m_decoder != nullptr; }

  protected:
    const char* m_url;
    std::unique_ptr<char[]> m_buffer; // BUFFER_SIZE + 1 bytes
    long m_seekFirst;
    long m_seekLast;
    long m_bytesLeft; // NO_SEEK_LIMIT: no limit
    long m_fileLength;
    int m_fd;
    std::unique_ptr<VaskImsUrlExt> m_decoder;
};

#endif
