// The cache database writer. Names come from DIDL-Lite elements and attributes of a peer and
// values are its text, so every name is written as a quoted SQL identifier and every value as
// a quoted literal: nothing a peer sends can change what a statement does.
#include "dbAccess.h"

#include <stdio.h>
#include <string.h>

#include <iterator>
#include <new>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "PirlJavaCacheDbConnection.h"
#include "PirlJniLog.h"
#include "PplTime.h"
#include "UpnpCdsObject.h"
#include "UpnpCdsProperty.h"
#include "UpnpCdsResult.h"

using android::String8;

// Turns browsed objects into rows of the cache tables. insertCdsResult walks a result,
// parseCdsObject flattens one object into named text columns, and insert makes the names unique,
// adds columns the table lacks and runs a single INSERT. A list of known columns for each table
// spares repeated probes of the database; it has to be reset whenever the database may have lost
// columns, as beginTransaction and endTransaction do on failure. With the Java connection,
// statements fail until open has succeeded.
const char* const dbAccess::DEFAULT_COLUMNS[6] = {"_atm_id",         "_num_",        "_atm_parentID",
                                                  "_atm_restricted", "dc_col_title", "upnp_col_class"};

// Shared by all dbAccess objects and read by open, so setDbDir has to run first. open joins
// directory and file name with a slash; with no directory set, the path would start at the root.
String8 dbAccess::s_DbDir;

namespace
{

// Absent from the search table's definition, so registerColumn adds it when a search row first
// needs it.
const char* const SEARCH_CONTAINER_COLUMN = "__search_container_id__";

// In children and search _atm_id is UNIQUE, so a plain INSERT of an id already stored fails;
// metadata accepts repeats. IF NOT EXISTS leaves an existing table as it is, with the columns
// added to it earlier.
const char* const TABLE_DEFINITIONS[] = {
    "CREATE TABLE IF NOT EXISTS children ( _id INTEGER PRIMARY KEY AUTOINCREMENT, _atm_id TEXT UNIQUE, _num_ "
    "INTEGER, _atm_parentID TEXT, _atm_restricted TEXT, dc_col_title TEXT, upnp_col_class TEXT )",
    "CREATE TABLE IF NOT EXISTS metadata ( _id INTEGER PRIMARY KEY AUTOINCREMENT, _atm_id TEXT, _num_ "
    "INTEGER, "
    "_atm_parentID TEXT, _atm_restricted TEXT, dc_col_title TEXT, upnp_col_class TEXT )",
    "CREATE TABLE IF NOT EXISTS cachemgr ( _id INTEGER PRIMARY KEY AUTOINCREMENT, _atm_id TEXT UNIQUE, "
    "UPDATE_ID "
    "TEXT, DATE TIME, HOST TEXT )",
    "CREATE TABLE IF NOT EXISTS search ( _id INTEGER PRIMARY KEY AUTOINCREMENT, _atm_id TEXT UNIQUE, _num_ "
    "INTEGER, _atm_parentID TEXT, _atm_restricted TEXT, dc_col_title TEXT, upnp_col_class TEXT )",
};

// Appends text between two quote characters, every quote inside doubled.
bool AppendQuoted(String8& out, const char* text, char quote)
{
    const char q[2] = {quote, '\0'};
    if (out.append(q) != android::NO_ERROR) {
        return false;
    }
    // Each round copies up to and including the next quote, then adds a second one. For it's in
    // single quotes, the first round appends it' (n = 3) and another quote, the second appends s,
    // giving 'it''s'. A null text gives an empty quoted string.
    for (const char* p = text != nullptr ? text : "";;) {
        const char* hit = strchr(p, quote);
        size_t n = hit != nullptr ? static_cast<size_t>(hit - p) + 1 : strlen(p);
        if (out.append(p, n) != android::NO_ERROR) {
            return false;
        }
        if (hit == nullptr) {
            break;
        }
        if (out.append(q) != android::NO_ERROR) { // the doubling
            return false;
        }
        p = hit + 1;
    }
    return out.append(q) == android::NO_ERROR;
}

// SQLite compares column names without regard to ASCII case, and so does the writer.
char AsciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The loop stops at the end of a or at the first difference, so the last comparison is true only
// when both strings ended together. With dc and dcx it compares the terminator with x and gives
// false.
bool SameColumn(const char* a, const char* b)
{
    for (; *a != '\0' && AsciiLower(*a) == AsciiLower(*b); ++a, ++b) {
    }
    return AsciiLower(*a) == AsciiLower(*b);
}

// A lower-case copy for the hash containers, so that equal keys mean the same as SameColumn.
std::string ColumnKey(const String8& name)
{
    std::string key(name.string(), name.length());
    for (char& c : key) {
        c = AsciiLower(c);
    }
    return key;
}

// The writer's own columns: never refused, whatever a peer's names took of the bound.
bool IsOwnColumn(const String8& name)
{
    for (const char* own : dbAccess::DEFAULT_COLUMNS) {
        if (SameColumn(name.string(), own)) {
            return true;
        }
    }
    return SameColumn(name.string(), SEARCH_CONTAINER_COLUMN);
}

// A null value is stored as an empty string, so the row gets '' and not NULL.
bool Append(dbAccess::Row& row, const String8& name, const char* value)
{
    dbAccess::ContentValues column;
    column.name = name;
    column.value = value != nullptr ? value : "";
    return row.push_back(column);
}

} // namespace

