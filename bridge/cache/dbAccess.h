// The cache database writer: turns the DIDL-Lite objects of a Browse or Search result into
// rows of tables children, metadata or search, adding a TEXT column for every property or
// attribute name the table lacks, and keeps the cachemgr row of the result up to date. It
// never touches SQLite: every statement is text for the database connection.
#ifndef DB_ACCESS_H
#define DB_ACCESS_H

#include <jni.h>
#include <stdint.h>

#include <memory>

#include "PirlAndroidContainers.h"
#include "PirlCacheDbConnection.h"
#include "PirlString8.h"

class PirlJavaCacheDbConnection;
class UpnpCdsObject;
class UpnpCdsProperty;
class UpnpCdsResult;

class dbAccess
{
  public:
    // One column of a row.
    struct ContentValues {
        android::String8 name;
        android::String8 value;
    };
    typedef android::List<ContentValues> Row;

    enum {
        FLAG_METADATA = 0, // table metadata
        FLAG_CHILDREN = 1, // table children
        FLAG_SEARCH = 2,   // table search
        // A peer's names drive the schema of the app's database, which keeps every column for
        // good: a DIDL-Lite name (element or element@attribute) becomes a column only when it
        // has at most this many characters of [A-Za-z0-9_:@.-] ...
        MAX_NAME_LENGTH = 64,
        // ... and one handle adds at most this many columns to each table.
        MAX_ADDED_COLUMNS = 64,
    };

    static const char* const DEFAULT_COLUMNS[6];

    dbAccess();                                           // over the app's Java database object
    explicit dbAccess(PirlCacheDbConnection* connection); // takes ownership
    virtual ~dbAccess();

    static void setDbDir(const char* dir);
    static const android::String8& getDbDir() { return s_DbDir; }
    // The Java database object (a global reference the caller keeps); none without Java.
    void setJDbAccessCallback(jobject callback);
    jobject getJDbAccessCallback() const;

    int open(android::String8& path); // s_DbDir + "/" + path: 0 or -1
    int close();
    int simple_exec(const char* sql);
    bool checkColumnExists(const char* table, android::String8& column);
    int addColumn(const char* table, android::String8& column);
    int registerColumn(int flag, const char* table, android::String8& column);
    int beginTransaction();
    int endTransaction();

    int parseCdsObject(Row& row, int64_t index, const UpnpCdsObject* object);
    int parseCdsProperty(Row& row, const UpnpCdsProperty* property);
    int insert(const char* parentId, int flag, Row& row);
    int createInsertStatement(const char* table, Row& row, android::String8& out);
    void insertCdsResult(const char* id, int flag, int start, const UpnpCdsResult* result);
    void updateCacheInfo(const char* id, int flag, const char* filter, const char* sort, int start,
                         int numberReturned, int totalMatches, int updateId);

    void resetColumns();
    void deleteColumns();
    int initTable();

    // "@" -> "_atm_", ":" -> "_col_", and back.
    static void nc(android::String8& name);
    static void rnc(android::String8& name);
    // Every occurrence, scanning on after each replacement: 0, or -1 without memory.
    static int replace(android::String8& text, const char* from, const char* to);
    // n below 1: name; else "_min_<n>" before the first "_atm_", or appended.
    static android::String8 buildUniqueName(const android::String8& name, int n);
    static void buildUniqueName(ContentValues& column, int n);
    // The smallest n from 0 such that buildUniqueName(name, n) is no column of accepted.
    static int allocateDuplicateNumber(const android::String8& name, const Row& accepted);
    // True when a DIDL-Lite name may become a column (see MAX_NAME_LENGTH).
    static bool isAcceptableName(const char* didlName);

    // The two quotings every statement is built with, appended to out: a string literal in
    // single quotes and an identifier in double quotes, each quote inside doubled. false
    // without memory.
    static bool SqlLiteral(android::String8& out, const char* text);
    static bool SqlIdent(android::String8& out, const char* name);

    dbAccess(const dbAccess&) = delete;
    dbAccess& operator=(const dbAccess&) = delete;

  private:
    android::List<android::String8>* columnsOf(int flag);
    int* addedOf(int flag);
    int appendColumn(Row& row, const android::String8& didlName, const char* value);

    static android::String8 s_DbDir;

    std::unique_ptr<PirlCacheDbConnection> m_connection;
    PirlJavaCacheDbConnection* m_java; // m_connection when it is the Java one, else null
    android::List<android::String8> m_childrenColumns;
    android::List<android::String8> m_metadataColumns;
    android::List<android::String8> m_searchColumns;
    // Columns this handle added to children, metadata and search, and the counts when the
    // open transaction began (a ROLLBACK takes its additions back).
    int m_added[3] = {0, 0, 0};
    int m_addedAtBegin[3] = {0, 0, 0};
};

#endif
