// Calls into the Java database object, found through the object's own class at each call,
// on the calling thread's environment. Statements carry DIDL-Lite text from the network, so
// they cross as decoded UTF-8. An exception thrown by the object is cleared and counts as a
// failure.
#include "PirlSqlite3.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <memory>
#include <new>

#include "PirlJniLog.h"
#include "PirlJniUtil.h"

namespace
{

jmethodID FindMethod(JNIEnv* env, jclass cls, const char* name, const char* sig)
{
    jmethodID id = env->GetMethodID(cls, name, sig);
    if (id == nullptr) {
        PirlJniUtil::ClearException(env);
        PIRL_JNI_DLOG(ANDROID_LOG_WARN, "Failed:  Cannot GetMethodID(%s, %s)", name, sig);
    }
    return id;
}

// The callback's method name(sig), looked up through the object's own class; null (logged,
// exception cleared) when either is missing. The id outlives the class's local reference.
jmethodID CallbackMethod(JNIEnv* env, jobject callback, const char* name, const char* sig)
{
    PirlLocalRef<jclass> cls(env, env->GetObjectClass(callback));
    if (!cls) {
        PirlJniUtil::ClearException(env);
        PIRL_JNI_DLOG(ANDROID_LOG_WARN, "Failed:  Cannot GetObjectClass");
        return nullptr;
    }
    return FindMethod(env, cls.get(), name, sig);
}

// Java's int, or -1 when it threw.
int CallInt(JNIEnv* env, jobject callback, jmethodID method, jobject a, jobject b = nullptr)
{
    jint result = env->CallIntMethod(callback, method, a, b);
    return PirlJniUtil::ClearException(env) ? -1 : result;
}

// The calling thread's environment for one call: a thread without one is attached here and
// detached when the call ends, after every local reference of the call is gone (declare it
// before them).
class CallEnv
{
  public:
    explicit CallEnv(JavaVM* vm) : m_env(PirlJniUtil::GetJNIEnv(vm, &m_attached)) {}
    ~CallEnv()
    {
        if (m_attached == 1 && PirlJniUtil::DetachVM() != 0) {
            PIRL_JNI_DLOG(ANDROID_LOG_WARN, "Detach failed.");
        }
    }
    JNIEnv* get() const { return m_env; }
    CallEnv(const CallEnv&) = delete;
    CallEnv& operator=(const CallEnv&) = delete;

  private:
    int m_attached = 0;
    JNIEnv* m_env;
};

int Exec(JavaVM* vm, jobject callback, const char* sql, const char* method, const char* badText)
{
    if (callback == nullptr || sql == nullptr) {
        return -1;
    }
    CallEnv call(vm);
    JNIEnv* env = call.get();
    if (env == nullptr) {
        PIRL_JNI_DLOG(ANDROID_LOG_WARN, "Failed: GetJNIEnv");
        return -1;
    }
    jmethodID id = CallbackMethod(env, callback, method, "(Ljava/lang/String;)I");
    if (id == nullptr) {
        return -1;
    }
    PirlLocalRef<jstring> statement(env, PirlJniUtil::NewJStringUTF8s(env, sql));
    if (!statement) {
        PIRL_JNI_DLOG(ANDROID_LOG_WARN, badText, sql);
        return -1;
    }
    if (CallInt(env, callback, id, statement.get()) != 0) {
        PIRL_JNI_DLOG(ANDROID_LOG_WARN, "Failed:  Cannot CallIntMethod");
        return -1;
    }
    return 0;
}

bool IsCacheTable(const char* table)
{
    return strcmp(table, "children") == 0 || strcmp(table, "metadata") == 0 || strcmp(table, "search") == 0;
}

} // namespace