dbAccess::dbAccess() : m_connection(new (std::nothrow) PirlJavaCacheDbConnection), m_java(nullptr)
{
    // A second, typed pointer to the object m_connection holds, needed only to reach the callback.
    // It is null when the allocation failed.
    m_java = static_cast<PirlJavaCacheDbConnection*>(m_connection.get());
    resetColumns();
}

dbAccess::dbAccess(PirlCacheDbConnection* connection) : m_connection(connection), m_java(nullptr)
{
    // m_java stays null for a connection passed in, so setting the callback does nothing and
    // getting it returns null.
    resetColumns();
}

dbAccess::~dbAccess()
{
    deleteColumns();
    close();
}

void dbAccess::setDbDir(const char* dir)
{
    s_DbDir.setTo(dir);
}

void dbAccess::setJDbAccessCallback(jobject callback)
{
    if (m_java != nullptr) {
        m_java->SetCallback(callback);
    }
}

jobject dbAccess::getJDbAccessCallback() const
{
    return m_java != nullptr ? m_java->GetCallback() : nullptr;
}

int dbAccess::open(String8& path)
{
    if (!m_connection) {
        return -1;
    }
    String8 full(s_DbDir);
    if (full.append("/") != android::NO_ERROR || full.append(path) != android::NO_ERROR) {
        return -1;
    }
    return m_connection->Open(full.string()) == 0 ? 0 : -1;
}

int dbAccess::close()
{
    return m_connection ? m_connection->Close() : -1;
}

int dbAccess::simple_exec(const char* sql)
{
    return m_connection && m_connection->SimpleExec(sql) == 0 ? 0 : -1;
}

// False covers both a missing column and a failed query, so registerColumn goes on to try an ALTER
// in either case.
bool dbAccess::checkColumnExists(const char* table, String8& column)
{
    return m_connection && m_connection->ColumnCount(table, column.string()) > 0;
}

// For children and dc_col_date the statement reads ALTER TABLE 'children' ADD COLUMN 'dc_col_date'
// TEXT. It fails if the column already exists.
int dbAccess::addColumn(const char* table, String8& column)
{
    String8 sql("ALTER TABLE ");
    if (!SqlLiteral(sql, table) || sql.append(" ADD COLUMN ") != android::NO_ERROR ||
        !SqlLiteral(sql, column.string()) || sql.append(" TEXT") != android::NO_ERROR) {
        PIRL_JNI_DLOG(ANDROID_LOG_ERROR, "Failed: Empty memory");
        return -1;
    }
    return simple_exec(sql.string());
}

android::List<String8>* dbAccess::columnsOf(int flag)
{
    switch (flag) {
    case FLAG_CHILDREN:
        return &m_childrenColumns;
    case FLAG_METADATA:
        return &m_metadataColumns;
    case FLAG_SEARCH:
        return &m_searchColumns;
    default:
        return nullptr;
    }
}

// Relies on the flags being usable as indexes into m_added, with FLAG_METADATA the lowest and
// FLAG_SEARCH the highest. registerColumn dereferences the result unchecked, so a flag accepted by
// columnsOf must also lie in this range.
int* dbAccess::addedOf(int flag)
{
    return flag >= FLAG_METADATA && flag <= FLAG_SEARCH ? &m_added[flag] : nullptr;
}

