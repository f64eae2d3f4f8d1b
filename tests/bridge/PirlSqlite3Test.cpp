// The Java SQLite bridge against the app's real database object (SQLite through JDBC) in a
// real VM, with the recording subclass choosing results or throwing; what Java stored is
// read back with SQLite's C library.
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "PirlAndroidLogCapture.h"
#include "PirlJniLoad.h"
#include "PirlSqlite3.h"
#include "PirlTestJvmLoaded.h"

namespace
{

// Sends SQL through the C functions to a Java database object and checks three things: the status
// returned, the calls Java recorded, and the rows in the database on disk. Open fills vm and open,
// every later call needs both, and close clears them. Answer and ThrowOn script the Java side
// beforehand, while Read looks at the disk through the C library. The object is held by a global
// reference so that other threads can use it too.
class PirlSqlite3Test : public PirlJvmTest
{
  protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(PirlJvmTest::SetUp());
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not
        // a pointer to a literal.
        char dir[] = "/tmp/pirl-sqlite3-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        directory = dir;
        path = directory + "/cache.db";
        cls = static_cast<jclass>(
            env->NewGlobalRef(env->FindClass("com/tavo/pirl/dlna/RecordingCacheDatabase")));
        ASSERT_NE(cls, nullptr);
        jobject local = env->NewObject(cls, env->GetMethodID(cls, "<init>", "()V"));
        // A local reference would be valid only on this thread, and one test passes db to others.
        db = env->NewGlobalRef(local);
        env->DeleteLocalRef(local);
    }
    void TearDown() override
    {
        // Comes first, while db still exists and before the database is unlinked. For tests that
        // closed already, it is a repeat that does nothing.
        pirl_sqlite3_close(&vm, &open, db);
        EXPECT_FALSE(env->ExceptionCheck());
        env->DeleteGlobalRef(db);
        env->DeleteGlobalRef(cls);
        unlink(path.c_str());
        // rmdir removes only an empty directory, so the database has to go first.
        rmdir(directory.c_str());
    }

