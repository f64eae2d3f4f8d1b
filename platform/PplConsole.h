// Formatted output into buffers and onto the console, and the console line reader.
#ifndef PPL_CONSOLE_H
#define PPL_CONSOLE_H

#include <stdarg.h>
#include <stddef.h>

#include "PplStatus.h"

#ifdef __cplusplus
extern "C" {
#endif

// As vsnprintf: the length the whole text needs (size or more when cut), negative on an
// encoding failure.
int PplSnPrintf(char* buffer, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
int PplVsnPrintf(char* buffer, size_t size, const char* format, va_list args)
    __attribute__((format(printf, 3, 0)));
// Print to standard output / standard error and flush; a null format prints nothing and gives 0.
int PplPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
int PplErrPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

PplStatus PplConsoleInit(void); // does nothing
void PplConsoleFinalize(void);  // does nothing

// Reads one line from standard input into buffer (at most size - 1 characters, up to the
// first CR, LF or NUL; the rest of the line is dropped). PPL_STATUS_INVALID for a null buffer
// or size below 1, PPL_STATUS_END_OF_INPUT at end of input (buffer then holds "").
PplStatus PplGetLine(const char* prompt, char* buffer, int size);

#ifdef __cplusplus
}
#endif

#endif
