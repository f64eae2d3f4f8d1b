// Signal handlers and thread signal masks.
#include "PplSignal.h"

#include <errno.h>
#include <pthread.h>
#include <string.h>

extern "C" {

PplStatus PplSignal(int signal, PplSignalHandler handler, PplSignalHandler* previous)
{
    struct sigaction action;
    memset(&action, 0, sizeof(action));
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART; // as signal() on the platform's C library
    struct sigaction old;
    memset(&old, 0, sizeof(old));
    if (sigaction(signal, &action, &old) != 0) {
        return PPL_STATUS_FAILURE;
    }
    if (previous != nullptr) {
        *previous = old.sa_handler;
    }
    return PPL_STATUS_OK;
}

PplStatus PplSignalMask(int how, const PplSignalSet* newSet, PplSignalSet* oldSet)
{
    int rc = pthread_sigmask(how, newSet, oldSet);
    if (rc == 0) {
        return PPL_STATUS_OK;
    }
    return (rc == EFAULT || rc == EINVAL) ? PPL_STATUS_INVALID : PPL_STATUS_FAILURE;
}

PplStatus PplSignalEmptySet(PplSignalSet* set)
{
    if (set == nullptr) {
        return PPL_STATUS_INVALID;
    }
    return sigemptyset(set) == 0 ? PPL_STATUS_OK : PPL_STATUS_FAILURE;
}

PplStatus PplSignalAddSet(PplSignalSet* set, int signal)
{
    if (set == nullptr) {
        return PPL_STATUS_INVALID;
    }
    if (sigaddset(set, signal) != 0) {
        return errno == EINVAL ? PPL_STATUS_INVALID : PPL_STATUS_FAILURE;
    }
    return PPL_STATUS_OK;
}

} // extern "C"
