// An HTTP request head: method, request URI and the common head of VaskHttpHeader.
// Parsed from a received request line and written into caller buffers.
#ifndef VASK_HTTP_REQUEST_H
#define VASK_HTTP_REQUEST_H

#include "VaskHttpHeader.h"

class VaskHttpRequest : public VaskHttpHeader
{
  public:
    static constexpr size_t m_MAX_METHOD_LENGTH = 32;
    static constexpr size_t m_MAX_URI_LENGTH = 2048;

    VaskHttpRequest();
    ~VaskHttpRequest() override;

    // Replace the text (null clears it). VASK_ERR_INVALID past the limit or for a control
    // character (and SP or HT in a method); the old text is gone then. VASK_ERR_NO_MEMORY.
    int SetMethod(const char* method);
    int SetURI(const char* uri);
    const char* GetMethod() const { return m_method; }
    const char* GetURI() const { return m_uri; }

    // "<method> SP <URI> SP <version>", without CR LF. length < 0: up to the NUL.
    // 0, VASK_ERR_MALFORMED, VASK_ERR_NO_MEMORY.
    int ParseRequestLine(const char* line, long length = -1);

    // Frees method and URI, then VaskHttpHeader::Initialize(all).
    int Initialize(bool all = true);

    // Method and URI must be set (VASK_ERR_INVALID).
    int BuildHeader(char* buffer, int size) const override;

  private:
    char* m_method;
    char* m_uri;
};

#endif
