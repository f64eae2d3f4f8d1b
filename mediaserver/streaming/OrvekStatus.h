// Result codes and wire constants of the streaming layer: what the stream handler and the
// content handlers answer each other, beside the HTTP statuses they pass on.
#ifndef ORVEK_STATUS_H
#define ORVEK_STATUS_H

enum {
    ORVEK_OK = 0,
    ORVEK_ERR_FAILURE = 10001,       // generic failure of the streaming layer (as the platform's)
    ORVEK_ABANDONED = -500,          // the response head went out; the connection only closes
    ORVEK_NO_RANGE_HEADER = -10,     // no byte-seek field in the request
    ORVEK_NO_TIME_SEEK_HEADER = -11, // no time-seek field in the request
};

// Content-handler answers.
enum {
    ORVEK_OPEN_LINK_PROTECTED = 0x10000,   // Open: opened, served only inside the subnet
    ORVEK_READ_ERROR = -100,               // Read: the content cannot be read
    ORVEK_LENGTH_ERROR = -1,               // GetFileLength: the request fails
    ORVEK_LENGTH_UNAVAILABLE = -100,       // GetFileLength: no Content-Length, "*" as length
    ORVEK_TRANSFER_CHUNKED = 1000,         // Open's transfer type: chunked body
    ORVEK_TRANSFER_LENGTH = 1001,          // Open's transfer type: body with a Content-Length
    ORVEK_SEEK_BYTE = 1000,                // IsSeekable kinds: "Range"
    ORVEK_SEEK_TIME = 1001,                // time seek
    ORVEK_SEEK_DTCP = 1002,                // "Range.dtcp.com"
    ORVEK_TRANSFER_MODE_UNCHANGED = 10000, // ChangeTransferMode: keep the requested mode
    ORVEK_SCMS_NONE = 10001,               // GetScmsFlag: no scmsFlag.dlna.org field
};

// DLNA.ORG_FLAGS bits of the transfer modes.
enum : unsigned int {
    ORVEK_DLNA_STREAMING = 0x1000000,
    ORVEK_DLNA_INTERACTIVE = 0x800000,
    ORVEK_DLNA_BACKGROUND = 0x400000,
    ORVEK_DLNA_HTTP_STALLING = 0x200000,
};

// Open modes of OrvekOpenParameters.
enum {
    ORVEK_OPEN_GET = 10,
    ORVEK_OPEN_HEAD = 11,
    ORVEK_OPEN_POST = 12,
    ORVEK_OPEN_OTHER = 13,
};

#endif
