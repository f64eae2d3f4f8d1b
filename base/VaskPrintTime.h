// Diagnostic time stamp: one line on standard error with a label and the tick clock.
#ifndef VASK_PRINT_TIME_H
#define VASK_PRINT_TIME_H

// Writes "### <label padded to 50> = <seconds, 10 digits>.<microseconds, 6 digits>".
void VaskPrintTime(const char* label);

#endif
