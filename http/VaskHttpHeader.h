// The HTTP/1.x message head shared by requests and responses: version, header fields, the
// line-by-line field parser and the field writer. Every HTTP head and SSDP datagram of the
// library is parsed and built through this class and its two derived forms.
#ifndef VASK_HTTP_HEADER_H
#define VASK_HTTP_HEADER_H

#include <stddef.h>
#include <stdint.h>

#include "VaskHttpHeaderLine.h"

enum VaskHttpVersion : int {
    VASK_HTTP_VERSION_UNSET = -1, // unset or unrecognised (major 0)
    VASK_HTTP_VERSION_1_0 = 0,
    VASK_HTTP_VERSION_1_1 = 1,
    VASK_HTTP_VERSION_OTHER = 2, // major 1 with another minor, or major 2 and above
};

class VaskHttpHeader
{
  public:
    // GetContentLengthHeader's markers.
    static constexpr int64_t m_CONTENT_LENGTH_ABSENT = -1;
    static constexpr int64_t m_CONTENT_LENGTH_MALFORMED = -2;
    // SetHeader refuses a field whose name length + value length + 2 exceeds this.
    static constexpr size_t m_MAX_SET_FIELD_LENGTH = 998;

    VaskHttpHeader();
    virtual ~VaskHttpHeader();

    // Writes the whole head, NUL-terminated, into buffer (size bytes). VASK_ERR_BUFFER_TOO_SMALL
    // when it does not fit; nothing is ever written past size bytes.
    virtual int BuildHeader(char* buffer, int size) const = 0;

    // Version unset, fields removed (all, or only the unprotected ones), parse state cleared.
    int Initialize(bool all = true);
    void SetHeaderProtection();

    VaskHttpVersion GetVersion() const { return m_version; }
    void SetVersion(VaskHttpVersion version) { m_version = version; }

    // The value of the first field of that name (ignoring case), or null.
    const char* GetHeader(const char* name) const;
    // Adds a field; a present field is never replaced (VASK_ERR_INVALID). Also VASK_ERR_INVALID
    // for a null or empty name, an over-long field, and a CR or LF in name or value other than
    // a CR LF followed by SP or HT in the value (a folded continuation line).
    int SetHeader(const char* name, const char* value);
    // Adds "Content-Length" printed with "%lld"; a negative length is refused (VASK_ERR_INVALID).
    int SetContentLengthHeader(long long length);
    // The Content-Length value; m_CONTENT_LENGTH_ABSENT without the field, and
    // m_CONTENT_LENGTH_MALFORMED for anything but decimal digits that fit int64 (repeated
    // equal values, joined by ", ", count as one).
    int64_t GetContentLengthHeader() const;

    // One received head line after the start line, without its CR LF. length < 0: up to the NUL.
    // 0 taken, VASK_ERR_END_OF_HEADER for the empty line, VASK_ERR_MALFORMED, or the errors of
    // the line operations (VASK_ERR_NO_MEMORY, VASK_ERR_INVALID, VASK_ERR_TOO_MANY_FIELDS).
    // A line holding a CR, an LF or a NUL is malformed.
    int ParseHeader(const char* line, long length = -1);

    unsigned int Size() const;
    const VaskHttpHeaderLine* Get(unsigned int index) const;
    bool IsMemoryAllocated() const { return m_lines != nullptr; }

    // "HTTP/1.0" for version 0, "HTTP/1.1" for every other value.
    const char* getHttpVersionString() const;
    // Parses a version token ("HTTP/<major>.<minor>") of the given length into the version.
    int parseHttpVersion(const char* token, unsigned long length);

  protected:
    // Appends the fields and the closing empty line at buffer + used; *used is advanced.
    int buildFields(char* buffer, int size, size_t* used) const;
    // True when the text holds a CR, an LF or a NUL within length characters.
    static bool hasBareLineBreak(const char* text, size_t length);

  private:
    VaskHttpHeader(const VaskHttpHeader&) = delete;
    VaskHttpHeader& operator=(const VaskHttpHeader&) = delete;

    int parseContinuation(const char* begin, const char* end);
    int parseFieldLine(const char* begin, const char* end);

    VaskHttpVersion m_version;
    VaskHttpHeaderLineList* m_lines;
    VaskHttpHeaderLine* m_current; // the field the last field line created or joined
    bool m_namePending;            // the last field line had a name and no colon
    bool m_joining;                // m_current existed before the last field line
};

#endif
