// Stand-in for the Android log off Android: each record goes to standard error as
// "<P>/<tag>: <text>\n" in one write, so records of concurrent threads do not interleave.
#ifndef __ANDROID__

#include "PplAndroidLogStandIn.h"

#include <errno.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <atomic>
#include <new>

namespace
{

// Builds each log record in one heap buffer and passes it to the installed writer or, without one,
// to standard error. __android_log_print measures the text, allocates, then formats head and text
// side by side. The writer pointer is atomic because it may be replaced while other threads are
// logging.
std::atomic<PplAndroidLogWriter> g_writer{nullptr};

char PriorityLetter(int priority)
{
    switch (priority) {
    case ANDROID_LOG_VERBOSE:
        return 'V';
    case ANDROID_LOG_DEBUG:
        return 'D';
    case ANDROID_LOG_INFO:
        return 'I';
    case ANDROID_LOG_WARN:
        return 'W';
    case ANDROID_LOG_ERROR:
        return 'E';
    case ANDROID_LOG_FATAL:
        return 'F';
    default:
        return (priority >= 0 && priority <= 9) ? static_cast<char>('0' + priority) : '?';
    }
}

int WriteAll(const char* data, size_t length)
{
    size_t done = 0;
    while (done < length) {
        ssize_t n = write(STDERR_FILENO, data + done, length - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return -1;
        }
        // A short write moves the offset on, so the next pass sends only the remainder.
        done += static_cast<size_t>(n);
    }
    return static_cast<int>(done);
}

} // namespace

extern "C" void PplSetAndroidLogWriter(PplAndroidLogWriter writer)
{
    g_writer.store(writer);
}

extern "C" int __android_log_print(int priority, const char* tag, const char* format, ...)
{
    if (tag == nullptr) {
        tag = "";
    }
    if (format == nullptr) {
        format = "";
    }
    va_list args;
    va_start(args, format);
    va_list measure;
    // Formatting uses up a va_list, so the measuring pass gets a copy and args stays usable for
    // the real one.
    va_copy(measure, args);
    int textLength = vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (textLength < 0) {
        va_end(args);
        return -1;
    }
    size_t headLength = 2 + strlen(tag) + 2; // "P/" tag ": "
    // Tag "ab" and text "hello" give a head of 6 and a total of 12 with the newline; the buffer
    // has 13 bytes for the NUL.
    size_t total = headLength + static_cast<size_t>(textLength) + 1;
    char* record = new (std::nothrow) char[total + 1];
    if (record == nullptr) {
        va_end(args);
        return -1;
    }
    snprintf(record, headLength + 1, "%c/%s: ", PriorityLetter(priority), tag);
    vsnprintf(record + headLength, static_cast<size_t>(textLength) + 1, format, args);
    va_end(args);
    // Loaded once, so the null test and the call see the same pointer.
    PplAndroidLogWriter writer = g_writer.load();
    if (writer != nullptr) {
        // The text pointer is valid only during this call, since the record is freed right after
        // it.
        writer(priority, tag, record + headLength);
        delete[] record;
        return static_cast<int>(total);
    }
    // The newline takes the place of the NUL that ended the text.
    record[total - 1] = '\n';
    record[total] = '\0';
    int written = WriteAll(record, total);
    delete[] record;
    return written;
}

#endif
