// The cache database writer over a real SQLite: in-process through the connection interface
// for the statements and their effect, and once through the app's Java database object in a
// real VM. Results are real DIDL-Lite documents read by the AV layer's parser.
#include <sqlite3.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <limits.h>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PirlAndroidLogCapture.h"
#include "PirlJniLoad.h"
#include "PirlSqliteCacheDbConnection.h"
#include "PirlTestJvmLoaded.h"
#include "UpnpCdsResult.h"
#include "dbAccess.h"

namespace
{

// Feeds DIDL-Lite text through the AV layer's parser into the cache writer and checks which SQL it
// issues and what SQLite then holds. Item builds one object, and Document puts this head around
// the objects and parses them; insertCdsResult turns the result into rows. The fixture's tests
// read back through the connection they share with the writer, which also logs its calls and can
// be told to make chosen statements fail. The two Java tests run the same writer over the app's
// database object, and open the file with SQLite's C library only after the writer is gone.
const char* const DIDL_HEAD = "<DIDL-Lite xmlns=\"urn:schemas-upnp-org:metadata-1-0/DIDL-Lite/\" "
                              "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
                              "xmlns:upnp=\"urn:schemas-upnp-org:metadata-1-0/upnp/\">";

// Arguments are pasted in as XML, so a title must arrive already escaped, as in It&apos;s. The
// extra elements come after title and class, and since columns follow document order, the expected
// INSERT texts below depend on that.
std::string Item(const char* id, const char* parent, const char* title, const std::string& more)
{
    return std::string("<item id=\"") + id + "\" parentID=\"" + parent + "\" restricted=\"1\"><dc:title>" +
           title + "</dc:title><upnp:class>object.item.audioItem.musicTrack</upnp:class>" + more + "</item>";
}

// EXPECT is used because an ASSERT cannot leave a function that returns a value. A parse error is
// thus recorded as a failure and the document is still returned.
std::unique_ptr<UpnpCdsResult> Document(const std::string& objects)
{
    std::string text = std::string(DIDL_HEAD) + objects + "</DIDL-Lite>";
    std::unique_ptr<UpnpCdsResult> doc(new UpnpCdsResult(text.c_str()));
    EXPECT_EQ(doc->Status(), 0);
    return doc;
}

// GoogleTest builds a new fixture for each test, so the call log, the failing list and the
// writer's memory of columns never carry over. Log entries start with their kind, "exec: ",
// "insert: " or "columns: ", and the tests count them by that beginning.
class dbAccessTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        gLogEnabled = 1; // as an app with Log.DEBUG would load the library
        connection = new PirlSqliteCacheDbConnection;
        writer.reset(new dbAccess(connection));
        android::String8 name("cache.db");
        ASSERT_EQ(writer->open(name), 0);
        ASSERT_EQ(writer->initTable(), 0);
        // initTable leaves cachemgr without these three columns, which updateCacheInfo needs for
        // finding and filling a row. SQLite refuses to add a column that exists, so these lines
        // would fail if initTable began to create them.
        ASSERT_EQ(connection->Run("exec", "ALTER TABLE cachemgr ADD COLUMN ID TEXT"), 0);
        ASSERT_EQ(connection->Run("exec", "ALTER TABLE cachemgr ADD COLUMN CACHED_ITEMS INTEGER"), 0);
        ASSERT_EQ(connection->Run("exec", "ALTER TABLE cachemgr ADD COLUMN TOTAL_MATCHES INTEGER"), 0);
        // Forgets the statements of the setup, so that counts in a test start from zero.
        connection->calls.clear();
    }
    // Walks the log from its newest entry back and cuts off the 8 characters of "insert: ". The
    // result is the last INSERT, or an empty string when none was made.
    std::string InsertStatement() const
    {
        for (auto it = connection->calls.rbegin(); it != connection->calls.rend(); ++it) {
            if (it->compare(0, 8, "insert: ") == 0) {
                return it->substr(8);
            }
        }
        return "";
    }

    int Columns(const char* table)
    {
        return atoi(connection->Query(std::string("SELECT count(*) FROM pragma_table_info('") + table + "')")
                        .c_str());
    }

    PirlSqliteCacheDbConnection* connection = nullptr; // owned by writer
    std::unique_ptr<dbAccess> writer;
};

