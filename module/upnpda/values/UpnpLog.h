// The UPnP layer's log front end: formats one message into a 4096-byte line and hands it
// to the adaptor that the application installed. No threshold; without an adaptor every
// message is dropped.
#ifndef UPNP_LOG_H
#define UPNP_LOG_H

#include <atomic>

typedef int UpnpLogLevel; // 0 to 6: trace, verbose, debug, info, warn, error, fatal

enum {
    UPNP_LOG_TRACE = 0,
    UPNP_LOG_VERBOSE = 1,
    UPNP_LOG_DEBUG = 2,
    UPNP_LOG_INFO = 3,
    UPNP_LOG_WARN = 4,
    UPNP_LOG_ERROR = 5,
    UPNP_LOG_FATAL = 6,
};

// Names of the seven levels, five characters each.
extern const char* const UpnpLogLevelSymbol[7];

class UpnpLogAdaptor
{
  public:
    virtual ~UpnpLogAdaptor() {}
    virtual void Write(UpnpLogLevel level, const char* text) = 0;
};

class UpnpLog
{
  public:
    // Install the adaptor before logging starts and remove it after logging ends.
    static void SetAdaptor(UpnpLogAdaptor* adaptor);
    static void ResetAdaptor();
    static void LogString(UpnpLogLevel level, const char* text);
    static void Log(UpnpLogLevel level, const char* format, ...) __attribute__((format(printf, 2, 3)));
    static void Log(const char* file, int line, UpnpLogLevel level, const char* format, ...)
        __attribute__((format(printf, 4, 5)));

    static std::atomic<UpnpLogAdaptor*> m_pLogAdaptor; // not owned
};

extern "C" {
void UpnpLogCs(UpnpLogLevel level, const char* format, ...) __attribute__((format(printf, 2, 3)));
void UpnpLogCf(const char* file, int line, UpnpLogLevel level, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
}

// The base name of the file that logs, for the prefix (the file-and-line forms apply it to
// whatever path they are given).
const char* upnpLogBaseName(const char* path);

#define UPNP_LOG(level, ...) UpnpLog::Log(upnpLogBaseName(__FILE__), __LINE__, (level), __VA_ARGS__)

#endif
