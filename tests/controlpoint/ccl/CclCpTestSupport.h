// The application control point as the tests build it: the five factory operations shaped
// as the application's (a mode of device kinds, records from entries, the three commands)
// with counters, and the whole stack around it (table, executors, generic control point,
// device list) in the start and stop order the application uses.
#ifndef CCL_CP_TEST_SUPPORT_H
#define CCL_CP_TEST_SUPPORT_H

#include <string.h>

#include <atomic>
#include <memory>
#include <string>

#include "CclAliveCommand.h"
#include "CclBlockingQueue.h"
#include "CclByebyeCommand.h"
#include "CclControlPoint.h"
#include "CclDevice.h"
#include "CclDeviceList.h"
#include "CclMSearchCommand.h"
#include "CclNacEntry.h"
#include "CclNacImpl.h"
#include "CclRejectedExecutionListener.h"
#include "CclThreadPoolExecutor.h"
#include "PirlTestWait.h"
#include "UpnpCpSsdpInfo.h"
#include "UpnpGenericCP.h"
#include "VaskThreadFactory.h"

namespace ccltest
{

// Counts its own destruction, so a test sees a command deleted without running.
class CountedAlive : public CclAliveCommand
{
  public:
    CountedAlive(CclAliveCommandClient* client, const char* udn, std::atomic<int>* deleted)
        : CclAliveCommand(client, udn), m_deleted(deleted)
    {
    }
    ~CountedAlive() override { ++*m_deleted; }

  private:
    std::atomic<int>* m_deleted;
};

class TestControlPoint : public CclControlPoint
{
  public:
    enum { MODE_SERVERS = 1, MODE_RENDERERS = 2, MODE_ALL = 4 };

    TestControlPoint(UpnpGenericCP& generic, CclNac& nac, CclDeviceList& list, CclThreadPoolExecutor& adv,
                     CclThreadPoolExecutor& ms, int limit, unsigned int mode)
        : CclControlPoint(generic, nac, list, adv, ms, limit), m_mode(mode)
    {
    }
    ~TestControlPoint() override { WaitForPendingCommands(); }

    bool IsSupported(char const* type) const override
    {
        if ((m_mode & MODE_ALL) != 0) {
            return true;
        }
        return ((m_mode & MODE_SERVERS) != 0 && strstr(type, ":device:MediaServer:") != nullptr) ||
               ((m_mode & MODE_RENDERERS) != 0 && strstr(type, ":device:MediaRenderer:") != nullptr);
    }
    CclDevice* CreateDevice(CclNacEntry const* entry) override
    {
        if (entry == nullptr) {
            return new CclDevice();
        }
        return new CclDevice(entry->GetUDN(), entry->GetFriendlyName(), entry->GetMacAddress());
    }
    CclAdvertisementCommand* CreateAliveCommand(UpnpCpSsdpInfo const& info) override
    {
        ++alives;
        return new CountedAlive(this, info.GetUDN(), &deletedAlives);
    }
    CclAdvertisementCommand* CreateByebyeCommand(UpnpCpSsdpInfo const& info) override
    {
        ++byebyes;
        return new CclByebyeCommand(this, info.GetUDN());
    }
    CclAdvertisementCommand* CreateMSearchCommand(unsigned int mx, char const* target) override
    {
        ++searches;
        lastMx = static_cast<int>(mx);
        return new CclMSearchCommand(this, target != nullptr ? target : DefaultTarget(), mx);
    }
    // The mode's search target, as the bridge chooses it: a root-device search would find
    // nothing, since its responses carry no device type.
    const char* DefaultTarget() const
    {
        switch (m_mode) {
        case MODE_SERVERS:
            return "urn:schemas-upnp-org:device:MediaServer:1";
        case MODE_RENDERERS:
            return "urn:schemas-upnp-org:device:MediaRenderer:1";
        case MODE_SERVERS | MODE_RENDERERS:
        case MODE_ALL:
            return "ssdp:all";
        default:
            return nullptr;
        }
    }
    using CclControlPoint::SendCommand;

    std::atomic<int> alives{0};
    std::atomic<int> byebyes{0};
    std::atomic<int> searches{0};
    std::atomic<int> lastMx{-1};
    std::atomic<int> deletedAlives{0};

