// UpnpDaUtil: bounded file reads and copies, and the XML and CSV escapers. The escapers
// stop at the first piece that does not fit together with the terminator.
#include "UpnpDaUtil.h"

#include <fcntl.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "PplFile.h"
#include "UpnpStatus.h"
#include "VaskUtil.h"

namespace
{
// Reads and copies files through the Ppl calls and converts text to and from its escaped forms.
// Both deescapers share one loop, which asks a decoder function at each position how many bytes to
// consume and which character results. The XML escaper writes entities from a lookup, while the
// two length functions add up sizes from a separate switch that has to match it. Results are
// status codes; the per-thread number here is changed just by its own set and reset functions.
thread_local int t_errno = 0;

const char* xmlEntity(char c)
{
    switch (c) {
    case '<':
        return "&lt;";
    case '>':
        return "&gt;";
    case '&':
        return "&amp;";
    case '\'':
        return "&apos;";
    case '"':
        return "&quot;";
    default:
        return nullptr;
    }
}

// The length of c's XML form: its entity's, or 1. The length counts run over every text
// the AV writers emit, so they avoid the entity lookup.
unsigned int xmlLength(char c)
{
    // These numbers must equal the lengths of the strings in xmlEntity, or buffers sized from the
    // length functions will not fit the escaped text.
    switch (c) {
    case '<':
    case '>':
        return 4;
    case '&':
        return 5;
    case '\'':
    case '"':
        return 6;
    default:
        return 1;
    }
}

// How many input bytes the escape sequence at p takes and which character it gives; 0
// when p starts no known sequence.
typedef size_t (*Decoder)(const char* p, char* c);

size_t xmlDecoder(const char* p, char* c)
{
    static const struct {
        const char* entity;
        size_t length;
        char c;
    } entities[] = {
        {"&lt;", 4, '<'}, {"&gt;", 4, '>'}, {"&amp;", 5, '&'}, {"&apos;", 6, '\''}, {"&quot;", 6, '"'}};
    if (*p != '&') {
        return 0;
    }
    for (const auto& e : entities) {
        // strncmp stops at the terminator, so an entity cut off by the end of the text is compared
        // without reading past it.
        if (strncmp(p, e.entity, e.length) == 0) {
            *c = e.c;
            return e.length;
        }
    }
    return 0;
}

size_t csvDecoder(const char* p, char* c)
{
    // The second character is read only after a backslash, so at worst it is the terminator.
    if (p[0] == '\\' && (p[1] == '\\' || p[1] == ',')) {
        *c = p[1];
        return 2;
    }
    return 0;
}

// Decoded sequences are never longer than their input, so writing at or before the read
// position is safe when out is in.
int deescape(char* out, const char* in, unsigned long size, Decoder decoder)
{
    if (out == nullptr || in == nullptr) {
        return UPNP_ERR_INVALID;
    }
    if (size == 0) {
        return UPNP_ERR_TRUNCATED;
    }
    unsigned long w = 0;
    const char* p = in;
    while (*p != '\0') {
        // Each step needs room for one character and the terminator. Because w stays below size,
        // the subtraction cannot wrap.
        if (size - w < 2) {
            out[w] = '\0';
            return UPNP_ERR_TRUNCATED;
        }
        // The character is fetched before anything is written, which in-place use depends on. In
        // "a&lt;b" the second step consumes 4 bytes and writes one, giving 3 characters in all.
        char c = *p;
        size_t used = decoder(p, &c);
        p += used != 0 ? used : 1;
        out[w++] = c;
    }
    out[w] = '\0';
    return UPNP_OK;
}
} // namespace

int UpnpDaUtilReadAFile(const char* path, char** content)
{
    if (content == nullptr) {
        return UPNP_ERR_INVALID;
    }
    *content = nullptr;
    if (path == nullptr) {
        return UPNP_ERR_INVALID;
    }
    PplFd fd = -1;
    if (PplFileOpen(path, O_RDONLY, 0, &fd) != PPL_STATUS_OK) {
        return UPNP_ERR_FILE_OPEN;
    }
    int64_t size = 0;
    // The size is the offset of the file's end; the second seek goes back to the start, without
    // which the reads would find nothing. A file of exactly the limit is accepted.
    if (PplFileSeek(fd, 0, SEEK_END, &size) != PPL_STATUS_OK || size < 0 ||
        size > UPNP_DA_UTIL_MAX_FILE_SIZE || PplFileSeek(fd, 0, SEEK_SET, nullptr) != PPL_STATUS_OK) {
        PplFileClose(fd);
        return UPNP_ERR_FILE_READ;
    }
    // The smart pointer frees the block when the read falls short; release hands it to the caller
    // on success.
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[size + 1]);
    if (buffer == nullptr) {
        PplFileClose(fd);
        return VASK_ERR_NO_MEMORY;
    }
    int64_t done = 0;
    // A read may deliver less than asked for, so it is repeated. An error or an early end leaves
    // done below size, which is reported after the close.
    while (done < size) {
        int count = 0;
        if (PplFileRead(fd, buffer.get() + done, static_cast<size_t>(size - done), &count) != PPL_STATUS_OK ||
            count <= 0) {
            break;
        }
        done += count;
    }
    PplFileClose(fd);
    if (done != size) {
        return UPNP_ERR_FILE_READ;
    }
    buffer[size] = '\0';
    *content = buffer.release();
    return UPNP_OK;
}

