// Mappings from operating-system error numbers to PplStatus, one per family of calls.
// Internal to the platform layer (and its tests).
#ifndef PPL_ERROR_MAP_H
#define PPL_ERROR_MAP_H

#include "PplStatus.h"

#ifdef __cplusplus
extern "C" {
#endif

PplStatus pplThreadErrorToStatus(int error);    // thread, mutex and join calls
PplStatus pplCondErrorToStatus(int error);      // condition-variable calls
PplStatus pplThreadKeyErrorToStatus(int error); // thread-key calls
PplStatus pplFileErrorToStatus(int error);      // file calls

#ifdef __cplusplus
}
#endif

#endif