  private:
    unsigned int m_mode;
};

// Table, both executors, the generic control point, the device list and the control point,
// made and torn down in the application's order. Start runs the generic control point
// (which activates the control point).
class CpStack
{
  public:
    // room: allowed entries of the table and records of the list.
    explicit CpStack(unsigned int mode = TestControlPoint::MODE_RENDERERS, int eventPort = 40200,
                     int room = 128)
        : m_factory(-1, -1), m_nac(room, 128, 64), m_advQueue(128, 4), m_msQueue(16, 4),
          m_adv(m_advQueue, m_factory, &m_rejections), m_ms(m_msQueue, m_factory, &m_rejections),
          m_generic(new UpnpGenericCP(true)), m_list(room)
    {
        m_generic->SetEventPort(eventPort);
        m_cp.reset(new TestControlPoint(*m_generic, m_nac, m_list, m_adv, m_ms,
                                        CclControlPoint::m_DEFAULT_PENDING_LIMIT, mode));
    }
    ~CpStack() { Stop(); }

    // The application runs four advertisement workers.
    bool StartExecutors(int advertisementThreads = 1)
    {
        return m_adv.Start(advertisementThreads, advertisementThreads, 0) == 0 && m_ms.Start(1, 1, 0) == 0;
    }
    int StartGeneric() { return m_generic->Start(); }
    // The application's stop: the generic control point first (state 2, observer fenced),
    // then the control point while the executors still run, then the executors.
    void Stop()
    {
        if (m_generic) {
            m_generic->Stop();
        }
        if (m_cp) {
            PirlRunWithin(30000, "control point destructor", [this] { m_cp.reset(); });
        }
        m_adv.Stop();
        m_ms.Stop();
        m_generic.reset();
    }
    // The record's state under the device-list mutex; 0 when not listed.
    int State(const std::string& udn)
    {
        VaskMutexGuard guard(m_cp->GetDeviceListMutex());
        CclDevice* d = m_list.GetDevice(udn.c_str());
        return d != nullptr ? d->GetDeviceState() : 0;
    }
    int ErrorCode(const std::string& udn)
    {
        VaskMutexGuard guard(m_cp->GetDeviceListMutex());
        CclDevice* d = m_list.GetDevice(udn.c_str());
        return d != nullptr ? d->GetDeviceErrorCode() : -1;
    }
    bool HasTree(const std::string& udn)
    {
        VaskMutexGuard guard(m_cp->GetDeviceListMutex());
        CclDevice* d = m_list.GetDevice(udn.c_str());
        return d != nullptr && d->GetRemoteDevice() != nullptr;
    }
    int ListSize()
    {
        VaskMutexGuard guard(m_cp->GetDeviceListMutex());
        return m_list.Size();
    }
    bool WaitIdle(int ms = 20000)
    {
        return PirlWaitUntil([this] { return m_cp->GetPendingCount() == 0; }, ms);
    }

    VaskThreadFactoryImpl m_factory;
    CclNacImpl m_nac;
    CclRejectedExecutionListener m_rejections;
    CclBlockingQueue m_advQueue;
    CclBlockingQueue m_msQueue;
    CclThreadPoolExecutor m_adv;
    CclThreadPoolExecutor m_ms;
    std::unique_ptr<UpnpGenericCP> m_generic;
    CclDeviceList m_list;
    std::unique_ptr<TestControlPoint> m_cp;
};

inline std::string NotifyAlive(const std::string& udn, const std::string& location,
                               const std::string& type = "urn:schemas-upnp-org:device:MediaRenderer:1")
{
    return "NOTIFY * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\nCACHE-CONTROL: max-age=1800\r\nLOCATION: " +
           location + "\r\nNT: " + type + "\r\nNTS: ssdp:alive\r\nSERVER: X/1 UPnP/1.0 Y/1\r\nUSN: " + udn +
           "::" + type + "\r\n\r\n";
}

inline std::string NotifyByebye(const std::string& udn,
                                const std::string& type = "urn:schemas-upnp-org:device:MediaRenderer:1")
{
    return "NOTIFY * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\nNT: " + type +
           "\r\nNTS: ssdp:byebye\r\nUSN: " + udn + "::" + type + "\r\n\r\n";
}

} // namespace ccltest

#endif
