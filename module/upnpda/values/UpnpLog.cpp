// The UPnP log front end: one buffer per message, a prefix with level, file and line,
// and a second line when the message was cut.
#include "UpnpLog.h"

#include <cstdarg>
#include <cstring>
#include <new>

#include "PplConsole.h"
#include "PplLog.h"

namespace
{
// Turns a printf-style call into one text for the installed adaptor. The C++ and C entry points
// only collect their arguments and meet in vlog(), which builds prefix and message in one heap
// buffer and passes it to LogString(). The shared state is the atomic adaptor pointer; while it is
// null, a call ends before memory is taken.
const unsigned kLineSize = 4096;
const char kTruncated[] = "\n*** The last message was truncated ***\n";

const char* levelName(UpnpLogLevel level)
{
    return (level >= 0 && level <= 6) ? UpnpLogLevelSymbol[level] : "NONE";
}

// One message into a fresh line; a null file leaves out the prefix. The prefix names the
// file by its base name, whichever path the caller passed.
void vlog(const char* file, int line, UpnpLogLevel level, const char* format, va_list args)
{
    if (UpnpLog::m_pLogAdaptor.load() == nullptr) {
        return;
    }
    char* buffer = new (std::nothrow) char[kLineSize];
    if (buffer == nullptr) {
        return;
    }
    size_t used = 0;
    if (file != nullptr) {
        int prefix =
            PplSnPrintf(buffer, kLineSize, "[%s] %s:%d | ", levelName(level), upnpLogBaseName(file), line);
        used = prefix < 0 ? 0 : static_cast<size_t>(prefix);
        // A prefix reported longer than the buffer is held to its size, so that the remaining size
        // below becomes 0 and does not wrap round to a huge unsigned number.
        if (used > kLineSize) {
            used = kLineSize;
        }
    }
    int n = PplVsnPrintf(buffer + used, kLineSize - used, format, args);
    buffer[kLineSize - 1] = '\0';
    UpnpLog::LogString(level, buffer);
    // 4095 characters fit beside the terminator: after a 30-character prefix a message of 4065
    // passes whole, while one of 4066 is cut and brings the notice.
    if (n < 0 || used + static_cast<size_t>(n) > kLineSize - 1) {
        UpnpLog::LogString(level, kTruncated);
    }
    delete[] buffer;
}
} // namespace

const char* const UpnpLogLevelSymbol[7] = {"TRACE", "VERBO", "DEBUG", "INFO ", "WARN ", "ERROR", "FATAL"};

std::atomic<UpnpLogAdaptor*> UpnpLog::m_pLogAdaptor{nullptr};

const char* upnpLogBaseName(const char* path)
{
    return PplLogBaseName(path);
}

void UpnpLog::SetAdaptor(UpnpLogAdaptor* adaptor)
{
    m_pLogAdaptor.store(adaptor);
}

void UpnpLog::ResetAdaptor()
{
    // Logged before the pointer is cleared, since afterwards the message would be dropped.
    Log(upnpLogBaseName(__FILE__), 224, UPNP_LOG_INFO, "Log adaptor is reset.\n");
    m_pLogAdaptor.store(nullptr);
}

void UpnpLog::LogString(UpnpLogLevel level, const char* text)
{
    // Loaded once, so that the test and the call use the same pointer even if another thread
    // resets it in between.
    UpnpLogAdaptor* adaptor = m_pLogAdaptor.load();
    if (adaptor != nullptr && text != nullptr) {
        adaptor->Write(level, text);
    }
}

void UpnpLog::Log(UpnpLogLevel level, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    vlog(nullptr, 0, level, format, args);
    va_end(args);
}

void UpnpLog::Log(const char* file, int line, UpnpLogLevel level, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // An empty name keeps the prefix, which a null file would leave out.
    vlog(file != nullptr ? file : "", line, level, format, args);
    va_end(args);
}

extern "C" void UpnpLogCs(UpnpLogLevel level, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    vlog(nullptr, 0, level, format, args);
    va_end(args);
}

extern "C" void UpnpLogCf(const char* file, int line, UpnpLogLevel level, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    vlog(file != nullptr ? file : "", line, level, format, args);
    va_end(args);
}
