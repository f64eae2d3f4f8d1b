// A peer's DIDL-Lite Browse or Search result written into the cache database: read by the
// AV layer, turned into rows by the cache writer and run by an in-process SQLite. Whatever
// the names and values, the writer's statements must never remove or rename its tables.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <string>

#include "PirlSqliteCacheDbConnection.h"
#include "UpnpCdsResult.h"
#include "dbAccess.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 64 * 1024) {
        return 0;
    }
    int flag = data[0] % 3;
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    UpnpCdsResult result(text.c_str());

    PirlSqliteCacheDbConnection* connection = new PirlSqliteCacheDbConnection;
    dbAccess writer(connection);
    android::String8 name("fuzz.db");
    if (writer.open(name) != 0 || writer.initTable() != 0) {
        return 0;
    }
    writer.beginTransaction();
    writer.insertCdsResult("0", flag, 0, &result);
    writer.updateCacheInfo("0", flag, "*", "", 0, result.GetCount(), result.GetCount(), 0);
    writer.endTransaction();
    for (const char* table : {"children", "metadata", "search", "cachemgr"}) {
        if (connection->Query(std::string("SELECT count(*) FROM ") + table) == "<none>") {
            abort(); // a statement changed the schema
        }
    }
    return 0;
}
