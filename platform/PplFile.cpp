// Files by descriptor. Reads and writes are repeated after a signal; every descriptor is
// opened close-on-exec.
#include "PplFile.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include "PplErrorMap.h"

namespace
{

// Wraps the POSIX file calls so that each failure comes back as a PplStatus, translated from errno
// by pplFileErrorToStatus. Results travel through out parameters. The size, time and type queries
// work on a status record filled earlier by PplFileGetStatus or PplFileGetLinkStatus, so they show
// the file as it was then. ClampLength caps a transfer at INT_MAX because the byte count is handed
// back as an int.
size_t ClampLength(size_t length)
{
    return length > static_cast<size_t>(INT_MAX) ? static_cast<size_t>(INT_MAX) : length;
}

} // namespace

extern "C" {

PplStatus PplFileGetStatus(const char* path, PplFileStatus* status)
{
    if (path == nullptr || status == nullptr) {
        return PPL_STATUS_INVALID;
    }
    // stat follows symbolic links, so the record describes the target and a dangling link fails.
    if (stat(path, status) != 0) {
        return pplFileErrorToStatus(errno);
    }
    return PPL_STATUS_OK;
}

int PplFileIsDirectory(const PplFileStatus* status)
{
    // A null record counts as "not a directory" rather than as an error.
    return status != nullptr && S_ISDIR(status->st_mode);
}

PplStatus PplFileGetSize(const PplFileStatus* status, int64_t* size)
{
    if (status == nullptr || size == nullptr) {
        return PPL_STATUS_INVALID;
    }
    *size = static_cast<int64_t>(status->st_size);
    return PPL_STATUS_OK;
}

PplStatus PplFileGetLastModification(const PplFileStatus* status, PplTime* time)
{
    if (status == nullptr || time == nullptr) {
        return PPL_STATUS_INVALID;
    }
    time->sec = static_cast<int64_t>(status->st_mtime);
    time->usec = 0;
    return PPL_STATUS_OK;
}

PplStatus PplFileOpen(const char* path, int flags, mode_t mode, PplFd* fd)
{
    if (fd == nullptr) {
        return PPL_STATUS_INVALID;
    }
    *fd = -1;
    // *fd is already -1 here, so a null path leaves the same result as a failed open.
    if (path == nullptr) {
        return PPL_STATUS_INVALID;
    }
    // Setting the flag within open leaves no gap in which another thread could fork and exec with
    // the descriptor inherited.
    int result = open(path, flags | O_CLOEXEC, mode);
    if (result < 0) {
        return pplFileErrorToStatus(errno);
    }
    *fd = result;
    return PPL_STATUS_OK;
}

PplStatus PplFileClose(PplFd fd)
{
    // On Linux the descriptor is released even when close reports EINTR; closing it again
    // could close a descriptor another thread has opened meanwhile, so EINTR is success.
    if (close(fd) != 0 && errno != EINTR) {
        return pplFileErrorToStatus(errno);
    }
    return PPL_STATUS_OK;
}

PplStatus PplFileRead(PplFd fd, void* buffer, size_t length, int* count)
{
    if (count == nullptr) {
        return PPL_STATUS_INVALID;
    }
    *count = 0;
    ssize_t n;
    do {
        // A request of 3000000000 bytes asks for 2147483647. Fewer bytes than asked for may
        // arrive, so callers go by *count.
        n = read(fd, buffer, ClampLength(length));
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        return pplFileErrorToStatus(errno);
    }
    *count = static_cast<int>(n);
    return PPL_STATUS_OK;
}

PplStatus PplFileWrite(PplFd fd, const void* buffer, size_t length, int* count)
{
    if (count == nullptr) {
        return PPL_STATUS_INVALID;
    }
    *count = 0;
    ssize_t n;
    do {
        n = write(fd, buffer, ClampLength(length));
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        return pplFileErrorToStatus(errno);
    }
    *count = static_cast<int>(n);
    return PPL_STATUS_OK;
}

PplStatus PplFileSeek(PplFd fd, int64_t offset, int whence, int64_t* position)
{
#if defined(__ANDROID__) && !defined(__LP64__)
    // off_t has 32 bits on 32-bit Android, so plain lseek could not reach offsets of 2 GiB and
    // more.
    off64_t result = lseek64(fd, static_cast<off64_t>(offset), whence);
#else
    off_t result = lseek(fd, static_cast<off_t>(offset), whence);
#endif
    if (result < 0) {
        return pplFileErrorToStatus(errno);
    }
    if (position != nullptr) {
        *position = static_cast<int64_t>(result);
    }
    return PPL_STATUS_OK;
}

PplStatus PplFileGetLinkStatus(const char* path, PplFileStatus* status)
{
    if (path == nullptr || status == nullptr) {
        return PPL_STATUS_INVALID;
    }
    if (lstat(path, status) != 0) {
        return pplFileErrorToStatus(errno);
    }
    return PPL_STATUS_OK;
}

int PplFileIsRegular(const PplFileStatus* status)
{
    // With a record from PplFileGetLinkStatus a symbolic link gives 0, even when its target is a
    // regular file.
    return status != nullptr && S_ISREG(status->st_mode);
}

PplStatus PplFileRemove(const char* path)
{
    if (path == nullptr) {
        return PPL_STATUS_INVALID;
    }
    // Only the name goes away at once; descriptors already open on the file keep working until
    // they are closed.
    if (unlink(path) != 0) {
        return pplFileErrorToStatus(errno);
    }
    return PPL_STATUS_OK;
}

} // extern "C"
