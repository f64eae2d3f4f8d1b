// The demo's application control point: runs the whole control-point side on the network
// it is started in for a number of seconds and prints every device it lists (UDN, device
// type, friendly name, LOCATION and services). For the demo's own switch it also calls
// GetStatus and subscribes to its events, printing the answer and the first event.
#ifndef PIRL_DEMO_CONTROL_POINT_H
#define PIRL_DEMO_CONTROL_POINT_H

#include <net/if.h>
#include <stdio.h>
#include <string.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "CclAliveCommand.h"
#include "CclBlockingQueue.h"
#include "CclByebyeCommand.h"
#include "CclControlPoint.h"
#include "CclDevice.h"
#include "CclDeviceList.h"
#include "CclGenaBlockingQueue.h"
#include "CclGenaSubscriptionBuilder.h"
#include "CclGenaSubscriptionManager.h"
#include "CclGenaThreadPoolExecutor.h"
#include "CclMSearchCommand.h"
#include "CclNacEntry.h"
#include "CclNacImpl.h"
#include "CclRejectedExecutionListener.h"
#include "CclThreadPoolExecutor.h"
#include "PplThread.h"
#include "UpnpArgumentsConverter.h"
#include "UpnpCpGenericAction.h"
#include "UpnpCpGenericDevice.h"
#include "UpnpCpService.h"
#include "UpnpCpSsdpInfo.h"
#include "UpnpGenericCP.h"
#include "UpnpGenericCPDaemon.h"
#include "VaskThreadFactory.h"
#include "VaskTimerImpl.h"

namespace pirldemo
{

class DemoControlPoint : public CclControlPoint
{
  public:
    using CclControlPoint::CclControlPoint;
    ~DemoControlPoint() override { WaitForPendingCommands(); }
    bool IsSupported(char const*) const override { return true; }
    CclDevice* CreateDevice(CclNacEntry const* entry) override
    {
        return entry == nullptr
                   ? new (std::nothrow) CclDevice()
                   : new (std::nothrow)
                         CclDevice(entry->GetUDN(), entry->GetFriendlyName(), entry->GetMacAddress());
    }
    CclAdvertisementCommand* CreateAliveCommand(UpnpCpSsdpInfo const& info) override
    {
        return new (std::nothrow) CclAliveCommand(this, info.GetUDN());
    }
    CclAdvertisementCommand* CreateByebyeCommand(UpnpCpSsdpInfo const& info) override
    {
        return new (std::nothrow) CclByebyeCommand(this, info.GetUDN());
    }
    // Every device type by default: answers to a root-device search carry no device type
    // and would list nothing.
    CclAdvertisementCommand* CreateMSearchCommand(unsigned int mx, char const* target) override
    {
        return new (std::nothrow) CclMSearchCommand(this, target != nullptr ? target : "ssdp:all", mx);
    }
};

class SwitchStatus : public UpnpCpGenericAction
{
  public:
    explicit SwitchStatus(UpnpCpService* service) : UpnpCpGenericAction("GetStatus", service) {}
    std::string status;