// These are static helpers working on strings alone, so the test needs neither the fixture nor a
// database.
TEST(dbAccessNamesTest, ColumnNamesAndNumbering)
{
    struct Case {
        const char* didl;
        const char* column;
    };
    // A colon becomes _col_ and an at sign _atm_, one character at a time: "a::b@@c" gives _col_
    // twice and _atm_ twice, with the underscores doubled where they meet.
    const Case names[] = {
        {"@id", "_atm_id"},
        {"dc:title", "dc_col_title"},
        {"res@protocolInfo", "res_atm_protocolInfo"},
        {"upnp:albumArtURI@dlna:profileID", "upnp_col_albumArtURI_atm_dlna_col_profileID"},
        {"a::b@@c", "a_col__col_b_atm__atm_c"},
    };
    for (const Case& c : names) {
        android::String8 name(c.didl);
        dbAccess::nc(name);
        EXPECT_STREQ(name.string(), c.column);
        // Both directions work in place, so the same string is turned into the column name and
        // back. The way back must give exactly the DIDL name it started from.
        dbAccess::rnc(name);
        EXPECT_STREQ(name.string(), c.didl);
    }
    // The first "aa" of "aaa" becomes "a", and the scan resumes at the third letter, leaving "aa".
    // Scanning the replaced text again would shrink it to "a".
    android::String8 text("aaa");
    EXPECT_EQ(dbAccess::replace(text, "aa", "a"), 0); // scans on after each replacement
    EXPECT_STREQ(text.string(), "aa");

    struct Unique {
        const char* name;
        int n;
        const char* unique;
    };
    // The number goes before the first _atm_, so an attribute carries the number of its element:
    // res_min_1 and res_min_1_atm_protocolInfo belong together. Zero and negative numbers leave
    // the name unchanged.
    const Unique uniques[] = {
        {"res", 0, "res"},
        {"res", -3, "res"},
        {"res", 1, "res_min_1"},
        {"res_atm_protocolInfo", 1, "res_min_1_atm_protocolInfo"},
        {"upnp_col_albumArtURI_atm_dlna_col_profileID", 12,
         "upnp_col_albumArtURI_min_12_atm_dlna_col_profileID"},
    };
    for (const Unique& u : uniques) {
        EXPECT_STREQ(dbAccess::buildUniqueName(android::String8(u.name), u.n).string(), u.unique);
    }
    dbAccess::Row accepted;
    // With res, res_min_1 and res_min_3 taken, the lowest free number is 2; counting the entries
    // would give 3, which is in use. A name not yet in the row gets 0 and so keeps its plain form.
    for (const char* name : {"res", "res_min_1", "res_min_3"}) {
        accepted.push_back({android::String8(name), android::String8("")});
    }
    EXPECT_EQ(dbAccess::allocateDuplicateNumber(android::String8("res"), accepted), 2);
    EXPECT_EQ(dbAccess::allocateDuplicateNumber(android::String8("dc_col_title"), accepted), 0);
}

TEST_F(dbAccessTest, ABrowsePageBecomesChildrenRows)
{
    PirlAndroidLogCapture log;
    // Three items for a browse of "7" starting at 20. The first has two res elements, the second
    // names another parent, and the last two share a genre column that the table does not have
    // yet.
    auto doc = Document(Item("10", "7", "It&apos;s a \xF0\x9F\x8E\xB5",
                             "<res protocolInfo=\"http-get:*:audio/mpeg:*\">http://h/a.mp3</res>"
                             "<res protocolInfo=\"http-get:*:audio/L16:*\">http://h/a.pcm</res>") +
                        Item("11", "8", "Second", "<upnp:genre>Jazz</upnp:genre>") +
                        Item("12", "7", "Third", "<upnp:genre>Rock</upnp:genre>"));
    writer->insertCdsResult("7", dbAccess::FLAG_CHILDREN, 20, doc.get());

    EXPECT_EQ(connection->Count("insert: "), 3);
    EXPECT_EQ(connection->Query("SELECT count(*) FROM children"), "3");
    EXPECT_EQ(connection->Query("SELECT dc_col_title FROM children WHERE _atm_id = '10'"),
              "It's a \xF0\x9F\x8E\xB5");
    // The row number is the start position plus the item's index in the document: 20 + 2 = 22 for
    // the third item.
    EXPECT_EQ(connection->Query("SELECT _num_ FROM children WHERE _atm_id = '12'"), "22");
    // The second res of an item goes to res_min_1, and its protocolInfo takes the same number, so
    // address and format of one resource can be matched by name.
    EXPECT_EQ(connection->Query("SELECT res_min_1_atm_protocolInfo FROM children WHERE _atm_id = '10'"),
              "http-get:*:audio/L16:*");
    EXPECT_EQ(connection->Query("SELECT res_min_1 FROM children WHERE _atm_id = '10'"), "http://h/a.pcm");
    // The peer's parentID of the second item is replaced by the browsed id.
    EXPECT_EQ(connection->Query("SELECT _atm_parentID FROM children WHERE _atm_id = '11'"), "7");
    EXPECT_TRUE(log.Contains("ParentID mismatch! 7 != 8, FIX IT!"));

    // The new column upnp_col_genre costs one question and one ALTER TABLE, not one per object.
    EXPECT_EQ(connection->Count("columns: children upnp_col_genre"), 1);
    EXPECT_EQ(connection->Count("exec: ALTER TABLE 'children' ADD COLUMN 'upnp_col_genre' TEXT"), 1);
    EXPECT_EQ(connection->Count("columns: children dc_col_title"), 0); // a default column
    // The last INSERT is that of item 12. The row number comes first, then the object's attributes
    // and elements in document order, and values are written as quoted text, numbers included.
    EXPECT_EQ(
        InsertStatement(),
        "INSERT INTO children ( \"_num_\", \"_atm_id\", \"_atm_parentID\", \"_atm_restricted\", "
        "\"dc_col_title\", \"upnp_col_class\", \"upnp_col_genre\" ) VALUES( '22', '12', '7', '1', 'Third', "
        "'object.item.audioItem.musicTrack', 'Rock' )");
}

