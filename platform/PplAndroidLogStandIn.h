// The Android log interface the logger writes to. On Android it is the system's; elsewhere
// a stand-in of ours (PplAndroidLogStandIn.cpp) writes priority, tag and text to stderr.
#ifndef PPL_ANDROID_LOG_STAND_IN_H
#define PPL_ANDROID_LOG_STAND_IN_H

#ifdef __ANDROID__
#include <android/log.h>
#else

#ifdef __cplusplus
extern "C" {
#endif

// Priorities with the Android log's values.
typedef enum android_LogPriority {
    ANDROID_LOG_UNKNOWN = 0,
    ANDROID_LOG_DEFAULT,
    ANDROID_LOG_VERBOSE,
    ANDROID_LOG_DEBUG,
    ANDROID_LOG_INFO,
    ANDROID_LOG_WARN,
    ANDROID_LOG_ERROR,
    ANDROID_LOG_FATAL,
    ANDROID_LOG_SILENT,
} android_LogPriority;

// Writes one record "<P>/<tag>: <text>\n" to standard error in a single write, where <P> is
// the priority's letter (V, D, I, W, E, F; else the number). Returns the bytes written or -1.
int __android_log_print(int priority, const char* tag, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// Where records go instead of standard error (null restores it), so tests can capture them.
// The writer gets the priority, the tag and the formatted text without a trailing newline; it
// may be called on any thread at once and must not log through this stand-in itself.
typedef void (*PplAndroidLogWriter)(int priority, const char* tag, const char* text);
void PplSetAndroidLogWriter(PplAndroidLogWriter writer);

#ifdef __cplusplus
}
#endif

#endif
#endif
