// The Java SQLite bridge: the cache database is opened and owned by a Java object, and these
// calls, named after the SQLite calls they stand in for, hand it statements as strings and
// bring back its int results. The caller keeps the VM, a global reference to the object and
// an open flag; no environment is kept: each call works on the calling thread's own,
// attaching a thread that has none for the length of that call only.
#ifndef PIRL_SQLITE3_H
#define PIRL_SQLITE3_H

#include <jni.h>

// 0 when Java's openDatabase(path) returned 0 (*vm set, *open 1), else -1.
int pirl_sqlite3_open(JavaVM** vm, int* open, jobject callback, const char* path);
// Calls close() (its result is only logged) and clears the state: 0, or -1 when the method
// could not be found. A closed handle gives 0 without calling Java.
int pirl_sqlite3_close(JavaVM** vm, int* open, jobject callback);
// Java's columnCount("SELECT * FROM <table> LIMIT 1", column) unchanged (above 0: the column
// exists), or -1. Only the tables children, metadata and search are ever probed.
int pirl_sqlite3_column_count(JavaVM* vm, int open, jobject callback, const char* table, const char* column);
// 0 when Java's simpleExec / insert returned 0, else -1 (never an SQLite code). A closed
// handle gives -1 without calling Java.
int pirl_sqlite3_simple_exec(JavaVM* vm, int open, jobject callback, const char* sql);
int pirl_sqlite3_insert(JavaVM* vm, int open, jobject callback, const char* sql);
// Releases a statement buffer of the writer (plain free). Named apart from SQLite's own
// sqlite3_free, which a symbol of ours must never stand in for.
void pirl_sqlite3_free(void* buffer);

#endif
