// An absolute URL split into scheme, host, port and path, and the normalisation of request
// paths ("." and ".." segments, repeated slashes) used by the HTTP server and clients.
#ifndef VASK_URL_H
#define VASK_URL_H

class VaskURL
{
  public:
    static constexpr int m_MAX_PATH_SEGMENTS = 1024;

    VaskURL();
    virtual ~VaskURL();

    // Parses an absolute URL into a new object (the caller deletes it); *result (when given)
    // receives 0, VASK_ERR_INVALID (no text, or malformed) or VASK_ERR_NO_MEMORY.
    static VaskURL* Parse(const char* text, int* result);
    // Relative URLs are not supported: null with VASK_ERR_NOT_SUPPORTED.
    static VaskURL* Parse(const char* base, const char* relative, int* result);

    const char* GetScheme() const { return m_scheme; }
    const char* GetHost() const { return m_host; } // an IPv6 literal without its brackets
    int GetPort() const { return m_port; }         // -1: none given and no default
    const char* GetPath() const { return m_path; } // query and fragment included; "/" at least

    // Collapses repeated '/', drops "." segments and resolves "x/.." pairs; a leading ".."
    // stays. The result is never longer than path. 0; VASK_ERR_INVALID for a null path or
    // output (out emptied); VASK_ERR_FAILURE for more than m_MAX_PATH_SEGMENTS segments (out
    // emptied); VASK_ERR_BUFFER_TOO_SMALL when the result was cut to size - 1 characters;
    // VASK_ERR_NO_MEMORY.
    static int NormalizePath(const char* path, char* out, long size);

  private:
    VaskURL(const VaskURL&) = delete;
    VaskURL& operator=(const VaskURL&) = delete;

    char* m_scheme;
    char* m_host;
    int m_port;
    char* m_path;
};

#endif
