// Parsers of the UPnP-specific header values, used on both sides: the client reads SID and
// TIMEOUT of GENA answers, the UPnP HTTP server reads SOAPACTION, MAN, CALLBACK, SID, SEQ
// and Content-Type of requests. All static; returned texts are new[] arrays of the caller.
#ifndef UPNP_HTTP_COMMON_H
#define UPNP_HTTP_COMMON_H

class upnpHttpCommon
{
  public:
    // TIMEOUT results besides the seconds.
    static constexpr int m_TIMEOUT_INVALID = -1;
    static constexpr int m_TIMEOUT_INFINITE = -2;

    // "text/xml" (any case), optionally with parameters; a charset parameter, when present,
    // must be utf-8 or us-ascii, quoted or not, any case.
    static bool CheckContentTypeHeader(const char* value);
    // For "\"http://schemas.xmlsoap.org/soap/envelope/\"; ns=01": a pointer into value at the
    // namespace prefix ("01"), or null.
    static const char* ParseManHeader(const char* value);
    // "\"<service type>#<action name>\"" into two new texts. 0, 2003 for a null value, 2114
    // when malformed, 2002 (nothing allocated then).
    static int ParseSoapActionHeader(const char* value, char** serviceType, char** actionName);
    // value when it begins with "uuid:" (case-sensitive), else null.
    static const char* ParseSIDHeader(const char* value);
    // "<http://host:port/path>" (several bracketed URLs are one text from the first "<" to the
    // last ">"). 0; 2003 for null, empty or unbracketed; 2002; 6702 from the URL parser.
    static int ParseCallbackHeader(const char* value, char** host, int* port, char** path);
    static void FreeCallbackURL(char** host, char** path);
    // "Second-<n>" gives n (0 or negative included; the caller judges it), "Second-infinite"
    // (any case) m_TIMEOUT_INFINITE, anything else m_TIMEOUT_INVALID.
    static int ParseTimeoutHeader(const char* value);
    // A whole unsigned 32-bit decimal.
    static bool ParseSeqHeader(const char* value, unsigned int* seq);
};

#endif