TEST_F(dbAccessTest, TheFirstItemsColumnsFollowTheNumberingRule)
{
    auto doc =
        Document(Item("10", "7", "T", "<res protocolInfo=\"a\">u1</res><res protocolInfo=\"b\">u2</res>"));
    writer->insertCdsResult("7", dbAccess::FLAG_METADATA, 0, doc.get());
    // Only the part before VALUES is compared, as this test is about the names and their order. An
    // element's own column comes before those of its attributes, and the second res repeats the
    // pattern with _min_1.
    std::string sql = InsertStatement();
    EXPECT_EQ(sql.substr(0, sql.find(" VALUES")),
              "INSERT INTO metadata ( \"_num_\", \"_atm_id\", \"_atm_parentID\", \"_atm_restricted\", "
              "\"dc_col_title\", \"upnp_col_class\", \"res\", \"res_atm_protocolInfo\", \"res_min_1\", "
              "\"res_min_1_atm_protocolInfo\" )");
}

TEST_F(dbAccessTest, SearchRowsCarryTheContainerAndBadFlagsInsertNothing)
{
    auto doc = Document(Item("30", "4", "A", "") + Item("31", "5", "B", ""));
    // Search rows get an extra column with the id of the container searched. The parentID stays as
    // the server sent it, because a UPnP search also finds objects deeper down, whose parent is
    // not that container.
    writer->insertCdsResult("0", dbAccess::FLAG_SEARCH, 5, doc.get());
    EXPECT_EQ(connection->Query("SELECT __search_container_id__ FROM search WHERE _atm_id = '31'"), "0");
    // Numbering works as for children: 5 + 1 = 6 for the second item.
    EXPECT_EQ(connection->Query("SELECT _num_ FROM search WHERE _atm_id = '31'"), "6");
    EXPECT_EQ(connection->Query("SELECT _atm_parentID FROM search WHERE _atm_id = '31'"), "5"); // kept

    PirlAndroidLogCapture log;
    connection->calls.clear();
    // 5 is not a known flag. The refusal comes from insert(), which is called per object, so a
    // document of two items logs the message twice and no statement is sent.
    writer->insertCdsResult("0", 5, 0, doc.get());
    EXPECT_EQ(connection->Count("insert: "), 0);
    EXPECT_EQ(log.Count("insert(): Invalid browse flag: 5"), 2);
    writer->insertCdsResult("0", dbAccess::FLAG_CHILDREN, 0, nullptr);
    EXPECT_TRUE(log.Contains("insertCdsResult: result is null"));
    // A row without columns would give an INSERT with empty lists, which is not valid SQL; it is
    // refused with -1.
    dbAccess::Row empty;
    EXPECT_EQ(writer->insert("0", dbAccess::FLAG_CHILDREN, empty), -1);
}

TEST_F(dbAccessTest, NamesAndValuesCannotChangeAStatement)
{
    // Names cannot hold quotes in XML, but the writer must not depend on that.
    const char* hostile[] = {"x\" TEXT ); DROP TABLE metadata; --", "y' TEXT; DROP TABLE metadata; --"};
    for (const char* name : hostile) {
        dbAccess::Row row;
        row.push_back({android::String8("_atm_id"), android::String8("1'); DROP TABLE metadata; --")});
        row.push_back({android::String8(name), android::String8("v\"'")});
        // The comparison adds 1 for the first name and 0 for the second, so the expected results
        // are 0 and -1: the first row is stored and the second is refused. The queries without
        // WHERE further down rely on this and read the first row.
        EXPECT_EQ(writer->insert("0", dbAccess::FLAG_CHILDREN, row), -1 + (name == hostile[0]));
    }
    // A name holding both quotes: one column, and a statement of the usual shape.
    dbAccess::Row row;
    row.push_back({android::String8("_atm_id"), android::String8("2")});
    // The two statements quote the name differently. ALTER TABLE puts it in single quotes and
    // doubles the single quote inside, while INSERT uses double quotes and doubles the double
    // quote. Both must lead to the same column.
    row.push_back({android::String8("q'\"q"), android::String8("both")});
    EXPECT_EQ(writer->insert("0", dbAccess::FLAG_CHILDREN, row), 0);
    EXPECT_EQ(connection->Count("exec: ALTER TABLE 'children' ADD COLUMN 'q''\"q' TEXT"), 1);
    EXPECT_EQ(InsertStatement(), "INSERT INTO children ( \"_atm_id\", \"q'\"\"q\" ) VALUES( '2', 'both' )");
    EXPECT_EQ(connection->Query("SELECT \"q'\"\"q\" FROM children WHERE _atm_id = '2'"), "both");
    // Counting a dropped table would be an error, so the answer "0" shows that metadata still
    // exists.
    EXPECT_EQ(connection->Query("SELECT count(*) FROM metadata"), "0"); // the table is still there
    // The whole text became the name of one column, which is why it can be selected as a quoted
    // identifier. The value with both kinds of quote comes back unchanged, as does the id below.
    EXPECT_EQ(connection->Query("SELECT \"x\"\" TEXT ); DROP TABLE metadata; --\" FROM children"), "v\"'");
    EXPECT_EQ(connection->Query("SELECT _atm_id FROM children"), "1'); DROP TABLE metadata; --");
}

