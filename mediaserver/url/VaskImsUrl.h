// A content URL of the media server: host, port and a percent-encoded path, built into
// "http://host:port/path" or parsed back from a request path or an absolute URL.
#ifndef VASK_IMS_URL_H
#define VASK_IMS_URL_H

#include "VaskImsUrlInterface.h"
#include "VaskString.h"

class VaskImsUrl : public VaskImsUrlInterface
{
  public:
    VaskImsUrl();
    ~VaskImsUrl() override;

    // Null when no path is set. A path beginning with "http://" is the URL itself.
    const char* Encode() override;
    // Leaves the stored values unchanged when it fails.
    int Decode(const char* url, const char* prefix) override;
    // Stores the path percent-encoded (EscapePath).
    int SetParam(const char* host, unsigned int port, const char* path) override;
    const char* GetHost() override { return m_host.CStr(); }
    unsigned int GetPort() override { return m_port; }
    // Replaces the stored path by its decoded form (UnescapePath) and returns it; a second call
    // decodes again. Null without a path or memory.
    const char* GetPath() override;

    // As SetParam, but stores the path unchanged.
    int SetParamNoEscape(const char* host, unsigned int port, const char* path);
    const char* GetPathNoDeescape() { return m_path.CStr(); }

    // Letters, digits and ()*+,-./_$! stay; every other byte becomes "%" and two lower-case
    // hexadecimal digits. 0 or VASK_ERR_NO_MEMORY (out is then null).
    static int EscapePath(const char* path, VaskString& out);
    // "%" and two hexadecimal digits become that byte; at "%" and two characters that are not
    // hexadecimal digits decoding stops there; a "%" with fewer than two characters after it
    // is copied. Works in place: the result is never longer than the text.
    static void UnescapePath(char* text);
    // Replaces text by its UnescapePath form: 0, VASK_ERR_FAILURE for the null string,
    // VASK_ERR_NO_MEMORY (text unchanged).
    static int UnescapeString(VaskString& text);

    VaskImsUrl(const VaskImsUrl&) = delete;
    VaskImsUrl& operator=(const VaskImsUrl&) = delete;

  private:
    int setParam(const char* host, unsigned int port, const char* path, bool escape);

    unsigned int m_port;
    VaskString m_host;
    VaskString m_path;
    VaskString m_url;
};

#endif
