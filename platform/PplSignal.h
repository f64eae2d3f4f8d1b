// Signal handlers and the calling thread's signal mask.
#ifndef PPL_SIGNAL_H
#define PPL_SIGNAL_H

#include <signal.h>

#include "PplStatus.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef void (*PplSignalHandler)(int signal);
typedef sigset_t PplSignalSet;

// Installs handler (restarting interrupted calls); the previous one goes to *previous when given.
PplStatus PplSignal(int signal, PplSignalHandler handler, PplSignalHandler* previous);
// how is SIG_BLOCK, SIG_UNBLOCK or SIG_SETMASK; either set may be null.
PplStatus PplSignalMask(int how, const PplSignalSet* newSet, PplSignalSet* oldSet);
PplStatus PplSignalEmptySet(PplSignalSet* set);
PplStatus PplSignalAddSet(PplSignalSet* set, int signal);

#ifdef __cplusplus
}
#endif

#endif