// Returns 0 when the INSERT may name the column and -1 when it must be left out. The cheap checks
// come first: the known list, then a query, and only then an ALTER.
int dbAccess::registerColumn(int flag, const char* table, String8& column)
{
    android::List<String8>* columns = columnsOf(flag);
    if (columns == nullptr) {
        PIRL_JNI_DLOG(ANDROID_LOG_ERROR, "dbAccess::registerColumn: Error: Invalid browse flag: %d", flag);
        return -1;
    }
    for (const String8& known : *columns) {
        if (SameColumn(known.string(), column.string())) {
            return 0;
        }
    }
    // Only a column known to exist joins the list: a name refused below is asked again when
    // it comes back, and every name the list holds is one the statement may use.
    if (checkColumnExists(table, column)) {
        columns->push_back(column);
        return 0;
    }
    int* added = addedOf(flag);
    // The bound covers columns added through this object, not those already found in the table. An
    // own column gets past it but still raises the count, so the count can exceed the maximum.
    if (*added >= MAX_ADDED_COLUMNS && !IsOwnColumn(column)) {
        PIRL_JNI_DLOG(ANDROID_LOG_WARN, "dbAccess::registerColumn: %s has %d new columns, %.80s left out",
                      table, *added, column.string());
        return -1;
    }
    if (addColumn(table, column) == 0) {
        ++*added;
        columns->push_back(column);
        return 0;
    }
    // The ALTER may have failed because the column came to exist meanwhile.
    if (checkColumnExists(table, column)) {
        columns->push_back(column);
        return 0;
    }
    PIRL_JNI_DLOG(ANDROID_LOG_WARN, "dbAccess::registerColumn: cannot add %.80s to %s, left out",
                  column.string(), table);
    return -1;
}

int dbAccess::beginTransaction()
{
    if (simple_exec("BEGIN") != 0) {
        PIRL_JNI_DLOG(ANDROID_LOG_ERROR, "beginTransaction(): failed");
        resetColumns(); // what the handle knew may be gone with it
        return -1;
    }
    // Taken once BEGIN has succeeded, so that endTransaction can return to these counts if the
    // added columns are rolled back.
    memcpy(m_addedAtBegin, m_added, sizeof(m_added));
    return 0;
}

int dbAccess::endTransaction()
{
    int result = simple_exec("COMMIT");
    if (result == 0) {
        return 0;
    }
    PIRL_JNI_DLOG(ANDROID_LOG_WARN, "endTransaction(): COMMIT failed(%d), try ROLLBACK", result);
    if (simple_exec("ROLLBACK") != 0) {
        PIRL_JNI_DLOG(ANDROID_LOG_WARN,
                      "endTransaction(): exception during rollback, maybe the DB previously performed an "
                      "auto-rollback");
    }
    // The columns added inside the transaction are gone: every later INSERT naming them
    // would fail, so they are asked for again.
    resetColumns();
    // Otherwise columns that no longer exist would go on using up the bound: with 5 at BEGIN and 3
    // added since, the count goes from 8 back to 5.
    memcpy(m_added, m_addedAtBegin, sizeof(m_added));
    return -1;
}

// Appends the position, then the object's attributes, then its properties with their attributes. A
// -1 makes insertCdsResult skip the whole object, whereas a name that is not acceptable costs only
// its own column.
int dbAccess::parseCdsObject(Row& row, int64_t index, const UpnpCdsObject* object)
{
    if (object == nullptr) {
        PIRL_JNI_DLOG(ANDROID_LOG_WARN, "parseCdsObject(): object is empty");
        return -1;
    }
    // The number travels as text like the other values; SQLite's INTEGER affinity turns '40' into
    // 40 when it is stored.
    String8 number;
    if (number.appendFormat("%lld", static_cast<long long>(index)) != android::NO_ERROR ||
        !Append(row, String8("_num_"), number.string())) {
        return -1;
    }
    const UpnpXmlAttributeList* attributes = object->GetAttributes();
    unsigned int count = attributes != nullptr ? attributes->GetLength() : 0;
    for (unsigned int i = 0; i < count; ++i) {
        const char* name = attributes->GetName(i);
        if (name == nullptr) {
            continue;
        }
        // The leading @ marks an attribute of the object itself: id becomes @id and is stored as
        // _atm_id.
        String8 didl("@");
        if (didl.append(name) != android::NO_ERROR || appendColumn(row, didl, attributes->GetValue(i)) != 0) {
            return -1;
        }
    }
    for (unsigned int i = 0; i < object->GetAllPropertyCount(); ++i) {
        if (parseCdsProperty(row, static_cast<const UpnpCdsProperty*>(object->GetPropertyByIndex(i))) != 0) {
            return -1;
        }
    }
    return 0;
}