    // Fixes what the named Java method returns from now on. The scripted answer replaces the real
    // work: "INSERT x" is not valid SQL, yet it succeeds when the answer is 0.
    void Answer(const char* method, int result)
    {
        jstring name = env->NewStringUTF(method);
        env->CallVoidMethod(db, env->GetMethodID(cls, "answer", "(Ljava/lang/String;I)V"), name, result);
        ASSERT_FALSE(env->ExceptionCheck());
        env->DeleteLocalRef(name);
    }
    // Makes the next count calls of the named method throw; later calls run normally again.
    void ThrowOn(const char* method, int count)
    {
        jstring name = env->NewStringUTF(method);
        env->CallVoidMethod(db, env->GetMethodID(cls, "throwOn", "(Ljava/lang/String;I)V"), name, count);
        ASSERT_FALSE(env->ExceptionCheck());
        env->DeleteLocalRef(name);
    }
    std::vector<std::string> Calls()
    {
        jobjectArray array = static_cast<jobjectArray>(
            env->CallObjectMethod(db, env->GetMethodID(cls, "callList", "()[Ljava/lang/String;")));
        EXPECT_FALSE(env->ExceptionCheck());
        std::vector<std::string> calls = PirlTestJvm::Strings(env, array);
        env->DeleteLocalRef(array);
        return calls;
    }
    int Open() { return pirl_sqlite3_open(&vm, &open, db, path.c_str()); }
    // One text column of the first row the query gives, read with SQLite's C library.
    std::string Read(const char* query)
    {
        sqlite3* handle = nullptr;
        std::string value = "<none>";
        if (sqlite3_open_v2(path.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* statement = nullptr;
            if (sqlite3_prepare_v2(handle, query, -1, &statement, nullptr) == SQLITE_OK &&
                sqlite3_step(statement) == SQLITE_ROW) {
                const unsigned char* text = sqlite3_column_text(statement, 0);
                // Copied at once, because the text belongs to the statement and is gone after
                // finalize.
                value = text != nullptr ? reinterpret_cast<const char*>(text) : "<null>";
            }
            sqlite3_finalize(statement);
        }
        // A handle may exist even when opening failed, so it is closed on every path; null is
        // accepted. The statement has to be finalized before this, or the close would be refused.
        sqlite3_close(handle);
        return value;
    }

    jclass cls = nullptr;
    jobject db = nullptr;
    std::string directory;
    std::string path;
    JavaVM* vm = nullptr;
    int open = 0;
};

TEST_F(PirlSqlite3Test, StatementsReachSQLiteIntact)
{
    ASSERT_EQ(Open(), 0);
    EXPECT_EQ(vm, gVM);
    EXPECT_EQ(open, 1);

    EXPECT_GT(pirl_sqlite3_column_count(vm, open, db, "children", "_atm_id"), 0);
    // Column names match regardless of case, as in SQLite itself.
    EXPECT_GT(pirl_sqlite3_column_count(vm, open, db, "children", "DC_COL_TITLE"), 0);
    // Zero means that the query ran and the column is absent, whereas -1 is kept for failure. The
    // caller can therefore add the column on 0, as the next statement does.
    EXPECT_EQ(pirl_sqlite3_column_count(vm, open, db, "children", "upnp_col_genre"), 0);
    EXPECT_EQ(
        pirl_sqlite3_simple_exec(vm, open, db, "ALTER TABLE 'children' ADD COLUMN 'upnp_col_genre' TEXT"), 0);
    // Seen at once after ALTER TABLE, so the answer is not a remembered one.
    EXPECT_GT(pirl_sqlite3_column_count(vm, open, db, "children", "upnp_col_genre"), 0);

    EXPECT_EQ(pirl_sqlite3_simple_exec(vm, open, db, "BEGIN"), 0);
    // The doubled quote is SQL's escape and is stored as one. The four-byte character must survive
    // the passage through a Java string unchanged.
    EXPECT_EQ(pirl_sqlite3_insert(vm, open, db,
                                  "INSERT INTO children ( \"_atm_id\", \"dc_col_title\" ) VALUES( '1', "
                                  "'It''s \xF0\x9F\x8E\xB5 caf\xC3\xA9' )"),
              0);
    EXPECT_EQ(pirl_sqlite3_simple_exec(vm, open, db, "COMMIT"), 0);
    // A statement SQLite refuses, and a second row with the same unique id.
    EXPECT_EQ(pirl_sqlite3_simple_exec(vm, open, db, "NOT SQL"), -1);
    EXPECT_EQ(pirl_sqlite3_insert(vm, open, db, "INSERT INTO children ( \"_atm_id\" ) VALUES( '1' )"), -1);
    EXPECT_EQ(pirl_sqlite3_close(&vm, &open, db), 0);
    EXPECT_EQ(open, 0);

    EXPECT_EQ(Read("SELECT dc_col_title FROM children WHERE _atm_id = '1'"),
              "It's \xF0\x9F\x8E\xB5 caf\xC3\xA9");
    // A single row shows that the refused duplicate left nothing behind.
    EXPECT_EQ(Read("SELECT count(*) FROM children"), "1");
}

TEST_F(PirlSqlite3Test, JavaResultsBecomeZeroOrMinusOne)
{
    PirlAndroidLogCapture log;
    // Any nonzero answer counts as a failed open, which returns -1 and logs a warning.
    Answer("openDatabase", 1);
    EXPECT_EQ(Open(), -1);
    EXPECT_TRUE(log.Contains("W/Pirl: Failed:  Cannot CallIntMethod"));
    Answer("openDatabase", 0);
    ASSERT_EQ(Open(), 0);

    struct Case {
        const char* method;
        int answer;
        int expected;
    };
    const Case cases[] = {
        {"simpleExec", 5, -1}, // busy: the caller rolls back
        {"simpleExec", 0, 0},
        {"insert", 19, -1},
        {"insert", 0, 0},
    };
    for (const Case& c : cases) {
        Answer(c.method, c.answer);
        int result = std::string(c.method) == "insert" ? pirl_sqlite3_insert(vm, open, db, "INSERT x")
                                                       : pirl_sqlite3_simple_exec(vm, open, db, "COMMIT");
        EXPECT_EQ(result, c.expected) << c.method << " answering " << c.answer;
    }
    Answer("columnCount", 7);
    EXPECT_EQ(pirl_sqlite3_column_count(vm, open, db, "search", "res"), 7); // Java's int unchanged
    std::vector<std::string> calls = Calls();
    // The probe fetches at most one row, and the column name travels beside the SQL as a separate
    // argument.
    EXPECT_EQ(calls.back(), "columnCount: SELECT * FROM search LIMIT 1 | res");

    // Java's failure to close is ignored: the call reports 0 and the handle is cleared regardless.
    Answer("close", -1);
    EXPECT_EQ(pirl_sqlite3_close(&vm, &open, db), 0);
    EXPECT_EQ(open, 0);
    EXPECT_EQ(vm, nullptr);
}

TEST_F(PirlSqlite3Test, ThrowingMethodsFailWithoutPendingException)
{
    ASSERT_EQ(Open(), 0);
    // One throw each, armed after Open so that opening is unaffected.
    ThrowOn("simpleExec", 1);
    ThrowOn("insert", 1);
    ThrowOn("columnCount", 1);
    EXPECT_EQ(pirl_sqlite3_simple_exec(vm, open, db, "BEGIN"), -1);
    EXPECT_FALSE(env->ExceptionCheck());
    EXPECT_EQ(pirl_sqlite3_insert(vm, open, db, "INSERT x"), -1);
    EXPECT_EQ(pirl_sqlite3_column_count(vm, open, db, "children", "_atm_id"), -1);
    EXPECT_FALSE(env->ExceptionCheck());
    // Nothing is poisoned: the next statements run.
    EXPECT_EQ(pirl_sqlite3_insert(vm, open, db, "INSERT INTO children ( \"_atm_id\" ) VALUES( 'after' )"), 0);
    EXPECT_GT(pirl_sqlite3_column_count(vm, open, db, "children", "_atm_id"), 0);
    // An exception during close is cleared as well, and the result is still 0.
    ThrowOn("close", 1);
    EXPECT_EQ(pirl_sqlite3_close(&vm, &open, db), 0);
    EXPECT_FALSE(env->ExceptionCheck());
    EXPECT_EQ(Read("SELECT _atm_id FROM children"), "after");
}

TEST_F(PirlSqlite3Test, AfterCloseNothingReachesJava)
{
    PirlAndroidLogCapture log;
    ASSERT_EQ(Open(), 0);
    ASSERT_EQ(pirl_sqlite3_close(&vm, &open, db), 0);
    // Taken after the first close, so that open and close themselves are already counted.
    size_t calls = Calls().size();
    EXPECT_EQ(pirl_sqlite3_simple_exec(vm, open, db, "BEGIN"), -1);
    EXPECT_EQ(pirl_sqlite3_insert(vm, open, db, "INSERT x"), -1);
    EXPECT_EQ(pirl_sqlite3_column_count(vm, open, db, "children", "_atm_id"), -1);
    // A second close (a failed BEGIN closes, the destructor closes again) asks Java nothing.
    EXPECT_EQ(pirl_sqlite3_close(&vm, &open, db), 0);
    EXPECT_EQ(Calls().size(), calls);
    // With vm null after the close there is no VM to get an environment from, so each call stops
    // before Java.
    EXPECT_TRUE(log.Contains("W/Pirl: Failed: JNIEnv is NULL"));
}

// No environment is kept: a handle opened on one thread serves any other, a Java thread
// with its own environment as well as a native thread, which is attached for each call only.
TEST_F(PirlSqlite3Test, AHandleOpenedOnOneThreadServesOthers)
{
    ASSERT_EQ(Open(), 0);
    int fromJavaThread = -1;
    std::thread javaThread([&] {
        JNIEnv* own = nullptr;
        // Attached by the test itself, as a thread started by Java would be.
        ASSERT_EQ(gVM->AttachCurrentThread(reinterpret_cast<void**>(&own), nullptr), JNI_OK);
        pirl_sqlite3_simple_exec(vm, open, db, "CREATE TABLE t ( a TEXT )");
        fromJavaThread = pirl_sqlite3_insert(vm, open, db, "INSERT INTO t VALUES ( 'java' )");
        JNIEnv* still = nullptr;
        // The environment existed before the calls, so the bridge must not take it away.
        EXPECT_EQ(gVM->GetEnv(reinterpret_cast<void**>(&still), JNI_VERSION_1_4), JNI_OK); // not detached
        gVM->DetachCurrentThread();
    });
    javaThread.join();
    int fromNativeThread = -1;
    jint afterCall = JNI_OK;
    std::thread nativeThread([&] {
        // This thread was never attached; the call attaches it and has to detach it again before
        // returning, which GetEnv then confirms.
        fromNativeThread = pirl_sqlite3_insert(vm, open, db, "INSERT INTO t VALUES ( 'native' )");
        JNIEnv* none = nullptr;
        afterCall = gVM->GetEnv(reinterpret_cast<void**>(&none), JNI_VERSION_1_4);
    });
    // The threads run one after the other, so the rows have a known order for the comparison
    // below.
    nativeThread.join();
    EXPECT_EQ(fromJavaThread, 0);
    EXPECT_EQ(fromNativeThread, 0);
    EXPECT_EQ(afterCall, JNI_EDETACHED);
    EXPECT_EQ(pirl_sqlite3_close(&vm, &open, db), 0);
    EXPECT_EQ(Read("SELECT group_concat(a) FROM t"), "java,native");
}

TEST_F(PirlSqlite3Test, OnlyTheCacheTablesAreProbed)
{
    ASSERT_EQ(Open(), 0);
    size_t calls = Calls().size();
    // The table name becomes part of the SQL text, so only known names may pass. "sqlite_master"
    // exists in every SQLite database, which shows that the refusal goes by name and not by a
    // failed query.
    for (const char* table : {"cachemgr", "children; DROP TABLE search", "sqlite_master", ""}) {
        EXPECT_EQ(pirl_sqlite3_column_count(vm, open, db, table, "_id"), -1) << table;
    }
    // An unchanged number of calls proves that the names were refused before Java was asked.
    EXPECT_EQ(Calls().size(), calls);
}

} // namespace
