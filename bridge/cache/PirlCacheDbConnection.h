// What the cache database writer needs of a database: the five calls of the Java SQLite
// bridge. The app's database object serves them through JNI (PirlJavaCacheDbConnection);
// tests and fuzz targets may serve them from an in-process SQLite.
#ifndef PIRL_CACHE_DB_CONNECTION_H
#define PIRL_CACHE_DB_CONNECTION_H

class PirlCacheDbConnection
{
  public:
    virtual ~PirlCacheDbConnection() {}

    virtual int Open(const char* path) = 0;      // 0 or -1
    virtual int Close() = 0;                     // 0, or -1 when the database could not be asked
    virtual int SimpleExec(const char* sql) = 0; // 0 or -1
    virtual int Insert(const char* sql) = 0;     // 0 or -1
    // Above 0 when table has the column; 0 when not; -1 on failure.
    virtual int ColumnCount(const char* table, const char* column) = 0;
    virtual bool IsOpen() const = 0;
};

#endif
