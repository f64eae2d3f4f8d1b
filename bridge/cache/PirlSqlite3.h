// The Java SQLite bridge: the cache database is opened and owned by a Java object, and these
// calls, named after the SQLite calls they stand in for, hand it statements as strings and
// bring back its int results. The connection state lives in the caller (VM, environment,
// global reference to the object, attached flag); a null environment means closed.
#ifndef PIRL_SQLITE3_H
#define PIRL_SQLITE3_H

#include <jni.h>

// 0 when Java's openDatabase(path) returned 0, else -1. Attaches the thread when needed.
int pirl_sqlite3_open(JavaVM** vm, JNIEnv** env, jobject callback, int* attached, const char* path);
// Calls close() (its result is only logged), detaches a thread the open attached, clears the
// state: 0, or -1 when the method could not be found.
int pirl_sqlite3_close(JavaVM** vm, JNIEnv** env, jobject callback, int* attached);
// Java's columnCount("SELECT * FROM <table> LIMIT 1", column) unchanged (above 0: the column
// exists), or -1.
int pirl_sqlite3_column_count(JavaVM* vm, JNIEnv* env, jobject callback, const char* table,
                              const char* column);
// 0 when Java's simpleExec / insert returned 0, else -1 (never an SQLite code).
int pirl_sqlite3_simple_exec(JavaVM* vm, JNIEnv* env, jobject callback, const char* sql);
int pirl_sqlite3_insert(JavaVM* vm, JNIEnv* env, jobject callback, const char* sql);

#endif
