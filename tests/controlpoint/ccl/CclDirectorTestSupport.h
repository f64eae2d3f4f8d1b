// A control-point builder that makes real parts (and can be told to fail at one step), with
// a log of what it made and destroyed.
#ifndef CCL_DIRECTOR_TEST_SUPPORT_H
#define CCL_DIRECTOR_TEST_SUPPORT_H

#include <memory>
#include <string>
#include <vector>

#include "CclControlPointBuilder.h"
#include "CclCpTestSupport.h"

namespace ccltest
{

// Hands out real control-point parts while letting a test choose one step to fail. Every Create
// step first asks make(), which refuses the step named in m_failAt or logs it in made; the Destroy
// steps log to destroyed and free the part. The builder owns the parts it returns by raw pointer,
// except the control point, which it keeps no pointer to. A receiver must therefore delete that
// control point itself, before the parts passed into it by reference are destroyed.
class RealBuilder : public CclControlPointBuilder
{
  public:
    explicit RealBuilder(const std::string& failAt = "", bool startParts = false)
        : m_failAt(failAt), m_start(startParts), m_factory(-1, -1)
    {
    }
    UpnpGenericCP* CreateUpnpGenericCP() override
    {
        if (!make("generic")) {
            return nullptr;
        }
        m_generic.reset(new UpnpGenericCP(true));
        m_generic->SetEventPort(40300);
        return m_generic.get();
    }
    void DestroyUpnpGenericCP() override { destroy("generic", m_generic); }
    CclDeviceList* CreateDeviceList() override
    {
        if (!make("list")) {
            return nullptr;
        }
        m_list.reset(new CclDeviceList(128));
        return m_list.get();
    }
    void DestroyDeviceList() override { destroy("list", m_list); }
    CclNac* CreateNac() override
    {
        if (!make("nac")) {
            return nullptr;
        }
        m_nac.reset(new CclNacImpl(128, 128, 64));
        return m_nac.get();
    }
    void DestroyNac() override { destroy("nac", m_nac); }
    CclThreadPoolExecutor* CreateAdvertisementExecutor() override
    {
        if (!make("adv")) {
            return nullptr;
        }
        // The executor is built on a reference to this queue, so the queue has to exist first.
        m_advQueue.reset(new CclBlockingQueue(128, 4));
        m_adv.reset(new CclThreadPoolExecutor(*m_advQueue, m_factory, &m_rejections));
        if (m_start) {
            m_adv->Start(1, 1, 0);
        }
        return m_adv.get();
    }
    void DestroyAdvertisementExecutor() override
    {
        // Stopping comes before freeing, and the queue goes last because the executor refers to
        // it. After a failed create the pointer is null and the whole step does nothing.
        if (m_adv) {
            m_adv->Stop();
        }
        destroy("adv", m_adv);
        m_advQueue.reset();
    }
    CclThreadPoolExecutor* CreateMSearchExecutor() override
    {
        if (!make("ms")) {
            return nullptr;
        }
        m_msQueue.reset(new CclBlockingQueue(16, 4));
        m_ms.reset(new CclThreadPoolExecutor(*m_msQueue, m_factory, &m_rejections));
        if (m_start) {
            m_ms->Start(1, 1, 0);
        }
        return m_ms.get();
    }
    void DestroyMSearchExecutor() override
    {
        if (m_ms) {
            m_ms->Stop();
        }
        destroy("ms", m_ms);
        m_msQueue.reset();
    }
    int GetPendingLimit() override { return 128; }
    CclControlPoint* CreateControlPoint(UpnpGenericCP& generic, CclNac& nac, CclDeviceList& list,
                                        CclThreadPoolExecutor& adv, CclThreadPoolExecutor& ms,
                                        int limit) override
    {
        if (!make("cp")) {
            return nullptr;
        }
        return new TestControlPoint(generic, nac, list, adv, ms, limit, TestControlPoint::MODE_ALL);
    }

    std::vector<std::string> made;
    std::vector<std::string> destroyed;
    UpnpGenericCP* Generic() { return m_generic.get(); }

  private:
    bool make(const char* what)
    {
        if (m_failAt == what) {
            return false;
        }
        made.push_back(what);
        return true;
    }
    // An empty pointer leaves no log entry, so a failed create or a second destroy never shows up
    // in destroyed.
    template <typename T> void destroy(const char* what, std::unique_ptr<T>& part)
    {
        if (part) {
            destroyed.push_back(what);
            part.reset();
        }
    }

    std::string m_failAt;
    bool m_start;
    // Members are destroyed in reverse order, so if a test skips the Destroy steps the executors
    // still go before their queues, and the factory and rejection listener that both executors
    // share go after them.
    VaskThreadFactoryImpl m_factory;
    CclRejectedExecutionListener m_rejections;
    std::unique_ptr<UpnpGenericCP> m_generic;
    std::unique_ptr<CclDeviceList> m_list;
    std::unique_ptr<CclNacImpl> m_nac;
    std::unique_ptr<CclBlockingQueue> m_advQueue;
    std::unique_ptr<CclBlockingQueue> m_msQueue;
    std::unique_ptr<CclThreadPoolExecutor> m_adv;
    std::unique_ptr<CclThreadPoolExecutor> m_ms;
};

} // namespace ccltest

#endif
