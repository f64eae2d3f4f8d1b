// Formatted output and the console line reader over the C library's standard streams.
#include "PplConsole.h"

#include <limits.h>
#include <stdio.h>

#include <new>

namespace
{

int PrintTo(FILE* stream, const char* format, va_list args)
{
    int count = vfprintf(stream, format, args);
    fflush(stream);
    return count;
}

} // namespace

extern "C" {

int PplVsnPrintf(char* buffer, size_t size, const char* format, va_list args)
{
    return vsnprintf(buffer, size, format, args);
}

int PplSnPrintf(char* buffer, size_t size, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = vsnprintf(buffer, size, format, args);
    va_end(args);
    return result;
}

int PplPrintf(const char* format, ...)
{
    if (format == nullptr) {
        return 0;
    }
    va_list args;
    va_start(args, format);
    int count = PrintTo(stdout, format, args);
    va_end(args);
    return count;
}

int PplErrPrintf(const char* format, ...)
{
    if (format == nullptr) {
        return 0;
    }
    va_list args;
    va_start(args, format);
    int count = PrintTo(stderr, format, args);
    va_end(args);
    return count;
}

PplStatus PplConsoleInit(void)
{
    return PPL_STATUS_OK;
}

void PplConsoleFinalize(void) {}

PplStatus PplGetLine(const char* prompt, char* buffer, int size)
{
    if (buffer == nullptr || size < 1) {
        return PPL_STATUS_INVALID;
    }
    if (prompt != nullptr) {
        PplPrintf("%s", prompt);
    }
    fflush(stdout);

    // The work buffer holds size + 1 characters of the line; whatever lies beyond stays in
    // the stream. Computed in size_t so that a size near INT_MAX does not overflow.
    size_t workSize = static_cast<size_t>(size) + 2;
    char* work = new (std::nothrow) char[workSize];
    if (work == nullptr) {
        buffer[0] = '\0';
        return PPL_STATUS_NO_MEMORY;
    }
    int readSize = workSize > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(workSize);
    if (fgets(work, readSize, stdin) == nullptr) {
        delete[] work;
        buffer[0] = '\0';
        return PPL_STATUS_END_OF_INPUT;
    }
    int copied = 0;
    while (copied < size - 1) {
        char c = work[copied];
        if (c == '\r' || c == '\n' || c == '\0') {
            break;
        }
        buffer[copied] = c;
        ++copied;
    }
    buffer[copied] = '\0';
    delete[] work;
    return PPL_STATUS_OK;
}

} // extern "C"
