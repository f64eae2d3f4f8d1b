// The levelled logger. Each line goes to a replaceable sink, by default the Android log
// (tag "Pirl", debug priority); off Android a stand-in writes the same to standard error.
#ifndef PPL_LOG_H
#define PPL_LOG_H

#ifdef __cplusplus
extern "C" {
#endif

enum {
    PPL_LOG_TRACE = 0,
    PPL_LOG_VERBO = 1,
    PPL_LOG_DEBUG = 2,
    PPL_LOG_INFO = 3,
    PPL_LOG_WARN = 4,
    PPL_LOG_ERROR = 5,
    PPL_LOG_FATAL = 6,
    PPL_LOG_NONE = 7, // this level and above write nothing
};

enum {
    PPL_LOG_LINE_SIZE = 4096, // a line, its terminating NUL included
    PPL_LOG_DEFAULT_LEVEL = PPL_LOG_INFO,
};

// Receives each finished line. May be called on any thread at once.
typedef void (*PplLogAdaptor)(const char* line);

// Threshold and sink are atomics: they may be changed while other threads log.
void PplSetLogLevel(int level); // lines below the level are dropped
int PplGetLogLevel(void);
void PplSetLogAdaptor(PplLogAdaptor sink); // null restores the default sink

// "[LEVEL] file:line | message"; the file is named by its base name, so that no build path
// reaches an app's log.
void PplLog(const char* file, int line, int level, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
// "[LEVEL] | message"
void PplLogCS(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The part of a path after its last '/' ("" for null).
const char* PplLogBaseName(const char* path);

#ifdef __cplusplus
}
#endif

// Logs with the caller's file and line.
#define PPL_LOG(level, ...) PplLog(__FILE__, __LINE__, (level), __VA_ARGS__)

#endif
