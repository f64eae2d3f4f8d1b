// Helpers of the device framework tests: a description, a test service with one action per
// answer path, the C callbacks that find it through a registry, and a hosted device on
// loopback.
#ifndef DEVICE_TEST_SUPPORT_H
#define DEVICE_TEST_SUPPORT_H

#include <errno.h>
#include <netinet/in.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "UpnpDevAction.h"
#include "UpnpDevice.h"
#include "UpnpService.h"
#include "UpnpServiceRegistry.h"
#include "UpnpStatus.h"

namespace devtest
{

// Supplies a probe device for the device framework tests: its description, a service whose actions
// give prepared answers, and the callbacks between them. OnAction and OnSubscribe receive only a
// path, so they look the service up in the one registry behind Registry() and pass the request on;
// a test therefore has to register its service there before a request can reach it. A FixedAction
// then builds a new out-list, which the service frees.
const char kServiceType[] = "urn:schemas-pirl-test:service:Probe:1";

// Name and UDN go into the XML as they are, so a caller has to pass text that is already escaped.
inline std::string Description(const char* udn = "uuid:6a1f7c52-0d9e-4c11-9a55-0a0b0c0d0e01",
                               const char* name = "Probe device")
{
    // Service type, control path and event path equal the defaults of ProbeService. If one side
    // changes, the other has to follow, or a request finds no service.
    return std::string("<?xml version=\"1.0\"?>\n<root xmlns=\"urn:schemas-upnp-org:device-1-0\">"
                       "<specVersion><major>1</major><minor>0</minor></specVersion><device>"
                       "<deviceType>urn:schemas-pirl-test:device:Probe:1</deviceType><friendlyName>") +
           name + "</friendlyName><manufacturer>pirl</manufacturer><modelName>probe</modelName><UDN>" + udn +
           "</UDN><serviceList><service><serviceType>" + kServiceType +
           "</serviceType><serviceId>urn:pirl-test:serviceId:Probe</serviceId><SCPDURL>/probe/scpd.xml</"
           "SCPDURL>"
           "<controlURL>/probe/control</controlURL><eventSubURL>/probe/event</eventSubURL></service>"
           "</serviceList></device></root>\n";
}

// A new out-list of the given pairs, allocated as the service frees it.
inline Arguments** MakeOut(const std::vector<std::pair<std::string, std::string>>& pairs)
{
    // With no pairs this is an array of length 0 and not null, so it still has to be freed.
    Arguments** out = new Arguments*[pairs.size()];
    for (size_t i = 0; i < pairs.size(); i++) {
        out[i] = new Arguments;
        // Name and value are separate new[] blocks with one extra byte for the terminator that
        // strcpy writes.
        out[i]->name = new char[pairs[i].first.size() + 1];
        strcpy(out[i]->name, pairs[i].first.c_str());
        out[i]->value = new char[pairs[i].second.size() + 1];
        strcpy(out[i]->value, pairs[i].second.c_str());
    }
    return out;
}

// Answers with fixed out-pairs and a fixed status; "Echo" copies its in-argument "Text".
class FixedAction : public UpnpDevAction
{
  public:
    // The pairs are moved into the object, so one action gives the same answer on every call.
    FixedAction(UpnpService* service, const char* name, int status,
                std::vector<std::pair<std::string, std::string>> out)
        : UpnpDevAction(service, name), m_status(status), m_out(std::move(out))
    {
    }
    int DoAction(int argc, Arguments* in, int* outCount, Arguments*** out) override
    {
        // Works on a copy, so that pairs added for Echo do not pile up in m_out from call to call.
        std::vector<std::pair<std::string, std::string>> pairs = m_out;
        if (strcmp(GetName(), "Echo") == 0) {
            // Adds one Result for each argument called Text. Without such an argument Echo answers
            // with no pairs.
            for (int i = 0; i < argc; i++) {
                if (strcmp(in[i].name, "Text") == 0) {
                    pairs.push_back({"Result", in[i].value});
                }
            }
        }
        *outCount = static_cast<int>(pairs.size());
        *out = MakeOut(pairs);
        calls++;
        return m_status;
    }
    // Atomic, so a test may read it while a request runs on another thread.
    std::atomic<int> calls{0};