// The element's own column must come before those of its attributes, because insert gives an
// attribute the number of the last element it saw. A res with a size attribute yields res and then
// res_atm_size.
int dbAccess::parseCdsProperty(Row& row, const UpnpCdsProperty* property)
{
    if (property == nullptr || property->GetName() == nullptr) {
        PIRL_JNI_DLOG(ANDROID_LOG_WARN, "parseCdsProperty: property is empty");
        return -1;
    }
    String8 name(property->GetName());
    if (appendColumn(row, name, property->GetValue()) != 0) {
        return -1;
    }
    const UpnpXmlAttributeList* attributes = property->GetAttributes();
    unsigned int count = attributes != nullptr ? attributes->GetLength() : 0;
    for (unsigned int i = 0; i < count; ++i) {
        const char* attribute = attributes->GetName(i);
        if (attribute == nullptr) {
            continue;
        }
        String8 qualified(name);
        if (qualified.append("@") != android::NO_ERROR || qualified.append(attribute) != android::NO_ERROR ||
            appendColumn(row, qualified, attributes->GetValue(i)) != 0) {
            return -1;
        }
    }
    return 0;
}

// Returns 0 for a refused name too, so one odd name does not cost the row. The length is checked
// on the name as received, before nc lengthens it: dc:title has 8 characters, dc_col_title has 12.
int dbAccess::appendColumn(Row& row, const String8& didlName, const char* value)
{
    if (!isAcceptableName(didlName.string())) {
        PIRL_JNI_DLOG(ANDROID_LOG_WARN, "dbAccess: name of %u bytes left out: %.80s",
                      static_cast<unsigned>(didlName.length()), didlName.string());
        return 0;
    }
    String8 column(didlName);
    nc(column);
    return Append(row, column, value) ? 0 : -1;
}

bool dbAccess::isAcceptableName(const char* didlName)
{
    if (didlName == nullptr || *didlName == '\0') {
        return false;
    }
    size_t n = 0;
    for (const char* p = didlName; *p != '\0'; ++p, ++n) {
        char c = *p;
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                  c == ':' || c == '@' || c == '.' || c == '-';
        // The count is tested before the character is accepted, so a name of exactly
        // MAX_NAME_LENGTH characters passes and one more is refused. Bytes outside ASCII fail the
        // character test.
        if (!ok || n >= MAX_NAME_LENGTH) {
            return false;
        }
    }
    return true;
}

// Changes the row in place: names get their numbers, a parent id may be replaced, and columns the
// table cannot take are erased.
int dbAccess::insert(const char* parentId, int flag, Row& row)
{
    if (row.empty()) {
        PIRL_JNI_DLOG(ANDROID_LOG_WARN, "insert(): cvList empty");
        return -1;
    }
    // The numbering looks names up in a set and starts each base name's search where its
    // last one ended, so an object with many repeated properties costs linear time.
    try {
        std::unordered_set<std::string> accepted;
        std::unordered_map<std::string, int> nextNumber;
        bool parentSeen = false;
        int n = 0;
        for (ContentValues& column : row) {
            // Children are filed under the container that was browsed, so a different parent id in
            // the object is overwritten. Only the first non-empty one is looked at, and a null
            // parentId changes nothing.
            if (!parentSeen && flag == FLAG_CHILDREN && column.name == String8("_atm_parentID") &&
                !column.value.isEmpty()) {
                parentSeen = true;
                if (parentId != nullptr && strcmp(column.value.string(), parentId) != 0) {
                    PIRL_JNI_DLOG(ANDROID_LOG_WARN, "ParentID mismatch! %s != %s, FIX IT!", parentId,
                                  column.value.string());
                    column.value.setTo(parentId);
                }
            }
            // A name without _atm_ is an element and gets a number; the attributes after it reuse
            // that number and so stay with their element. Two res elements, each with a size,
            // become res, res_atm_size, res_min_1 and res_min_1_atm_size.
            if (column.name.find("_atm_") < 0) {
                std::string base = ColumnKey(column.name);
                int k = nextNumber.count(base) ? nextNumber[base] : 0;
                // Counting alone would not do, because an element may itself be called res_min_1.
                // The stored number is the last one used, so a third res starts at 1, finds it
                // taken and gets 2.
                while (accepted.count(ColumnKey(buildUniqueName(column.name, k))) != 0) {
                    ++k;
                }
                nextNumber[base] = k;
                n = k;
            }
            buildUniqueName(column, n);
            accepted.insert(ColumnKey(column.name));
        }
    } catch (const std::bad_alloc&) {
        // The standard containers report lack of memory by throwing, while String8 returns an
        // error; here both end as -1.
        PIRL_JNI_DLOG(ANDROID_LOG_ERROR, "Failed: Empty memory");
        return -1;
    }
    const char* table = nullptr;
    switch (flag) {
    case FLAG_METADATA:
        table = "metadata";
        break;
    case FLAG_CHILDREN:
        table = "children";
        break;
    case FLAG_SEARCH:
        table = "search";
        break;
    default:
        PIRL_JNI_DLOG(ANDROID_LOG_WARN, "insert(): Invalid browse flag: %d", flag);
        return -1;
    }
    // A column the table cannot get is left out; the rest of the row is stored.
    for (auto it = row.begin(); it != row.end();) {
        // This runs after the numbering because the numbered names are the real columns. The first
        // _num_ is always in the known list, so a row from parseCdsObject keeps at least that
        // column.
        it = registerColumn(flag, table, it->name) == 0 ? std::next(it) : row.erase(it);
    }
    String8 sql;
    if (createInsertStatement(table, row, sql) != 0) {
        return -1;
    }
    return m_connection && m_connection->Insert(sql.string()) == 0 ? 0 : -1;
}

