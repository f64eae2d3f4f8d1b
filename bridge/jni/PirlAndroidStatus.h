// The status values of the Android utility classes that the bridge's stand-ins return
// (android::String8, Vector, KeyedVector), with the platform's numbers.
#ifndef PIRL_ANDROID_STATUS_H
#define PIRL_ANDROID_STATUS_H

#include <stdint.h>
#include <sys/types.h>

namespace android
{

typedef int32_t status_t;

enum {
    OK = 0,
    NO_ERROR = 0,
    NAME_NOT_FOUND = -2, // no entry with that key
    NO_MEMORY = -12,     // an allocation failed; the container is unchanged
    BAD_INDEX = -75,     // an index outside the container
};

} // namespace android

#endif