int pirl_sqlite3_open(JavaVM** vm, int* open, jobject callback, const char* path)
{
    if (vm == nullptr || open == nullptr || callback == nullptr || path == nullptr) {
        return -1;
    }
    *vm = PirlJniUtil::GetVM();
    if (*vm == nullptr) {
        PIRL_JNI_DLOG(ANDROID_LOG_WARN, "Failed: GetVM");
        return -1;
    }
    CallEnv call(*vm);
    JNIEnv* e = call.get();
    if (e == nullptr) {
        PIRL_JNI_DLOG(ANDROID_LOG_WARN, "Failed: GetJNIEnv");
        return -1;
    }
    PirlLocalRef<jstring> jpath(e, PirlJniUtil::NewJStringUTF8s(e, path));
    if (!jpath) {
        PIRL_JNI_DLOG(ANDROID_LOG_WARN, "Failed:  Ignore database path");
        return -1;
    }
    jmethodID id = CallbackMethod(e, callback, "openDatabase", "(Ljava/lang/String;)I");
    if (id == nullptr) {
        return -1;
    }
    if (CallInt(e, callback, id, jpath.get()) != 0) {
        PIRL_JNI_DLOG(ANDROID_LOG_WARN, "Failed:  Cannot CallIntMethod");
        return -1;
    }
    *open = 1;
    return 0;
}

int pirl_sqlite3_close(JavaVM** vm, int* open, jobject callback)
{
    if (vm == nullptr || open == nullptr) {
        return -1;
    }
    if (*open == 0) {
        *vm = nullptr; // closed already (a failed BEGIN closes, and the destructor again)
        return 0;
    }
    int result = 0;
    if (callback != nullptr) {
        CallEnv call(*vm);
        JNIEnv* e = call.get();
        if (e == nullptr) {
            PIRL_JNI_DLOG(ANDROID_LOG_WARN, "Failed: GetJNIEnv");
            result = -1;
        } else {
            jmethodID id = CallbackMethod(e, callback, "close", "()I");
            if (id == nullptr) {
                result = -1;
            } else {
                jint closed = e->CallIntMethod(callback, id);
                if (PirlJniUtil::ClearException(e) || closed != 0) {
                    PIRL_JNI_DLOG(ANDROID_LOG_WARN, "Failed:  Cannot CallIntMethod");
                }
            }
        }
    }
    *open = 0;
    *vm = nullptr;
    return result;
}

int pirl_sqlite3_column_count(JavaVM* vm, int open, jobject callback, const char* table, const char* column)
{
    if (open == 0 || callback == nullptr || table == nullptr || column == nullptr) {
        return -1;
    }
    if (!IsCacheTable(table)) { // the table's name goes into the query as it stands
        PIRL_JNI_DLOG(ANDROID_LOG_WARN, "Failed:  Ignore SQL command");
        return -1;
    }
    size_t size = strlen(table) + 128;
    std::unique_ptr<char[]> query(new (std::nothrow) char[size]);
    if (!query) {
        return -1;
    }
    snprintf(query.get(), size, "SELECT * FROM %s LIMIT 1", table);
    CallEnv call(vm);
    JNIEnv* env = call.get();
    if (env == nullptr) {
        PIRL_JNI_DLOG(ANDROID_LOG_WARN, "Failed: GetJNIEnv");
        return -1;
    }
    PirlLocalRef<jstring> jquery(env, PirlJniUtil::NewJStringUTF8s(env, query.get()));
    PirlLocalRef<jstring> jcolumn(env, PirlJniUtil::NewJStringUTF8s(env, column));
    if (!jquery || !jcolumn) {
        PIRL_JNI_DLOG(ANDROID_LOG_WARN, "Failed:  Ignore SQL command");
        return -1;
    }
    jmethodID id = CallbackMethod(env, callback, "columnCount", "(Ljava/lang/String;Ljava/lang/String;)I");
    if (id == nullptr) {
        return -1;
    }
    return CallInt(env, callback, id, jquery.get(), jcolumn.get());
}

int pirl_sqlite3_simple_exec(JavaVM* vm, int open, jobject callback, const char* sql)
{
    if (open == 0) {
        return -1;
    }
    return Exec(vm, callback, sql, "simpleExec", "Failed:  Ignore SQL command(%s)");
}

int pirl_sqlite3_insert(JavaVM* vm, int open, jobject callback, const char* sql)
{
    if (open == 0) {
        PIRL_JNI_DLOG(ANDROID_LOG_WARN, "Failed: JNIEnv is NULL");
        return -1;
    }
    return Exec(vm, callback, sql, "insert", "Failed:  Ignore SQL command");
}

void pirl_sqlite3_free(void* buffer)
{
    free(buffer);
}
