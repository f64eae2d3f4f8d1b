// Test content handler over real files: pieces read at offsets, byte seek, time seek at a
// constant bitrate, and uploads written through the mediator's streaming side. Header only.
#ifndef PIRL_FILE_CONTENT_HANDLER_H
#define PIRL_FILE_CONTENT_HANDLER_H

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "OrvekContentHandler.h"
#include "VaskImsMediatorFacade.h"
#include "VaskImsMediatorStreamingInterface.h"

// Serves and stores content as plain files named by the request path, and reports uploads to the
// mediator. Open picks the direction: a download opens the file for reading and learns its length,
// an upload is first registered through the streaming interface. For a download a seek may then
// set the window that repeated Read calls walk through. For an upload Write counts the bytes, and
// UpdateRES passes the outcome and that count on. The factory below makes one handler per path and
// sets its transfer type.
class PirlFileContentHandler : public OrvekContentHandler
{
  public:
    // path: the request's content path (document root, request path and query).
    PirlFileContentHandler(const char* path, long bytesPerSecond, size_t pieceSize = 65536)
        : m_path(path), m_bytesPerSecond(bytesPerSecond), m_piece(pieceSize)
    {
        // The path is used as a file name, so the query has to go; the cut is at the first "?".
        size_t q = m_path.find('?');
        if (q != std::string::npos)
            m_path.resize(q);
    }
    ~PirlFileContentHandler() override
    {
        if (m_fd >= 0)
            close(m_fd);
        // Null unless an upload was tried.
        delete m_streaming;
    }

    // Returns 0 or an HTTP status for the failure: 404 for a file that cannot be opened, 403 for a
    // refused upload, 500 for trouble on the server side. The transfer type is written for
    // downloads only.
    int Open(const OrvekOpenParameters* p, int* transferType) override
    {
        if (p->openMode == 12) { // POST: only to a registered import path
            VaskImsMediatorFacade* facade = VaskImsMediatorFacade::GetInstance();
            if (facade == nullptr || facade->GetClient() == nullptr)
                return 500;
            m_streaming = new VaskImsMediatorStreamingInterface(facade->GetClient());
            // StartUpload runs only for a valid URI. On a refusal m_uploading stays false, so
            // UpdateRES reports nothing to the mediator.
            if (!m_streaming->IsValidImportUri(m_path.c_str()) || m_streaming->StartUpload(m_path.c_str()) != 0)
                return 403;
            m_fd = open(m_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            // Set even when open failed: the upload has been started with the mediator, so its
            // failure must still be reported.
            m_uploading = true;
            return m_fd >= 0 ? 0 : 500;
        }
        m_fd = open(m_path.c_str(), O_RDONLY);
        if (m_fd < 0)
            return 404;
        struct stat st;
        fstat(m_fd, &st);
        m_length = long(st.st_size);
        *transferType = m_transferType;
        return 0;
    }
    int Read(char** buffer) override
    {
        // The window is used up: null and 0 mark the end. A negative m_last means no upper bound,
        // and then the end of the file ends the reading.
        if (m_last >= 0 && m_pos > m_last) {
            *buffer = nullptr;
            return 0;
        }
        size_t want = m_piece;
        // Both ends count, hence the + 1: at position 100 with last 149, at most 50 bytes are
        // asked for.
        if (m_last >= 0 && long(want) > m_last - m_pos + 1)
            want = size_t(m_last - m_pos + 1);
        // The caller gets a pointer into this buffer, which the next Read overwrites.
        m_buffer.resize(m_piece);
        ssize_t n = pread(m_fd, m_buffer.data(), want, m_pos);
        if (n < 0)
            return -100;
        m_pos += n;
        *buffer = m_buffer.data();
        return int(n);
    }
    int Write(char* data, int length) override
    {
        ssize_t n = write(m_fd, data, size_t(length));
        // A failed write returns -1 and must not lower the count.
        if (n > 0)
            m_written += n;
        return int(n);
    }
    // For a download the result passes through unchanged. After a successful upload the mediator's
    // answer is returned instead; after a failed one it is told, and the original result is kept.
    int UpdateRES(int result) override
    {
        if (!m_uploading)
            return result;
        if (result == 0)
            return m_streaming->UploadSucceeded(m_path.c_str(), m_written);
        m_streaming->UploadFailed(m_path.c_str());
        return result;
    }
    int ByteSeek(long* first, long* last) override
    {
        m_pos = *first;
        m_last = *last;
        return 0;
    }
    int TimeSeek(long* startMs, long* endMs, long* firstByte, long* lastByte) override
    {
        *firstByte = *startMs * m_bytesPerSecond / 1000;
        // A start at or beyond the end is answered with 416 before the window is changed. Example
        // at 1000 bytes per second: 2000 to 4000 ms gives bytes 2000 to 3999, and a negative end
        // means up to the last byte.
        if (*firstByte >= m_length)
            return 416;
        *lastByte = *endMs < 0 ? m_length - 1 : *endMs * m_bytesPerSecond / 1000 - 1;
        m_pos = *firstByte;
        m_last = *lastByte;
        return 0;
    }
    long GetFileLength() override { return m_length; }
    char* GetContentType() override { return const_cast<char*>("video/mpeg"); }
    char* GetDuration() override
    {
        // Whole seconds, rounded down; the rate must not be zero. The text is held in a member so
        // that the returned pointer outlives the call.
        m_duration = std::to_string(m_length / m_bytesPerSecond);
        return &m_duration[0];
    }

    // Public so that the factory can set it after construction; Open hands it to the caller.
    int m_transferType = 1000;

  private:
    std::string m_path;
    long m_bytesPerSecond;
    size_t m_piece;
    int m_fd = -1;
    long m_length = 0;
    long m_pos = 0;
    long m_last = -1;
    long m_written = 0;
    bool m_uploading = false;
    std::vector<char> m_buffer;
    std::string m_duration;
    VaskImsMediatorStreamingInterface* m_streaming = nullptr;
};

class PirlFileContentFactory : public OrvekContentHandlerFactory
{
  public:
    explicit PirlFileContentFactory(long bytesPerSecond) : m_bytesPerSecond(bytesPerSecond) {}
    OrvekContentHandler* CreateContentHandler(const char* path) override
    {
        auto* h = new PirlFileContentHandler(path, m_bytesPerSecond);
        // Items whose name holds "length" go with a Content-Length, the others chunked.
        if (std::string(path).find("length") != std::string::npos)
            h->m_transferType = 1001;
        return h;
    }

  private:
    long m_bytesPerSecond;
};

#endif
