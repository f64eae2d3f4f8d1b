// A peer's DIDL-Lite Browse or Search result written into the cache database: read by the
// AV layer, turned into rows by the cache writer and run by an in-process SQLite holding the
// app's schema. Whatever the names and values, every statement the writer makes prepares as
// exactly one statement of its kind on its own table, and nothing outside that table changes.
#include <sqlite3.h>
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "PirlSqliteCacheDbConnection.h"
#include "UpnpCdsResult.h"
#include "dbAccess.h"

namespace
{

const char* const kTables[] = {"metadata", "children", "search"}; // by flag

// What a statement may do, checked by SQLite's authorizer while it prepares.
struct Expected {
    int action = 0;         // SQLITE_INSERT, SQLITE_ALTER_TABLE, SQLITE_UPDATE, SQLITE_TRANSACTION
    const char* table = ""; // the one table it may touch
    int seen = 0;           // times that action was reported
};

int Authorize(void* user, int action, const char* a, const char* b, const char*, const char*)
{
    Expected* expected = static_cast<Expected*>(user);
    switch (action) {
    case SQLITE_INSERT:
    case SQLITE_ALTER_TABLE:
        // ALTER reports the database first and the table second.
        if (action != expected->action || strcmp(action == SQLITE_INSERT ? a : b, expected->table) != 0) {
            abort();
        }
        ++expected->seen;
        return SQLITE_OK;
    case SQLITE_UPDATE:
        // Adding a column rewrites the table's entry in the schema table.
        if (expected->action == SQLITE_ALTER_TABLE &&
            (strcmp(a, "sqlite_master") == 0 || strcmp(a, "sqlite_schema") == 0)) {
            return SQLITE_OK;
        }
        if (action != expected->action || strcmp(a, expected->table) != 0) {
            abort();
        }
        ++expected->seen;
        return SQLITE_OK;
    case SQLITE_TRANSACTION:
        if (action != expected->action) {
            abort();
        }
        ++expected->seen;
        return SQLITE_OK;
    case SQLITE_READ:
    case SQLITE_SELECT:
    case SQLITE_FUNCTION:
        return SQLITE_OK; // the writer's own probes; ALTER and UPDATE read the schema
    default:
        abort(); // DELETE, DROP, CREATE, PRAGMA, ATTACH ...: never the writer's
    }
}

class CheckedConnection : public PirlSqliteCacheDbConnection
{
  public:
    explicit CheckedConnection(int flag) : m_table(kTables[flag]) {}
    // From here on every statement is checked (the schema is made before).
    void StartChecking() { m_checking = true; }
    int SimpleExec(const char* sql) override
    {
        if (!m_checking) {
            return PirlSqliteCacheDbConnection::SimpleExec(sql);
        }
        Expected expected;
        if (strncmp(sql, "ALTER TABLE ", 12) == 0) {
            expected.action = SQLITE_ALTER_TABLE;
            expected.table = m_table;
        } else if (strncmp(sql, "UPDATE ", 7) == 0) {
            expected.action = SQLITE_UPDATE;
            expected.table = "cachemgr";
        } else {
            expected.action = SQLITE_TRANSACTION;
        }
        Check(sql, expected);
        return PirlSqliteCacheDbConnection::SimpleExec(sql);
    }
    int Insert(const char* sql) override
    {
        Expected expected;
        expected.action = SQLITE_INSERT;
        expected.table = m_table;
        Check(sql, expected);
        return PirlSqliteCacheDbConnection::Insert(sql);
    }

  private:
    // Exactly one statement, of the expected kind on the expected table.
    void Check(const char* sql, Expected& expected)
    {
        // An UPDATE is reported once for each column it sets: CACHED_ITEMS, TOTAL_MATCHES, DATE.
        int extra = expected.action == SQLITE_UPDATE ? 2 : 0;
        sqlite3_set_authorizer(db, Authorize, &expected);
        sqlite3_stmt* statement = nullptr;
        const char* tail = nullptr;
        int rc = sqlite3_prepare_v2(db, sql, -1, &statement, &tail);
        sqlite3_set_authorizer(db, nullptr, nullptr);
        if (rc != SQLITE_OK || statement == nullptr || tail == nullptr || *tail != '\0' ||
            expected.seen != 1 + extra) {
            abort();
        }
        sqlite3_finalize(statement);
    }

    const char* m_table;
    bool m_checking = false;
};

// Row count and definition of every table but one, to see that nothing else changed.
std::string Others(PirlSqliteCacheDbConnection& c, const char* except)
{
    std::string state;
    for (const char* table : {"children", "metadata", "search", "cachemgr"}) {
        if (strcmp(table, except) == 0) {
            continue;
        }
        state += c.Query(std::string("SELECT count(*) FROM ") + table) + "|" +
                 c.Query(std::string("SELECT sql FROM sqlite_master WHERE name = '") + table + "'") + "\n";
    }
    return state;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 64 * 1024) {
        return 0;
    }
    int flag = data[0] % 3;
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    UpnpCdsResult result(text.c_str());

    CheckedConnection* connection = new CheckedConnection(flag);
    dbAccess writer(connection);
    android::String8 name("fuzz.db");
    if (writer.open(name) != 0 || writer.initTable() != 0) {
        return 0;
    }
    // The app's own cachemgr columns and rows, which only the UPDATE may touch.
    connection->Run("exec", "ALTER TABLE cachemgr ADD COLUMN ID TEXT");
    connection->Run("exec", "ALTER TABLE cachemgr ADD COLUMN CACHED_ITEMS INTEGER");
    connection->Run("exec", "ALTER TABLE cachemgr ADD COLUMN TOTAL_MATCHES INTEGER");
    connection->Run("exec", "INSERT INTO cachemgr ( ID ) VALUES ( 'other' )");
    std::string before = Others(*connection, kTables[flag]);
    connection->StartChecking();

    writer.beginTransaction();
    writer.insertCdsResult("0", flag, 0, &result);
    writer.endTransaction();
    if (Others(*connection, kTables[flag]) != before) {
        abort(); // a row statement reached another table
    }
    writer.updateCacheInfo("0", flag, "*", "", 0, result.GetCount(), result.GetCount(), 0);
    if (connection->Query("SELECT count(*) FROM cachemgr") != "1") {
        abort();
    }
    return 0;
}