TEST_F(dbAccessTest, CacheInfoUpdatesTheRowOfTheKey)
{
    // These are SQL literals, so the quote in it's is doubled here although the stored key has
    // one. The rows must exist first, since updateCacheInfo changes rows and adds none.
    for (const char* literal : {"'7.metadata'", "'7.search'", "'7'", "'it''s.metadata'"}) {
        ASSERT_EQ(
            connection->Run("exec",
                            (std::string("INSERT INTO cachemgr ( ID ) VALUES ( ") + literal + " )").c_str()),
            0);
    }
    time_t before = time(nullptr);
    // The flag selects the key: metadata and search add a suffix to the id, and children uses the
    // bare id. The four calls therefore touch four different rows, three of them for the same
    // object "7".
    writer->updateCacheInfo("7", dbAccess::FLAG_METADATA, "*", "", 0, 1, 1, 9);
    writer->updateCacheInfo("7", dbAccess::FLAG_SEARCH, "*", "", 10, 5, 40, 9);
    writer->updateCacheInfo("7", dbAccess::FLAG_CHILDREN, "*", "", 3, 2, 8, 9);
    writer->updateCacheInfo("it's", dbAccess::FLAG_METADATA, "*", "", 0, 4, 4, 9);
    time_t after = time(nullptr);
    EXPECT_EQ(connection->Query(
                  "SELECT CACHED_ITEMS || ',' || TOTAL_MATCHES FROM cachemgr WHERE ID = '7.metadata'"),
              "1,1");
    // The cached count is the start position plus the number returned, 10 + 5 = 15, so it tells
    // how far the list has been fetched. The total, 40, is stored as given. The children row works
    // the same way: 3 + 2 = 5.
    EXPECT_EQ(
        connection->Query("SELECT CACHED_ITEMS || ',' || TOTAL_MATCHES FROM cachemgr WHERE ID = '7.search'"),
        "15,40");
    EXPECT_EQ(connection->Query("SELECT CACHED_ITEMS || ',' || TOTAL_MATCHES FROM cachemgr WHERE ID = '7'"),
              "5,8");
    EXPECT_EQ(connection->Query("SELECT CACHED_ITEMS FROM cachemgr WHERE ID = 'it''s.metadata'"), "4");
    // DATE holds seconds since 1970. The clock is read before and after the updates, so the stored
    // value has to lie between the two, however slow the run is.
    long long date = atoll(connection->Query("SELECT DATE FROM cachemgr WHERE ID = '7'").c_str());
    EXPECT_GE(date, before);
    EXPECT_LE(date, after);
    // No row is made for a key without one.
    writer->updateCacheInfo("unknown", dbAccess::FLAG_METADATA, "*", "", 0, 1, 1, 9);
    EXPECT_EQ(connection->Query("SELECT count(*) FROM cachemgr"), "4");
}

TEST_F(dbAccessTest, AFailedCommitIsRolledBackOnce)
{
    PirlAndroidLogCapture log;
    // A commit that succeeds must not be followed by a ROLLBACK, which would have no transaction
    // left to end.
    EXPECT_EQ(writer->beginTransaction(), 0);
    EXPECT_EQ(writer->endTransaction(), 0);
    EXPECT_EQ(connection->Count("exec: ROLLBACK"), 0);

    EXPECT_EQ(writer->beginTransaction(), 0);
    // Only COMMIT fails here, so the ROLLBACK after it really runs and closes the transaction. The
    // caller still gets -1, because its changes are gone.
    connection->failing = {"COMMIT"};
    EXPECT_EQ(writer->endTransaction(), -1);
    EXPECT_EQ(connection->Count("exec: ROLLBACK"), 1);
    EXPECT_TRUE(log.Contains("endTransaction(): COMMIT failed(-1), try ROLLBACK"));

    // Now the ROLLBACK fails as well. It is tried once and not repeated, which brings the count
    // from 1 to 2, and the failure is logged, since SQLite may have ended the transaction by
    // itself.
    connection->failing = {"COMMIT", "ROLLBACK", "BEGIN"};
    EXPECT_EQ(writer->endTransaction(), -1);
    EXPECT_EQ(connection->Count("exec: ROLLBACK"), 2);
    EXPECT_TRUE(log.Contains("maybe the DB previously performed an auto-rollback"));
    EXPECT_EQ(writer->beginTransaction(), -1);
    EXPECT_TRUE(log.Contains("beginTransaction(): failed"));
}