// Both loops walk the row in the same order, which keeps names and values matched, as in INSERT
// INTO children ( "_num_", "_atm_id" ) VALUES( '40', '64' ). The table name goes in unquoted and
// must be one of insert's fixed names. After the first failed append nothing more is added, and
// out is left untouched.
int dbAccess::createInsertStatement(const char* table, Row& row, String8& out)
{
    String8 sql("INSERT INTO ");
    bool ok = sql.append(table) == android::NO_ERROR && sql.append(" ( ") == android::NO_ERROR;
    bool first = true;
    for (const ContentValues& column : row) {
        ok = ok && (first || sql.append(", ") == android::NO_ERROR) && SqlIdent(sql, column.name.string());
        first = false;
    }
    ok = ok && sql.append(" ) VALUES( ") == android::NO_ERROR;
    first = true;
    for (const ContentValues& column : row) {
        ok = ok && (first || sql.append(", ") == android::NO_ERROR) && SqlLiteral(sql, column.value.string());
        first = false;
    }
    ok = ok && sql.append(" )") == android::NO_ERROR;
    if (!ok) {
        PIRL_JNI_DLOG(ANDROID_LOG_ERROR, "Failed: Empty memory");
        return -1;
    }
    out = sql;
    return 0;
}

void dbAccess::insertCdsResult(const char* id, int flag, int start, const UpnpCdsResult* result)
{
    if (result == nullptr) {
        PIRL_JNI_DLOG(ANDROID_LOG_WARN, "insertCdsResult: result is null");
        return;
    }
    int count = result->GetCount();
    for (int i = 0; i < count; ++i) {
        const UpnpCdsObject* object = result->GetObject(i);
        if (object == nullptr) {
            continue;
        }
        Row row;
        // The position is absolute in the container: with start 100 the fourth object gets 103.
        // Widening before the addition keeps a large start from overflowing int.
        if (parseCdsObject(row, static_cast<int64_t>(start) + i, object) != 0) {
            continue;
        }
        // insert corrects the parent id for children only, so a search row keeps its real parent
        // and records the searched container in this column.
        if (flag == FLAG_SEARCH && !Append(row, String8(SEARCH_CONTAINER_COLUMN), id)) {
            continue;
        }
        // The result is ignored on purpose of carrying on: a row that cannot be stored does not
        // stop the ones after it.
        insert(id, flag, row);
    }
}

void dbAccess::updateCacheInfo(const char* id, int flag, const char*, const char*, int start,
                               int numberReturned, int totalMatches, int)
{
    // The suffix keeps the three kinds of browse apart for one id: 64 for children, 64.metadata
    // and 64.search.
    String8 key(id);
    if (flag == FLAG_METADATA) {
        key.append(".metadata");
    } else if (flag == FLAG_SEARCH) {
        key.append(".search");
    }
    PplTime now = {0, 0};
    PplGetTimeOfDay(&now);
    String8 sql;
    bool ok = sql.appendFormat("UPDATE cachemgr SET CACHED_ITEMS=%lld, TOTAL_MATCHES=%d, DATE=%lld WHERE ID=",
                               static_cast<long long>(start) + numberReturned, totalMatches,
                               static_cast<long long>(now.sec)) == android::NO_ERROR &&
              SqlLiteral(sql, key.string());
    if (!ok) {
        PIRL_JNI_DLOG(ANDROID_LOG_ERROR, "Failed: Empty memory");
        return;
    }
    if (simple_exec(sql.string()) != 0) {
        PIRL_JNI_DLOG(ANDROID_LOG_ERROR, "updateCacheInfo: Error: %s", sql.string());
    }
}