  protected:
    int storeOutArgs() override
    {
        UpnpArgumentsConverter converter(m_action);
        char* value = nullptr;
        int rc = converter.GetValue("ResultStatus", &value);
        status = value != nullptr ? value : "";
        delete[] value;
        return UpnpCpService::convertActionOutArgError(rc);
    }
};

class PrintingListener : public CclGenaEventListener
{
  public:
    void EventOccured(const char* udn, const UpnpGenaEvent& event) override
    {
        std::string line = std::string("event from ") + udn + ": SEQ " + std::to_string(event.seq);
        for (uint32_t i = 0; i < event.count; ++i) {
            line += std::string(" ") + event.variables[i].name + "=" + event.variables[i].value;
        }
        printf("%s\n", line.c_str());
        fflush(stdout);
        ++events;
    }
    bool StateChanged(const char*, CclGenaSubscriptionEvent code) override { return code == RENEW_FAILED; }
    std::atomic<int> events{0};
};

// Lists devices for `seconds` on the named interfaces (every non-loopback one when none is
// named). 0 when it ran; 1 when the stack could not start.
inline int RunControlPoint(int seconds, const std::vector<std::string>& interfaces)
{
    std::vector<std::string> names = interfaces;
    if (names.empty()) {
        struct if_nameindex* list = if_nameindex();
        for (struct if_nameindex* i = list; i != nullptr && i->if_index != 0; ++i) {
            if (strcmp(i->if_name, "lo") != 0) {
                names.push_back(i->if_name);
            }
        }
        if (list != nullptr) {
            if_freenameindex(list);
        }
    }
    UpnpGenericCPDaemon daemon;
    if (daemon.Start(nullptr) != 0) {
        fprintf(stderr, "the discovery daemon did not start\n");
        return 1;
    }
    int enabled = 0;
    for (const std::string& name : names) {
        if (UpnpGenericCP::AddNwIf(name.c_str(), nullptr) == 0 &&
            UpnpGenericCP::Enable(name.c_str(), nullptr) == 0) {
            ++enabled;
        }
    }
    printf("control point on %d interface(s) for %d s\n", enabled, seconds);
    VaskThreadFactoryImpl threads(-1, -1);
    CclNacImpl nac(128, 128, 64);
    CclRejectedExecutionListener rejections;
    CclBlockingQueue advQueue(128, 4);
    CclBlockingQueue msQueue(16, 4);
    CclThreadPoolExecutor adv(advQueue, threads, &rejections);
    CclThreadPoolExecutor ms(msQueue, threads, &rejections);
    // Four workers: different devices' descriptions are fetched at once, while the queue
    // holds back a device's command behind the one of it that runs.
    adv.Start(4, 4, 0);
    ms.Start(1, 1, 0);
    VaskTimerImpl timer(threads, 8, false);
    timer.Start();
    CclGenaBlockingQueue genaQueue(8, 2);
    CclGenaThreadPoolExecutor gena(genaQueue, threads);
    gena.Start(2, 2, 0);
    std::unique_ptr<UpnpGenericCP> generic(new UpnpGenericCP(true));
    CclDeviceList list(128);
    std::unique_ptr<DemoControlPoint> cp(new DemoControlPoint(*generic, nac, list, adv, ms, 128));
    PrintingListener listener;
    std::vector<std::unique_ptr<CclGenaSubscription>> subs;
    std::vector<std::string> printed;
    // Switches still to subscribe to: a device's own byebye can take its tree away for a
    // moment just after it was listed, and the subscription is then made when it is back.
    std::vector<std::string> switches;
    {
        CclGenaSubscriptionManager manager(*cp, timer, gena, 10);
        generic->Start();
        for (int tenth = 0; tenth < seconds * 10; ++tenth) {
            PplThreadSleep(100);
            {
                VaskMutexGuard guard(cp->GetDeviceListMutex());
                for (int i = 0; i < list.Size(); ++i) {
                    CclDevice* d = list.GetDeviceAt(i);
                    UpnpCpGenericDevice* tree = d->GetRemoteDevice();
                    if (d->GetDeviceState() != CCL_DEVICE_STATE_ACTIVE || tree == nullptr) {
                        continue;
                    }
                    const std::string udn = d->GetUDN();
                    bool known = false;
                    for (const std::string& p : printed) {
                        known = known || p == udn;
                    }
                    if (known) {
                        continue;
                    }
                    printed.push_back(udn);
                    printf("device %s\n  type %s\n  friendly name \"%s\"\n  LOCATION %s\n", udn.c_str(),
                           tree->m_deviceType ? tree->m_deviceType : "",
                           d->GetFriendlyName() ? d->GetFriendlyName() : "",
                           tree->m_location ? tree->m_location : "");
                    for (int s = 0; s < tree->GetNumOfServices(); ++s) {
                        printf("  service %s\n", tree->GetService(s)->GetServiceType());
                    }
                    UpnpCpService* power = tree->GetService("urn:schemas-upnp-org:service:SwitchPower", 1);
                    if (power != nullptr) {
                        // One action, called under the device-list mutex as applications do.
                        SwitchStatus action(power);
                        int rc = action.Execute();
                        printf("  GetStatus: %d, ResultStatus=%s\n", rc, action.status.c_str());
                        switches.push_back(udn);
                    }
                    fflush(stdout);
                }
            }
            for (auto it = switches.begin(); it != switches.end();) {
                CclGenaSubscriptionBuilder builder(it->c_str(), "urn:schemas-upnp-org:service:SwitchPower", 1,
                                                   "/GENA/CALLBACK/PATH");
                std::unique_ptr<CclGenaSubscription> sub(builder.CreateGenaSubscription(*cp));
                if (sub) {
                    sub->SetGenaEventListener(&listener);
                    if (manager.AddGenaSubscription(sub.get()) == 0) {
                        subs.push_back(std::move(sub));
                    }
                    it = switches.erase(it);
                } else {
                    ++it;
                }
            }
        }
        // The subscriptions end before the control point that they point into.
        for (auto& sub : subs) {
            manager.RemoveGenaSubscription(sub.get());
        }
        subs.clear();
    }
    printf("%zu device(s) listed, %d event(s)\n", printed.size(), listener.events.load());
    generic->Stop();
    cp.reset();
    adv.Stop();
    ms.Stop();
    gena.Stop();
    timer.Stop();
    generic.reset();
    daemon.Stop();
    return 0;
}

} // namespace pirldemo

#endif