TEST_F(dbAccessTest, ColumnsAreAskedOncePerTableUntilReset)
{
    android::String8 genre("upnp_col_genre");
    // The first call asks the table and adds the column, and the second is answered from memory.
    // The search table has a list of its own, so the same name costs a second question there.
    EXPECT_EQ(writer->registerColumn(dbAccess::FLAG_CHILDREN, "children", genre), 0);
    EXPECT_EQ(writer->registerColumn(dbAccess::FLAG_CHILDREN, "children", genre), 0);
    EXPECT_EQ(writer->registerColumn(dbAccess::FLAG_SEARCH, "search", genre), 0);
    EXPECT_EQ(connection->Count("columns: "), 2);
    // An unknown flag is refused before the table is asked; the later total of 3 questions leaves
    // no room for one from this call.
    EXPECT_EQ(writer->registerColumn(7, "children", genre), -1);
    // Resetting clears the writer's memory and not the table. The next call asks again, finds the
    // column in place and sends no third ALTER TABLE.
    writer->resetColumns();
    EXPECT_EQ(writer->registerColumn(dbAccess::FLAG_CHILDREN, "children", genre), 0);
    EXPECT_EQ(connection->Count("columns: "), 3);
    EXPECT_EQ(connection->Count("exec: ALTER"), 2); // children and search, once each
}

// What a hostile server can do to the app's schema is bounded: names too long or of odd
// characters, and new columns beyond 64 per table, are left out, and the rest is stored.
TEST_F(dbAccessTest, APeersNamesCannotGrowTheSchemaWithoutBound)
{
    PirlAndroidLogCapture log;
    std::string many;
    // Names x0 to x4999, each used once. As the first item of the document, this one uses up the
    // table's 64 new columns with x0 to x63.
    for (int i = 0; i < 5000; ++i) {
        many += "<x" + std::to_string(i) + ">v</x" + std::to_string(i) + ">";
    }
    std::string longName(10000, 'n');
    std::string repeated;
    // Repeats of one element need a column each as well, res, res_min_1 and so on, so they come
    // under the same bound as different names do.
    for (int i = 0; i < 3000; ++i) {
        repeated += "<res>r" + std::to_string(i) + "</res>";
    }
    auto doc = Document(Item("1", "0", "many", many) +
                        Item("2", "0", "long", "<" + longName + ">v</" + longName + ">") +
                        Item("3", "0", "repeated", repeated) +
                        Item("4", "0", "odd", "<upnp:g\xC3\xA9nre>x</upnp:g\xC3\xA9nre>"));
    // Measured before the insert because the bound applies to added columns only; the table's
    // default columns do not count towards it.
    int before = Columns("children");
    writer->insertCdsResult("0", dbAccess::FLAG_CHILDREN, 0, doc.get());
    EXPECT_EQ(Columns("children"), before + dbAccess::MAX_ADDED_COLUMNS);
    EXPECT_EQ(connection->Query("SELECT count(*) FROM children"), "4"); // every row, less what is left out
    // x0 and x63 are the first and last columns that fit. In SQL, joining with a NULL gives NULL,
    // so "vv" proves that both values were stored.
    EXPECT_EQ(connection->Query("SELECT x0 || x63 FROM children WHERE _atm_id = '1'"), "vv");
    EXPECT_EQ(connection->Query("SELECT dc_col_title FROM children WHERE _atm_id = '3'"), "repeated");
    EXPECT_TRUE(log.Contains("name of 10000 bytes left out"));
    EXPECT_TRUE(log.Contains("left out: upnp:g\xC3\xA9nre"));

    // The bound is per table; the handle goes on working with the columns it has.
    auto next = Document(Item("5", "0", "after", "<x1>w</x1><res>r</res>"));
    // x1 is already a column of children, so it is still filled after the bound has been reached.
    // Only new names are left out.
    writer->insertCdsResult("0", dbAccess::FLAG_CHILDREN, 4, next.get());
    EXPECT_EQ(connection->Query("SELECT x1 FROM children WHERE _atm_id = '5'"), "w");
    // The same document fills the search table up to a limit of its own; what children used is not
    // counted here.
    writer->insertCdsResult("0", dbAccess::FLAG_SEARCH, 0, doc.get());
    EXPECT_EQ(connection->Query("SELECT count(*) FROM search WHERE __search_container_id__ = '0'"), "4");
    EXPECT_EQ(Columns("search"), Columns("children") + 1); // its own 64, and the container id beyond them
}

