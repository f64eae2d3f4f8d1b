// Result codes of the base library, the HTTP layer and device access control.
// 0 is success; the platform's own codes (10001-10015) are in PplStatus.h.
#ifndef VASK_STATUS_H
#define VASK_STATUS_H

enum {
    VASK_OK = 0,
    VASK_ERR_FAILURE = 2000,   // generic failure
    VASK_ERR_CREATE = 2001,    // creation failed, or output truncated
    VASK_ERR_NO_MEMORY = 2002, // out of memory
    VASK_ERR_INVALID = 2003,   // invalid argument
    VASK_ERR_STATE = 2004,     // invalid state
    VASK_ERR_BUFFER_TOO_SMALL = 2005,
    VASK_ERR_TIMEOUT = 2006,
    VASK_ERR_CANCELLED = 2007,
    VASK_ERR_ABSENT = 2008, // entry absent
    VASK_ERR_NOT_SUPPORTED = 2011,
    VASK_ERR_LISTENER = 2014,        // listener not added
    VASK_ERR_CLOCK_BACKWARDS = 2015, // the tick clock went backwards

    // Transport and HTTP.
    VASK_ERR_ADDRESS = 2100, // not a dotted IPv4 address
    VASK_ERR_SELECT = 2101,  // waiting for readiness failed
    VASK_ERR_SOCKET = 2102,  // socket creation or option failed
    VASK_ERR_REFUSED = 2103, // connection refused
    VASK_ERR_CONNECT_TIMEOUT = 2104,
    VASK_ERR_BIND = 2105,
    VASK_ERR_LISTEN = 2106,
    VASK_ERR_ACCEPT = 2107,
    VASK_ERR_SEND = 2108,
    VASK_ERR_RECEIVE = 2109,
    VASK_ERR_PEER_CLOSED = 2110,
    VASK_ERR_TOO_MANY_FIELDS = 2111, // 300 header fields
    VASK_ERR_END_OF_HEADER = 2112,   // end of the header block
    VASK_ERR_BAD_HEADER_LINE = 2113,
    VASK_ERR_MALFORMED = 2114,     // malformed request or message, answered 400
    VASK_ACCESS_ALLOWED = 2115,    // access control: allowed
    VASK_ERR_ACCESS_DENIED = 2116, // refused by access control, answered 403
    VASK_ERR_RANGE = 2117,         // range not satisfiable

    // XML seen from the base library: 2200 + (10100..10135 - 10100).
    VASK_ERR_XML_FIRST = 2200,
    VASK_ERR_XML_DOCTYPE = 2233,  // a document type declaration where none may be
    VASK_ERR_XML_TOO_DEEP = 2234, // nesting past the schema reader's depth bound
    VASK_ERR_XML_LAST = 2235,
};

#endif
