// The levelled logger: formats "[LEVEL] file:line | message" into a line of its own and
// hands it to the sink, by default the Android log (or its stand-in off Android).
#include "PplLog.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <atomic>
#include <new>

#include "PplAndroidLogStandIn.h"

namespace
{

std::atomic<int> g_threshold{PPL_LOG_DEFAULT_LEVEL};
std::atomic<PplLogAdaptor> g_sink{nullptr};

const char* const kLevelNames[] = {"TRACE", "VERBO", "DEBUG", "INFO ", "WARN ", "ERROR", "FATAL", "NONE"};
const char kTag[] = "Pirl";
const char kTruncated[] = "\n*** The last message was truncated ***\n";

void Emit(const char* line)
{
    PplLogAdaptor sink = g_sink.load();
    if (sink != nullptr) {
        sink(line);
    } else {
        __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s", line);
    }
}

void Write(const char* file, int line, bool withFile, int level, const char* format, va_list args)
{
    // Levels outside 0..6 (NONE and anything above, or a negative level) write nothing.
    if (level < 0 || level >= PPL_LOG_NONE || level < g_threshold.load()) {
        return;
    }
    char* buffer = new (std::nothrow) char[PPL_LOG_LINE_SIZE];
    if (buffer == nullptr) {
        return;
    }
    int prefix;
    if (withFile) {
        prefix = snprintf(buffer, PPL_LOG_LINE_SIZE, "[%s] %s:%d | ", kLevelNames[level],
                          PplLogBaseName(file), line);
    } else {
        prefix = snprintf(buffer, PPL_LOG_LINE_SIZE, "[%s] | ", kLevelNames[level]);
    }
    if (prefix < 0) {
        prefix = 0;
        buffer[0] = '\0';
    }
    const int room = PPL_LOG_LINE_SIZE - 1; // characters a line can hold
    int message;
    if (format == nullptr) {
        message = 0;
    } else if (prefix < room) {
        message = vsnprintf(buffer + prefix, PPL_LOG_LINE_SIZE - prefix, format, args);
    } else {
        // The prefix alone fills the line: only measure the message.
        message = vsnprintf(nullptr, 0, format, args);
    }
    if (message < 0 && prefix < room) {
        buffer[prefix] = '\0'; // the failed message may have left anything behind the prefix
    }
    buffer[PPL_LOG_LINE_SIZE - 1] = '\0';
    bool truncated = message < 0 || static_cast<long>(prefix) + message > room;
    Emit(buffer);
    if (truncated) {
        Emit(kTruncated);
    }
    delete[] buffer;
}

} // namespace

extern "C" {

void PplSetLogLevel(int level)
{
    g_threshold.store(level);
}

int PplGetLogLevel(void)
{
    return g_threshold.load();
}

void PplSetLogAdaptor(PplLogAdaptor sink)
{
    g_sink.store(sink);
}

const char* PplLogBaseName(const char* path)
{
    if (path == nullptr) {
        return "";
    }
    const char* slash = strrchr(path, '/');
    return slash != nullptr ? slash + 1 : path;
}

void PplLog(const char* file, int line, int level, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Write(file, line, true, level, format, args);
    va_end(args);
}

void PplLogCS(int level, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Write(nullptr, 0, false, level, format, args);
    va_end(args);
}

} // extern "C"