TEST_F(dbAccessTest, RolledBackColumnsAreAddedAgain)
{
    auto doc = Document(Item("1", "0", "a", "<upnp:genre>Jazz</upnp:genre>"));
    // In SQLite, ALTER TABLE is part of the transaction, so a ROLLBACK takes the new column away
    // again. The writer must then forget it too, or the next INSERT would name a column that the
    // table does not have.
    ASSERT_EQ(writer->beginTransaction(), 0);
    writer->insertCdsResult("0", dbAccess::FLAG_CHILDREN, 0, doc.get());
    connection->failing = {"COMMIT"};
    EXPECT_EQ(writer->endTransaction(), -1);
    EXPECT_EQ(connection->Count("exec: ROLLBACK"), 1);
    // With COMMIT working again, the same document is written a second time. The genre column has
    // to be added anew, which makes two ALTER TABLE statements in total.
    connection->failing.clear();
    EXPECT_EQ(
        connection->Query("SELECT count(*) FROM pragma_table_info('children') WHERE name = 'upnp_col_genre'"),
        "0");
    ASSERT_EQ(writer->beginTransaction(), 0);
    writer->insertCdsResult("0", dbAccess::FLAG_CHILDREN, 0, doc.get());
    EXPECT_EQ(writer->endTransaction(), 0);
    EXPECT_EQ(connection->Count("exec: ALTER TABLE 'children' ADD COLUMN 'upnp_col_genre' TEXT"), 2);
    EXPECT_EQ(connection->Query("SELECT upnp_col_genre FROM children"), "Jazz");

    // A failed BEGIN forgets the columns too; they are asked for again.
    connection->failing = {"BEGIN"};
    EXPECT_EQ(writer->beginTransaction(), -1);
    connection->failing.clear();
    connection->calls.clear();
    // The column survived this time, so it is asked for again but not added. The temporary
    // document lives until the end of the full statement, which keeps the pointer from get() valid
    // during the call.
    writer->insertCdsResult("0", dbAccess::FLAG_CHILDREN, 1,
                            Document(Item("2", "0", "b", "<upnp:genre>Pop</upnp:genre>")).get());
    EXPECT_EQ(connection->Count("columns: children upnp_col_genre"), 1);
    EXPECT_EQ(connection->Count("exec: ALTER"), 0);
}

TEST_F(dbAccessTest, AColumnThatCannotBeAddedIsLeftOutOfTheRow)
{
    PirlAndroidLogCapture log;
    // Only the statement for the genre column fails; the artist column of the same item can still
    // be added. One refused column must not cost the row or its other values.
    connection->failing = {"ALTER TABLE 'children' ADD COLUMN 'upnp_col_genre'"};
    auto doc = Document(Item("1", "0", "kept", "<upnp:genre>Jazz</upnp:genre><upnp:artist>A</upnp:artist>"));
    writer->insertCdsResult("0", dbAccess::FLAG_CHILDREN, 0, doc.get());
    // A NULL on either side would make the joined value NULL, so "keptA" shows that title and
    // artist were both stored.
    EXPECT_EQ(connection->Query("SELECT dc_col_title || upnp_col_artist FROM children"), "keptA");
    EXPECT_EQ(connection->Count("columns: children upnp_col_genre"), 2); // asked again after the ALTER
    EXPECT_TRUE(log.Contains("cannot add upnp_col_genre to children, left out"));
    // Not remembered: once the table can take it, the column comes.
    connection->failing.clear();
    writer->insertCdsResult("0", dbAccess::FLAG_CHILDREN, 1,
                            Document(Item("2", "0", "b", "<upnp:genre>Pop</upnp:genre>")).get());
    EXPECT_EQ(connection->Query("SELECT upnp_col_genre FROM children WHERE _atm_id = '2'"), "Pop");
}

// SQLite's column names ignore ASCII case; so does the numbering of a row and the column lists.
TEST_F(dbAccessTest, NamesDifferingInCaseAreTwoColumnsOfOneRow)
{
    // Within the first item, genre and Genre would be the same column to SQLite, and an INSERT
    // must not name it twice. The second is therefore numbered 1, as a repeated element would be.
    auto doc = Document(Item("1", "0", "a", "<upnp:genre>lower</upnp:genre><upnp:Genre>upper</upnp:Genre>") +
                        Item("2", "0", "b", "<upnp:GENRE>only</upnp:GENRE>"));
    writer->insertCdsResult("0", dbAccess::FLAG_CHILDREN, 0, doc.get());
    EXPECT_EQ(connection->Query(
                  "SELECT upnp_col_genre || ',' || upnp_col_Genre_min_1 FROM children WHERE _atm_id = '1'"),
              "lower,upper");
    // The second item has just one such element, so it needs no number, and GENRE lands in the
    // existing column upnp_col_genre.
    EXPECT_EQ(connection->Query("SELECT upnp_col_genre FROM children WHERE _atm_id = '2'"), "only");
    // One for upnp_col_genre and one for upnp_col_Genre_min_1; the spelling in capitals adds
    // nothing.
    EXPECT_EQ(connection->Count("exec: ALTER"), 2);
    EXPECT_EQ(connection->Count("columns: children upnp_col_GENRE"), 0); // known, whatever the case
}

