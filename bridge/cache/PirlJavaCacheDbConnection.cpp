// The Java database object behind the cache writer: each call goes through the bridge on the
// environment of the thread that makes it.
#include "PirlJavaCacheDbConnection.h"

#include "PirlSqlite3.h"

PirlJavaCacheDbConnection::~PirlJavaCacheDbConnection()
{
    Close();
}

int PirlJavaCacheDbConnection::Open(const char* path)
{
    return pirl_sqlite3_open(&m_vm, &m_open, m_callback, path);
}

int PirlJavaCacheDbConnection::Close()
{
    return pirl_sqlite3_close(&m_vm, &m_open, m_callback);
}

int PirlJavaCacheDbConnection::SimpleExec(const char* sql)
{
    return pirl_sqlite3_simple_exec(m_vm, m_open, m_callback, sql);
}

int PirlJavaCacheDbConnection::Insert(const char* sql)
{
    return pirl_sqlite3_insert(m_vm, m_open, m_callback, sql);
}

int PirlJavaCacheDbConnection::ColumnCount(const char* table, const char* column)
{
    return pirl_sqlite3_column_count(m_vm, m_open, m_callback, table, column);
}
