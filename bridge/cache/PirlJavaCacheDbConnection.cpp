// The Java database object behind the cache writer: each call goes through the bridge on the
// environment of the thread that opened the connection.
#include "PirlJavaCacheDbConnection.h"

#include "PirlSqlite3.h"

PirlJavaCacheDbConnection::~PirlJavaCacheDbConnection()
{
    if (m_env != nullptr) {
        Close();
    }
}

int PirlJavaCacheDbConnection::Open(const char* path)
{
    return pirl_sqlite3_open(&m_vm, &m_env, m_callback, &m_attached, path);
}

int PirlJavaCacheDbConnection::Close()
{
    if (m_env == nullptr) {
        return 0;
    }
    return pirl_sqlite3_close(&m_vm, &m_env, m_callback, &m_attached);
}

int PirlJavaCacheDbConnection::SimpleExec(const char* sql)
{
    if (m_env == nullptr) {
        return -1;
    }
    return pirl_sqlite3_simple_exec(m_vm, m_env, m_callback, sql);
}

int PirlJavaCacheDbConnection::Insert(const char* sql)
{
    return pirl_sqlite3_insert(m_vm, m_env, m_callback, sql);
}

int PirlJavaCacheDbConnection::ColumnCount(const char* table, const char* column)
{
    if (m_env == nullptr) {
        return -1;
    }
    return pirl_sqlite3_column_count(m_vm, m_env, m_callback, table, column);
}