TEST_F(dbAccessTest, PositionsNearTheIntLimitDoNotOverflow)
{
    ASSERT_EQ(connection->Run("exec", "INSERT INTO cachemgr ( ID ) VALUES ( '9' )"), 0);
    auto doc = Document(Item("1", "0", "a", "") + Item("2", "0", "b", ""));
    // The second item's number is 2147483647 + 1 = 2147483648, which does not fit a 32-bit int.
    // The sum has to be made in a wider type, since signed overflow is undefined in C++.
    writer->insertCdsResult("0", dbAccess::FLAG_CHILDREN, INT_MAX, doc.get());
    EXPECT_EQ(connection->Query("SELECT _num_ FROM children WHERE _atm_id = '2'"), "2147483648");
    // The largest sum of two ints: 2147483647 + 2147483647 = 4294967294.
    writer->updateCacheInfo("9", dbAccess::FLAG_CHILDREN, "*", "", INT_MAX, INT_MAX, INT_MAX, 0);
    EXPECT_EQ(connection->Query("SELECT CACHED_ITEMS FROM cachemgr WHERE ID = '9'"), "4294967294");
}

// The whole chain: the writer through the Java SQLite bridge into the app's database object.
TEST(dbAccessJavaTest, WritesThroughTheAppsDatabaseObject)
{
    // A fatal failure inside a helper ends only the helper. The wrapper ends the test as well, so
    // nothing below runs without a loaded library.
    ASSERT_NO_FATAL_FAILURE(PirlLoadOnTestJvm());
    JNIEnv* env = PirlTestJvm::Env(PIRL_TEST_JAVA_CLASSPATH);
    // mkdtemp writes the real name over the X characters, so this must be an array and not a
    // pointer to a literal. From then on dir holds the actual path.
    char dir[] = "/tmp/pirl-dbaccess-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    jclass cls = env->FindClass("com/tavo/pirl/dlna/CacheDatabase");
    jobject local = env->NewObject(cls, env->GetMethodID(cls, "<init>", "()V"));
    // A global reference stays valid until it is deleted and can be used from any thread, so it
    // may outlive the local one. It is deleted only after the block, when the writer that uses it
    // is gone.
    jobject db = env->NewGlobalRef(local);
    env->DeleteLocalRef(local);
    {
        // The directory must be set before open, which is given just the file name. The block ends
        // the writer's life before the file is opened again below.
        dbAccess::setDbDir(dir);
        dbAccess writer;
        writer.setJDbAccessCallback(db);
        EXPECT_EQ(writer.getJDbAccessCallback(), db);
        android::String8 name("server.db");
        ASSERT_EQ(writer.open(name), 0);
        // updateCacheInfo does not create rows, so the entry for "64.metadata", the id with the
        // suffix of the metadata flag, has to be there before the writer fills it in.
        jstring key = env->NewStringUTF("64.metadata");
        env->CallIntMethod(db, env->GetMethodID(cls, "addCacheEntry", "(Ljava/lang/String;)I"), key);
        // With a Java exception pending, most JNI calls are not allowed, so the test stops here
        // instead of going on to the writer.
        ASSERT_FALSE(env->ExceptionCheck());
        env->DeleteLocalRef(key);
        auto doc =
            Document(Item("65", "64", "O&apos;Brien \xF0\x9F\x8E\xB5", "<upnp:artist>A</upnp:artist>"));
        EXPECT_EQ(writer.beginTransaction(), 0);
        writer.insertCdsResult("64", dbAccess::FLAG_METADATA, 0, doc.get());
        writer.updateCacheInfo("64", dbAccess::FLAG_METADATA, "*", "", 0, 1, 1, 3);
        EXPECT_EQ(writer.endTransaction(), 0);
    }
    env->DeleteGlobalRef(db);
    // The directory is static and outlives this writer. Clearing it keeps later tests from opening
    // files in a directory that is about to be removed.
    dbAccess::setDbDir("");

    std::string path = std::string(dir) + "/server.db";
    sqlite3* handle = nullptr;
    // A read-only open does not create a file, so success already shows that the Java side put the
    // database at the directory and name given.
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(handle,
                                 "SELECT dc_col_title, upnp_col_artist, (SELECT CACHED_ITEMS FROM cachemgr "
                                 "WHERE ID = '64.metadata') FROM metadata",
                                 -1, &statement, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)),
                 "O'Brien \xF0\x9F\x8E\xB5");
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(statement, 1)), "A");
    // The count in the cache entry is the start 0 plus the 1 item returned. It is read in the same
    // statement as the title, so row and entry were both committed.
    EXPECT_EQ(sqlite3_column_int(statement, 2), 1);
    // The statement has to go first: sqlite3_close refuses to close a handle with unfinished
    // statements. The file is then removed before rmdir, which takes only empty directories.
    sqlite3_finalize(statement);
    sqlite3_close(handle);
    unlink(path.c_str());
    rmdir(dir);
}

