// Reference-counted tables and executors by name.
#include "CclResourceManager.h"

#include <string.h>

#include <new>

// Keeps one record per named table and per executor name and type, each with a use count.
// Obtaining finds a record and raises its count, or has the factory make the object and starts at
// 1; releasing lowers the count and gives the object back to the factory at 0. The same mutex
// covers lookup, creation and destruction, so two threads asking for one name cannot both create
// it. The interface monitor and its listener live from constructor to destructor, outside this
// counting.
CclResourceManager::CclResourceManager(CclResourceFactory& factory)
    : m_factory(factory), m_nacs(4), m_executors(4)
{
    m_listener.reset(m_factory.CreateNwIfListener());
    if (m_listener) {
        m_monitor.reset(m_factory.CreateNwIfMonitor());
    }
    if (m_listener && m_monitor) {
        m_listener->Attaching(*m_monitor);
        m_monitor->AddNwIfListener(m_listener.get());
        m_monitor->Init();
    }
}

CclResourceManager::~CclResourceManager()
{
    if (m_listener && m_monitor) {
        m_monitor->RemoveNwIfListener(m_listener.get());
        m_listener->Detached(*m_monitor);
    }
    // The monitor goes first, so the listener outlives it.
    m_monitor.reset();
    m_listener.reset();
    for (int i = 0; i < m_nacs.size(); ++i) {
        delete m_nacs.get(i);
    }
    for (int i = 0; i < m_executors.size(); ++i) {
        delete m_executors.get(i);
    }
}

int CclResourceManager::findNac(char const* name) const
{
    for (int i = 0; i < m_nacs.size(); ++i) {
        if (m_nacs.get(i)->name == name) {
            return i;
        }
    }
    return -1;
}

int CclResourceManager::findExecutor(char const* name, CclExecutorType type) const
{
    for (int i = 0; i < m_executors.size(); ++i) {
        const ExecutorRecord* r = m_executors.get(i);
        // The type is part of the key: one name used with two types gives two separate executors,
        // each with its own count.
        if (r->key.type == type && r->key.name == name) {
            return i;
        }
    }
    return -1;
}

CclNac* CclResourceManager::ObtainNac(char const* name)
{
    if (name == nullptr) {
        return nullptr;
    }
    VaskMutexGuard guard(m_mutex);
    int i = findNac(name);
    if (i >= 0) {
        ++m_nacs.get(i)->count;
        return m_nacs.get(i)->nac;
    }
    CclNac* nac = m_factory.CreateNac(name);
    if (nac == nullptr) {
        return nullptr;
    }
    std::unique_ptr<NacRecord> record(new (std::nothrow) NacRecord{VaskString(name), 1, nac});
    // A null name here means the copy failed, as the argument was checked above. Whichever step
    // fails, the new table goes back to the factory and the unique_ptr frees the record.
    if (!record || record->name.IsNull() || !m_nacs.add(record.get())) {
        m_factory.DestroyNac(name, nac);
        return nullptr;
    }
    // The list holds the pointer from here on; without the release the record would be deleted on
    // return.
    record.release();
    return nac;
}

void CclResourceManager::ReleaseNac(char const* name)
{
    if (name == nullptr) {
        return;
    }
    VaskMutexGuard guard(m_mutex);
    int i = findNac(name);
    if (i < 0) {
        return;
    }
    NacRecord* record = m_nacs.get(i);
    // Two obtains make the count 2: the first release leaves 1 and returns, the second reaches 0
    // and goes on to destroy the table.
    if (--record->count > 0) {
        return;
    }
    // Taken out of the list before it is destroyed, so no lookup can find a dead table.
    m_nacs.removeAt(i);
    m_factory.DestroyNac(name, record->nac);
    delete record;
}

VaskThreadPoolExecutor* CclResourceManager::ObtainExecutor(char const* name, CclExecutorType type)
{
    if (name == nullptr) {
        return nullptr;
    }
    VaskMutexGuard guard(m_mutex);
    int i = findExecutor(name, type);
    if (i >= 0) {
        ++m_executors.get(i)->count;
        return m_executors.get(i)->executor;
    }
    VaskThreadPoolExecutor* executor = m_factory.CreateExecutor(name, type);
    if (executor == nullptr) {
        return nullptr;
    }
    std::unique_ptr<ExecutorRecord> record(new (std::nothrow)
                                               ExecutorRecord{{VaskString(name), type}, 1, executor});
    if (!record || record->key.name.IsNull() || !m_executors.add(record.get())) {
        m_factory.DestroyExecutor(name, type, executor);
        return nullptr;
    }
    record.release();
    return executor;
}

void CclResourceManager::ReleaseExecutor(char const* name, CclExecutorType type)
{
    if (name == nullptr) {
        return;
    }
    VaskMutexGuard guard(m_mutex);
    int i = findExecutor(name, type);
    if (i < 0) {
        return;
    }
    ExecutorRecord* record = m_executors.get(i);
    if (--record->count > 0) {
        return;
    }
    // The index from findExecutor is still right because the mutex has been held since the search.
    m_executors.removeAt(i);
    m_factory.DestroyExecutor(name, type, record->executor);
    delete record;
}
