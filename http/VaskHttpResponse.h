// An HTTP response head: status code and the common head of VaskHttpHeader, with the
// reason phrases written on every response of the library.
#ifndef VASK_HTTP_RESPONSE_H
#define VASK_HTTP_RESPONSE_H

#include "VaskHttpHeader.h"

class VaskHttpResponse : public VaskHttpHeader
{
  public:
    VaskHttpResponse();
    ~VaskHttpResponse() override;

    int GetStatusCode() const { return m_statusCode; }
    int SetStatusCode(int code)
    {
        m_statusCode = code;
        return 0;
    }

    // "<version> SP <three digits 100..599> SP <reason>", without CR LF. length < 0: up to
    // the NUL. 0 or VASK_ERR_MALFORMED.
    int ParseStatusLine(const char* line, long length = -1);

    // Status code -1, then VaskHttpHeader::Initialize(true).
    int Initialize();

    int BuildHeader(char* buffer, int size) const override;

    const char* getReasonPhraseString() const { return getReasonPhraseString(m_statusCode); }
    static const char* getReasonPhraseString(int code);

  private:
    int m_statusCode;
};

#endif
