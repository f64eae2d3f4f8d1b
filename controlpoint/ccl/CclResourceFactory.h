// Makes and destroys what a resource manager shares among its users: access-control tables
// and executors by name, an interface monitor and its listener.
#ifndef CCL_RESOURCE_FACTORY_H
#define CCL_RESOURCE_FACTORY_H

class CclNac;
class CclNwIfListener;
class VaskNwIfMonitor;
class VaskThreadPoolExecutor;

enum CclExecutorType : int {
    CCL_EXECUTOR_ADVERTISEMENT = 0,
    CCL_EXECUTOR_MSEARCH = 1,
    CCL_EXECUTOR_GENA = 2,
};

class CclResourceFactory
{
  public:
    virtual ~CclResourceFactory() {}
    virtual CclNwIfListener* CreateNwIfListener() = 0;
    virtual VaskNwIfMonitor* CreateNwIfMonitor() = 0;
    // Each create returns null on failure; the destroy gets back what its create made.
    virtual CclNac* CreateNac(char const* name) = 0;
    virtual void DestroyNac(char const* name, CclNac* nac) = 0;
    virtual VaskThreadPoolExecutor* CreateExecutor(char const* name, CclExecutorType type) = 0;
    virtual void DestroyExecutor(char const* name, CclExecutorType type,
                                 VaskThreadPoolExecutor* executor) = 0;
};

#endif