// Clears first, since the defaults would otherwise be listed twice. The default columns are in the
// table definitions, so they are never probed.
void dbAccess::resetColumns()
{
    deleteColumns();
    for (android::List<String8>* columns : {&m_childrenColumns, &m_metadataColumns, &m_searchColumns}) {
        for (const char* name : DEFAULT_COLUMNS) {
            String8 column(name);
            nc(column);
            columns->push_back(column);
        }
    }
}

void dbAccess::deleteColumns()
{
    m_childrenColumns.clear();
    m_metadataColumns.clear();
    m_searchColumns.clear();
}

// A failed definition does not stop the later ones; the result is -1 if at least one failed.
int dbAccess::initTable()
{
    int result = 0;
    for (const char* definition : TABLE_DEFINITIONS) {
        String8 sql(definition);
        nc(sql);
        if (simple_exec(sql.string()) != 0) {
            result = -1;
        }
    }
    return result;
}

void dbAccess::nc(String8& name)
{
    replace(name, "@", "_atm_");
    replace(name, ":", "_col_");
}

// Undoes nc exactly only for names that held neither _atm_ nor _col_ to begin with: a_col_b passes
// nc unchanged but comes back from here as a:b.
void dbAccess::rnc(String8& name)
{
    replace(name, "_atm_", "@");
    replace(name, "_col_", ":");
}

int dbAccess::replace(String8& text, const char* from, const char* to)
{
    size_t fromLength = strlen(from);
    // An empty search string would match at the same place for ever, so it is turned away here.
    if (fromLength == 0 || text.find(from) < 0) {
        return 0;
    }
    String8 out;
    const char* p = text.string();
    // The search resumes after each match in the source text, so inserted text is never scanned
    // again. The result is assigned at the end, which leaves text unchanged on a failed append.
    for (const char* hit; (hit = strstr(p, from)) != nullptr; p = hit + fromLength) {
        if (out.append(p, static_cast<size_t>(hit - p)) != android::NO_ERROR ||
            out.append(to) != android::NO_ERROR) {
            return -1;
        }
    }
    if (out.append(p) != android::NO_ERROR) {
        return -1;
    }
    text = out;
    return 0;
}

// The number goes before the first _atm_, so it belongs to the element and not to the attribute:
// with n = 2, res_atm_size becomes res_min_2_atm_size and plain res becomes res_min_2. Below 1 the
// name is returned as it is.
String8 dbAccess::buildUniqueName(const String8& name, int n)
{
    if (n < 1) {
        return name;
    }
    char suffix[24];
    snprintf(suffix, sizeof(suffix), "_min_%d", n);
    ssize_t at = name.find("_atm_");
    if (at < 0) {
        String8 unique(name);
        unique.append(suffix);
        return unique;
    }
    String8 unique;
    unique.append(name.string(), static_cast<size_t>(at));
    unique.append(suffix);
    unique.append(name.string() + at);
    return unique;
}

void dbAccess::buildUniqueName(ContentValues& column, int n)
{
    if (n >= 1) {
        column.name = buildUniqueName(column.name, n);
    }
}

// Tries 0, 1, 2 and so on until the resulting name is not in the row, scanning the row each time.
// With res and res_min_1 present, res gets 2.
int dbAccess::allocateDuplicateNumber(const String8& name, const Row& accepted)
{
    for (int k = 0;; ++k) {
        String8 candidate = buildUniqueName(name, k);
        bool taken = false;
        for (const ContentValues& column : accepted) {
            if (SameColumn(column.name.string(), candidate.string())) {
                taken = true;
                break;
            }
        }
        if (!taken) {
            return k;
        }
    }
}

bool dbAccess::SqlLiteral(String8& out, const char* text)
{
    return AppendQuoted(out, text, '\'');
}

// Double quotes let a column name contain the dots and hyphens that isAcceptableName allows, which
// SQLite would not take in a bare name.
bool dbAccess::SqlIdent(String8& out, const char* name)
{
    return AppendQuoted(out, name, '"');
}
