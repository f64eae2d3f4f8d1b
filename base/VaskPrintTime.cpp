// Diagnostic time stamp on standard error.
#include "VaskPrintTime.h"

#include "PplConsole.h"
#include "PplTime.h"

// Samples the tick clock once before any formatting, and prints an empty label for null because %s
// needs a valid pointer.
void VaskPrintTime(const char* label)
{
    PplTime now;
    PplGetTickTime(&now);
    PplErrPrintf("### %-50s = %010lld.%06lld\n", label != nullptr ? label : "",
                 static_cast<long long>(now.sec), static_cast<long long>(now.usec));
}
