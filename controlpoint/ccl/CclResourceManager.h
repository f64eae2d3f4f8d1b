// Shares access-control tables and executors among several users by name, with reference
// counts, making and destroying them through a factory; also owns an interface monitor and
// the listener attached to it.
#ifndef CCL_RESOURCE_MANAGER_H
#define CCL_RESOURCE_MANAGER_H

#include <memory>

#include "CclNwIfListener.h"
#include "CclResourceFactory.h"
#include "VaskArrayListT.h"
#include "VaskMutex.h"
#include "VaskString.h"

// The mutex serialises obtain and release; the factory is called with it held.
class CclResourceManager
{
  public:
    // Makes the listener and the monitor; when both exist, attaches one to the other and
    // initialises the monitor.
    explicit CclResourceManager(CclResourceFactory& factory);
    // Detaches and deletes the listener and the monitor. Tables and executors still
    // registered are not destroyed (their users release them first).
    ~CclResourceManager();

    // Null for a null name or when the factory makes nothing.
    CclNac* ObtainNac(char const* name);
    void ReleaseNac(char const* name);
    VaskThreadPoolExecutor* ObtainExecutor(char const* name, CclExecutorType type);
    void ReleaseExecutor(char const* name, CclExecutorType type);

    VaskNwIfMonitor* GetNwIfMonitor() const { return m_monitor.get(); }
    CclNwIfListener* GetNwIfListener() const { return m_listener.get(); }

    // A registered executor's key: equal when both name and type are equal.
    struct ExecutorEntry {
        VaskString name;
        CclExecutorType type;
        bool operator==(const ExecutorEntry& other) const { return type == other.type && name == other.name; }
    };

  private:
    CclResourceManager(const CclResourceManager&) = delete;
    CclResourceManager& operator=(const CclResourceManager&) = delete;

    struct NacRecord {
        VaskString name;
        int32_t count;
        CclNac* nac;
    };
    struct ExecutorRecord {
        ExecutorEntry key;
        int32_t count;
        VaskThreadPoolExecutor* executor;
    };
    int findNac(char const* name) const;                            // with m_mutex held
    int findExecutor(char const* name, CclExecutorType type) const; // with m_mutex held

    VaskMutex m_mutex;
    CclResourceFactory& m_factory;
    std::unique_ptr<CclNwIfListener> m_listener;
    std::unique_ptr<VaskNwIfMonitor> m_monitor;
    VaskArrayListT<NacRecord*> m_nacs;           // records owned
    VaskArrayListT<ExecutorRecord*> m_executors; // records owned
};

#endif
