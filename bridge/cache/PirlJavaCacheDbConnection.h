// The cache database served by the app's Java database object through the Java SQLite
// bridge. The callback is a global reference made by the caller, who also deletes it after
// the connection is gone. Any thread may use an open connection, one at a time.
#ifndef PIRL_JAVA_CACHE_DB_CONNECTION_H
#define PIRL_JAVA_CACHE_DB_CONNECTION_H

#include <jni.h>

#include "PirlCacheDbConnection.h"

class PirlJavaCacheDbConnection : public PirlCacheDbConnection
{
  public:
    PirlJavaCacheDbConnection() = default;
    ~PirlJavaCacheDbConnection() override;

    void SetCallback(jobject callback) { m_callback = callback; }
    jobject GetCallback() const { return m_callback; }

    int Open(const char* path) override;
    int Close() override;
    int SimpleExec(const char* sql) override;
    int Insert(const char* sql) override;
    int ColumnCount(const char* table, const char* column) override;
    bool IsOpen() const override { return m_open != 0; }

    PirlJavaCacheDbConnection(const PirlJavaCacheDbConnection&) = delete;
    PirlJavaCacheDbConnection& operator=(const PirlJavaCacheDbConnection&) = delete;

  private:
    JavaVM* m_vm = nullptr;
    int m_open = 0;
    jobject m_callback = nullptr;
};

#endif
