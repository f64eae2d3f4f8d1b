// Result codes of the operating-system layer. 0 is success; every Ppl* function
// returns one of these (10100-10135 come from the SAX layer's expat mapping).
#ifndef PPL_STATUS_H
#define PPL_STATUS_H

typedef int PplStatus;

enum {
    PPL_STATUS_OK = 0,
    PPL_STATUS_FAILURE = 10001,       // any other failure
    PPL_STATUS_INVALID = 10002,       // invalid argument, object or descriptor
    PPL_STATUS_NOT_SUPPORTED = 10003, // not supported (family, protocol, loop-back MAC, own address)
    PPL_STATUS_NO_MEMORY = 10004,     // out of memory
    PPL_STATUS_EXHAUSTED = 10005,     // resource temporarily exhausted, too many descriptors
    PPL_STATUS_BUSY = 10006,          // busy
    PPL_STATUS_END_OF_INPUT = 10007,  // end of input, input/output error
    PPL_STATUS_WOULD_BLOCK = 10008,   // would block
    PPL_STATUS_INTERRUPTED = 10009,   // interrupted by a signal and not repeated
    PPL_STATUS_TIMED_OUT = 10010,     // timed out
    PPL_STATUS_IN_PROGRESS = 10011,   // connection in progress
    PPL_STATUS_NOT_PERMITTED = 10012, // not permitted, protocol error, address in use, link-layer failure
    PPL_STATUS_CLOSED = 10013,        // connection closed or refused
    PPL_STATUS_UNREACHABLE = 10014,   // unreachable, not on the subnet
    PPL_STATUS_NAME_CONFLICT = 10015, // named object already registered, or absent

    // XML (SAX over expat): 10100-10135, expat's errors mapped by the SAX layer.
    PPL_STATUS_XML_FIRST = 10100,
    PPL_STATUS_XML_NO_ELEMENTS = 10100,    // no document element
    PPL_STATUS_XML_SYNTAX = 10101,         // syntax error
    PPL_STATUS_XML_TAG_MISMATCH = 10103,   // end tag does not match its start tag
    PPL_STATUS_XML_INVALID_TOKEN = 10105,  // invalid or unclosed token
    PPL_STATUS_XML_BAD_CHAR_REF = 10107,   // bad character reference
    PPL_STATUS_XML_UNCLOSED_CDATA = 10113, // unclosed CDATA section
    PPL_STATUS_XML_PARTIAL_CHAR = 10121,   // partial character at the end of input
    PPL_STATUS_XML_ENCODING = 10122,       // unknown or incorrect encoding
    PPL_STATUS_XML_PUBLICID = 10124,       // illegal character in a public id
    PPL_STATUS_XML_NO_HANDLER = 10126,     // no document handler set
    PPL_STATUS_XML_NOT_FINAL = 10132,      // a non-final chunk parsed without error
    PPL_STATUS_XML_DOCTYPE = 10133,        // a document type declaration, refused (SetDoctypeRefused)
    PPL_STATUS_XML_TOO_DEEP = 10134,       // nesting past the reading handler's depth bound
    PPL_STATUS_XML_LAST = 10135,
};

#endif
