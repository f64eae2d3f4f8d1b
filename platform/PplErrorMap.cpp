// Operating-system error numbers to PplStatus. The thread and key tables are indexed by
// the error number 0..22; larger numbers need no lookup.
#include "PplErrorMap.h"

#include <errno.h>

namespace
{

const int kTableSize = 23; // error numbers 0..22

// Thread, mutex and join calls.
const PplStatus kThreadTable[kTableSize] = {
    PPL_STATUS_OK,        // 0
    PPL_STATUS_INVALID,   // EPERM
    PPL_STATUS_FAILURE,   // ENOENT
    PPL_STATUS_INVALID,   // ESRCH
    PPL_STATUS_FAILURE,   // EINTR
    PPL_STATUS_FAILURE,   // EIO
    PPL_STATUS_FAILURE,   // ENXIO
    PPL_STATUS_FAILURE,   // E2BIG
    PPL_STATUS_FAILURE,   // ENOEXEC
    PPL_STATUS_FAILURE,   // EBADF
    PPL_STATUS_FAILURE,   // ECHILD
    PPL_STATUS_EXHAUSTED, // EAGAIN
    PPL_STATUS_FAILURE,   // ENOMEM
    PPL_STATUS_FAILURE,   // EACCES
    PPL_STATUS_FAILURE,   // EFAULT
    PPL_STATUS_FAILURE,   // ENOTBLK
    PPL_STATUS_BUSY,      // EBUSY
    PPL_STATUS_FAILURE,   // EEXIST
    PPL_STATUS_FAILURE,   // EXDEV
    PPL_STATUS_FAILURE,   // ENODEV
    PPL_STATUS_FAILURE,   // ENOTDIR
    PPL_STATUS_FAILURE,   // EISDIR
    PPL_STATUS_INVALID,   // EINVAL
};

// Thread-key calls.
const PplStatus kKeyTable[kTableSize] = {
    PPL_STATUS_OK,        // 0
    PPL_STATUS_FAILURE,   // EPERM
    PPL_STATUS_FAILURE,   // ENOENT
    PPL_STATUS_FAILURE,   // ESRCH
    PPL_STATUS_FAILURE,   // EINTR
    PPL_STATUS_FAILURE,   // EIO
    PPL_STATUS_FAILURE,   // ENXIO
    PPL_STATUS_FAILURE,   // E2BIG
    PPL_STATUS_FAILURE,   // ENOEXEC
    PPL_STATUS_FAILURE,   // EBADF
    PPL_STATUS_FAILURE,   // ECHILD
    PPL_STATUS_EXHAUSTED, // EAGAIN
    PPL_STATUS_NO_MEMORY, // ENOMEM
    PPL_STATUS_FAILURE,   // EACCES
    PPL_STATUS_FAILURE,   // EFAULT
    PPL_STATUS_FAILURE,   // ENOTBLK
    PPL_STATUS_FAILURE,   // EBUSY
    PPL_STATUS_FAILURE,   // EEXIST
    PPL_STATUS_FAILURE,   // EXDEV
    PPL_STATUS_FAILURE,   // ENODEV
    PPL_STATUS_FAILURE,   // ENOTDIR
    PPL_STATUS_FAILURE,   // EISDIR
    PPL_STATUS_INVALID,   // EINVAL
};

PplStatus Lookup(const PplStatus* table, int error)
{
    if (error < 0 || error >= kTableSize) {
        return PPL_STATUS_FAILURE;
    }
    return table[error];
}

} // namespace

extern "C" PplStatus pplThreadErrorToStatus(int error)
{
    return Lookup(kThreadTable, error);
}

extern "C" PplStatus pplCondErrorToStatus(int error)
{
    if (error == ETIMEDOUT) {
        return PPL_STATUS_TIMED_OUT;
    }
    return Lookup(kThreadTable, error);
}

extern "C" PplStatus pplThreadKeyErrorToStatus(int error)
{
    return Lookup(kKeyTable, error);
}

extern "C" PplStatus pplFileErrorToStatus(int error)
{
    // Only 2..40 are in the table; 0 is no failure a caller can map.
    switch (error) {
    case ENOENT:
    case ENXIO:
    case EBADF:
    case EACCES:
    case EFAULT:
    case EEXIST:
    case ENOTDIR:
    case EISDIR:
    case EINVAL:
    case ETXTBSY:
    case ESPIPE:
    case EROFS:
    case ENAMETOOLONG:
    case ELOOP:
        return PPL_STATUS_INVALID;
    case ENOMEM:
        return PPL_STATUS_NO_MEMORY;
    case ENFILE:
    case EMFILE:
    case ENOSPC:
        return PPL_STATUS_EXHAUSTED;
    case EIO:
        return PPL_STATUS_END_OF_INPUT;
    case EAGAIN:
        return PPL_STATUS_WOULD_BLOCK;
    case EPIPE:
        return PPL_STATUS_CLOSED;
    default:
        return PPL_STATUS_FAILURE;
    }
}