// Titles of every kind through the Java side into the file, read back with SQLite's C library:
// quotes and markup, Latin, CJK and emoji text unchanged, an invalid byte as U+FFFD.
TEST(dbAccessJavaTest, TitlesReachTheAppsDatabaseIntact)
{
    ASSERT_NO_FATAL_FAILURE(PirlLoadOnTestJvm());
    JNIEnv* env = PirlTestJvm::Env(PIRL_TEST_JAVA_CLASSPATH);
    char dir[] = "/tmp/pirl-dbaccess-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    jclass cls = env->FindClass("com/tavo/pirl/dlna/CacheDatabase");
    jobject local = env->NewObject(cls, env->GetMethodID(cls, "<init>", "()V"));
    jobject db = env->NewGlobalRef(local);
    env->DeleteLocalRef(local);
    env->DeleteLocalRef(cls);

    struct Case {
        const char* didl;   // as the server writes it
        const char* stored; // as the app reads it
    };
    // The first title is written with XML entities, which the parser resolves before the text is
    // stored; the others are the same on both sides. One literal is split before a "d" because a
    // hex escape would otherwise take that letter as another digit.
    const Case cases[] = {
        {"it&apos;s &quot;quoted&quot; &lt;b&gt;bold&lt;/b&gt; &amp; more",
         "it's \"quoted\" <b>bold</b> & more"},
        {"'); DROP TABLE children; --", "'); DROP TABLE children; --"},
        {"Caf\xC3\xA9 \xC3\x86sir \xC5\x81\xC3\xB3"
         "d\xC5\xBA",
         "Caf\xC3\xA9 \xC3\x86sir \xC5\x81\xC3\xB3"
         "d\xC5\xBA"},
        {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E \xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4",
         "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E \xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4"},
        {"\xF0\x9F\x8E\xB5\xF0\x9F\x98\x80", "\xF0\x9F\x8E\xB5\xF0\x9F\x98\x80"},
    };
    {
        dbAccess::setDbDir(dir);
        dbAccess writer;
        writer.setJDbAccessCallback(db);
        android::String8 name("titles.db");
        ASSERT_EQ(writer.open(name), 0);
        std::string items;
        int id = 0;
        for (const Case& c : cases) {
            // The id is the case's index, counted from 0. The reading loop below counts the same
            // way, which is how a stored title finds its case.
            items += Item(std::to_string(id++).c_str(), "0", c.didl, "");
        }
        auto doc = Document(items);
        writer.insertCdsResult("0", dbAccess::FLAG_CHILDREN, 0, doc.get());
        // Expat refuses malformed UTF-8 in a document; a value can still hold it.
        dbAccess::Row row;
        row.push_back({android::String8("_atm_id"), android::String8("bad")});
        // The byte FF cannot occur in valid UTF-8. Going through insert() directly skips the
        // parser, so the invalid text meets the conversion to a Java string.
        row.push_back({android::String8("dc_col_title"), android::String8("a\xFFz")});
        EXPECT_EQ(writer.insert("0", dbAccess::FLAG_CHILDREN, row), 0);
    }
    env->DeleteGlobalRef(db);
    dbAccess::setDbDir("");
    // An exception left behind by a Java call would still be pending here.
    EXPECT_FALSE(env->ExceptionCheck());

    std::string path = std::string(dir) + "/titles.db";
    sqlite3* handle = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    auto title = [handle](const std::string& id) {
        sqlite3_stmt* statement = nullptr;
        std::string value = "<none>";
        if (sqlite3_prepare_v2(handle, "SELECT dc_col_title FROM children WHERE _atm_id = ?", -1, &statement,
                               nullptr) == SQLITE_OK &&
            sqlite3_bind_text(statement, 1, id.c_str(), -1, SQLITE_TRANSIENT) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW) {
            value = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        }
        sqlite3_finalize(statement);
        return value;
    };
    int id = 0;
    for (const Case& c : cases) {
        EXPECT_EQ(title(std::to_string(id++)), c.stored);
    }
    // EF BF BD is U+FFFD in UTF-8: the one bad byte became one replacement character, and the
    // letters around it were kept.
    EXPECT_EQ(title("bad"), "a\xEF\xBF\xBDz");
    sqlite3_close(handle);
    unlink(path.c_str());
    rmdir(dir);
}

} // namespace