  private:
    int m_status;
    std::vector<std::pair<std::string, std::string>> m_out;
};

inline UpnpServiceRegistry& Registry();
inline int OnAction(const char* path, const char* action, int argc, Arguments* args);
inline void OnSubscribe(const char* path, const char* sid);

// The probe service: the actions of every answer path and five variables, two evented.
class ProbeService : public UpnpService
{
  public:
    ProbeService(const char* controlUrl = "/probe/control", const char* eventUrl = "/probe/event")
        : UpnpService(kServiceType, controlUrl, eventUrl, OnAction, OnSubscribe)
    {
        // As XML text each & becomes &amp;, which is five bytes: 41000 of them take 205000 bytes,
        // and the 40000 of Amps40000 take 200000.
        const std::string amps(41000, '&');
        add(new FixedAction(this, "Echo", 0, {}));
        add(new FixedAction(this, "Fail2002", VASK_ERR_NO_MEMORY, {}));
        add(new FixedAction(this, "Fail714", 714, {}));
        add(new FixedAction(this, "Fail900", 900, {}));
        add(new FixedAction(this, "Amps", 0, {{"Out", amps}}));
        add(new FixedAction(this, "Amps40000", 0, {{"Out", std::string(40000, '&')}}));
        // A short pair follows the long one, so a test can see what becomes of the pairs after an
        // oversized value.
        add(new FixedAction(this, "CutFirst", 0, {{"First", amps}, {"Second", "fine"}}));
        add(new FixedAction(this, "Markup", 0, {{"A", "<x a=\"1\">&</x>"}, {"B", "plain"}}));
        add(new FixedAction(this, "Pair", 0, {}));
    }
    // Returns null for an unknown name. The cast holds because the constructor adds nothing but
    // FixedAction objects.
    FixedAction* Action(const char* name)
    {
        for (int i = 0; i < m_actionCount; i++) {
            if (strcmp(m_actions[i]->GetName(), name) == 0) {
                return static_cast<FixedAction*>(m_actions[i]);
            }
        }
        return nullptr;
    }
    ~ProbeService() override
    {
        // The actions were made with new in the constructor and are deleted here, so a pointer
        // from Action() must not outlive the service.
        for (int i = 0; i < m_actionCount; i++) {
            delete m_actions[i];
        }
    }
    // Five variables, B and D evented; D's value passes 8192 bytes once escaped.
    void LoadVariables(const std::string& bigValue)
    {
        // Evented and plain variables alternate, so picking out the evented ones has to skip
        // entries before, between and after them.
        UpnpStateVariable* t = GetStateVariable();
        t->AddStateVariable("A", "a-value", false, 0, nullptr, false);
        t->AddStateVariable("B", "b & <b>", true, 0, nullptr, false);
        t->AddStateVariable("C", "c-value", false, 0, nullptr, false);
        t->AddStateVariable("D", bigValue.c_str(), true, 0, nullptr, false);
        t->AddStateVariable("E", "e-value", false, 0, nullptr, false);
    }

  private:
    // There is no bounds check: the array needs room for the nine actions that the constructor
    // adds.
    void add(UpnpDevAction* action) { m_actions[m_actionCount++] = action; }
};

inline UpnpServiceRegistry& Registry()
{
    // Built on first use and shared by all source files that include this header, since the
    // function is inline.
    static UpnpServiceRegistry registry;
    return registry;
}

inline int OnAction(const char* path, const char* action, int argc, Arguments* args)
{
    UpnpService* service = Registry().GetServiceFromControlUrl(path);
    // An unknown path is answered with UPNP_ERR_INVALID and no action runs.
    return service != nullptr ? service->HandleActionRequest(path, action, argc, args) : UPNP_ERR_INVALID;
}

inline void OnSubscribe(const char* path, const char* sid)
{
    UpnpService* service = Registry().GetServiceFromEventSubUrl(path);
    // There is no result to return, so a subscription to an unknown path is simply dropped.
    if (service != nullptr) {
        service->HandleSubscriptionRequest(path, sid);
    }
}

} // namespace devtest

#endif
