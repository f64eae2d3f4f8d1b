// The library's error codes at the JNI boundary, and the status codes of the JNI helpers
// (0, 3, 5 and 9 of the same table).
#ifndef PIRL_ERROR_H
#define PIRL_ERROR_H

typedef enum pirl_error_t {
    PIRL_ERR_NONE = 0,
    PIRL_ERR_UNKNOWN = 1,
    PIRL_ERR_NOTIMPL = 2,
    PIRL_ERR_FAILED = 3, // a field, method or array element is missing
    PIRL_ERR_FATAL = 4,
    PIRL_ERR_NOMEM = 5, // no memory, no characters or array from the VM, or a buffer too small
    PIRL_ERR_NOBUFS = 6,
    PIRL_ERR_NOT_FOUND = 7,
    PIRL_ERR_NO_RESOURCE = 8,
    PIRL_ERR_INVALID_ARG = 9, // a null argument
    PIRL_ERR_INVALID_STATE = 10,
    PIRL_ERR_ACCES = 18,
    PIRL_ERR_PERM = 19,
    PIRL_ERR_BADF = 20,
    PIRL_ERR_FAULT = 21,
    PIRL_ERR_TIMEDOUT = 25,
    PIRL_ERR_INTR = 31,
    PIRL_ERR_MEDIASTORE_ERROR = 1001,
} pirl_error_t;

#endif
