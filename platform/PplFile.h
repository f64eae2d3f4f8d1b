// Files by descriptor: status, open, read, write, seek and close. Every descriptor is
// opened close-on-exec so that child processes inherit none of the library's files.
#ifndef PPL_FILE_H
#define PPL_FILE_H

#include <stddef.h>
#include <stdint.h>
#include <sys/stat.h>
#include <sys/types.h>

#include "PplStatus.h"
#include "PplTime.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef int PplFd;
typedef struct stat PplFileStatus;

PplStatus PplFileGetStatus(const char* path, PplFileStatus* status);
int PplFileIsDirectory(const PplFileStatus* status); // non-zero for a directory
PplStatus PplFileGetSize(const PplFileStatus* status, int64_t* size);
PplStatus PplFileGetLastModification(const PplFileStatus* status, PplTime* time); // whole seconds

// flags and mode as for open(2); O_CLOEXEC is always added. *fd is -1 on failure.
PplStatus PplFileOpen(const char* path, int flags, mode_t mode, PplFd* fd);
PplStatus PplFileClose(PplFd fd);
// One read / write of at most length bytes (clamped to INT_MAX); *count is 0 at the end of
// the file and after a failure.
PplStatus PplFileRead(PplFd fd, void* buffer, size_t length, int* count);
PplStatus PplFileWrite(PplFd fd, const void* buffer, size_t length, int* count);
// whence is SEEK_SET, SEEK_CUR or SEEK_END; the new position goes to *position when given.
PplStatus PplFileSeek(PplFd fd, int64_t offset, int whence, int64_t* position);

// The status of the path itself: a symbolic link is not followed (lstat).
PplStatus PplFileGetLinkStatus(const char* path, PplFileStatus* status);
int PplFileIsRegular(const PplFileStatus* status); // non-zero for a regular file
// Removes the directory entry (unlink); a directory is refused.
PplStatus PplFileRemove(const char* path);

#ifdef __cplusplus
}
#endif

#endif