int UpnpDaUtilCopyAFile(const char* source, const char* destination)
{
    if (source == nullptr || destination == nullptr) {
        return UPNP_ERR_INVALID;
    }
    PplFd in = -1;
    // The source is opened first, so a missing source does not truncate an existing destination.
    if (PplFileOpen(source, O_RDONLY, 0, &in) != PPL_STATUS_OK) {
        return UPNP_ERR_FILE_OPEN;
    }
    PplFd out = -1;
    if (PplFileOpen(destination, O_WRONLY | O_CREAT | O_TRUNC, 0664, &out) != PPL_STATUS_OK) {
        PplFileClose(in);
        return UPNP_ERR_FILE_WRITE;
    }
    char buffer[4096];
    int rc = UPNP_OK;
    for (;;) {
        int count = 0;
        if (PplFileRead(in, buffer, sizeof buffer, &count) != PPL_STATUS_OK) {
            rc = UPNP_ERR_FILE_READ;
            break;
        }
        if (count == 0) {
            break;
        }
        int written = 0;
        // A write may take just part of the block; the rest is offered again, and a write that
        // makes no progress counts as a failure.
        while (written < count) {
            int n = 0;
            if (PplFileWrite(out, buffer + written, static_cast<size_t>(count - written), &n) !=
                    PPL_STATUS_OK ||
                n <= 0) {
                rc = UPNP_ERR_FILE_WRITE;
                break;
            }
            written += n;
        }
        if (rc != UPNP_OK) {
            break;
        }
    }
    PplFileClose(in);
    // Closing can be the point where a write error shows up, so its result counts, but it does not
    // replace an earlier error. A destination left incomplete by a failure is not removed.
    if (PplFileClose(out) != PPL_STATUS_OK && rc == UPNP_OK) {
        rc = UPNP_ERR_FILE_WRITE;
    }
    return rc;
}

int UpnpDaUtilEscapeXML(char* out, const char* in, unsigned long size)
{
    if (out == nullptr || in == nullptr) {
        return UPNP_ERR_INVALID;
    }
    if (size == 0) {
        return UPNP_ERR_TRUNCATED;
    }
    unsigned long w = 0;
    const char* p = in;
    for (; *p != '\0'; ++p) {
        const char* entity = xmlEntity(*p);
        size_t length = entity != nullptr ? strlen(entity) : 1;
        // An entity is written whole or not at all. With size 5, "<" fits as 4 characters and the
        // terminator, while "&" needs 6 bytes and leaves an empty result.
        if (size - w < length + 1) {
            break;
        }
        if (entity != nullptr) {
            memcpy(out + w, entity, length);
        } else {
            out[w] = *p;
        }
        w += length;
    }
    out[w] = '\0';
    return *p == '\0' ? UPNP_OK : UPNP_ERR_TRUNCATED;
}

unsigned int UpnpDaUtilGetEscapedXMLLength(const char* in)
{
    if (in == nullptr) {
        return 0;
    }
    // The 64-bit sum cannot wrap before the comparison, so a return of UINT_MAX means that the
    // length is at least that.
    uint64_t length = 0;
    for (const char* p = in; *p != '\0'; ++p) {
        length += xmlLength(*p);
        if (length >= UINT_MAX) {
            return UINT_MAX;
        }
    }
    return static_cast<unsigned int>(length);
}

unsigned int UpnpDaUtilGetDoublyEscapedXMLLength(const char* in)
{
    if (in == nullptr) {
        return 0;
    }
    uint64_t length = 0;
    for (const char* p = in; *p != '\0'; ++p) {
        // For "<" the single form has 4 characters and the double form "&amp;lt;" has 8, hence the
        // 4 added to an entity's length.
        unsigned int once = xmlLength(*p);
        // "&amp;" for the entity's own '&'.
        length += once == 1 ? 1 : once + 4;
        if (length >= UINT_MAX) {
            return UINT_MAX;
        }
    }
    return static_cast<unsigned int>(length);
}

int UpnpDaUtilDeescapeXML(char* out, const char* in, unsigned long size)
{
    return deescape(out, in, size, xmlDecoder);
}

int UpnpDaUtilEscapeCSV(char* out, const char* in, int size)
{
    if (out == nullptr || in == nullptr) {
        return UPNP_ERR_INVALID;
    }
    if (size <= 0) {
        return UPNP_ERR_TRUNCATED;
    }
    // The called function takes the input first, the reverse of this one; any non-zero result is
    // reported as truncation.
    int rc = vaskUtilEscapeCSV(in, out, static_cast<unsigned long>(size), nullptr);
    return rc == 0 ? UPNP_OK : UPNP_ERR_TRUNCATED;
}

int UpnpDaUtilDeescapeCSV(char* out, const char* in, int size)
{
    // A negative size has to be caught before the cast, which would turn it into a huge capacity.
    // Size 0 is refused in deescape.
    if (size < 0) {
        return UPNP_ERR_TRUNCATED;
    }
    return deescape(out, in, static_cast<unsigned long>(size), csvDecoder);
}

void UpnpDaUtilSetErrno(int value)
{
    t_errno = value;
}

void UpnpDaUtilResetErrno()
{
    t_errno = 0;
}

int UpnpDaUtilErrno()
{
    return t_errno;
}
