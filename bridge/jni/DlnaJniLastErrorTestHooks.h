// Test seam of the last-error store: how many devices each map holds.
#ifndef DLNA_JNI_LAST_ERROR_TEST_HOOKS_H
#define DLNA_JNI_LAST_ERROR_TEST_HOOKS_H

#include <stddef.h>

void DlnaJni_GetDeviceErrorCounts(size_t* codes, size_t* messages);

#endif
