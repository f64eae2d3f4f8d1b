// The demo's hosted device: a binary light with one SwitchPower service (GetStatus,
// SetTarget and the evented Status variable), built from the device framework's classes.
// Used by the demo program and by the interoperability test.
#ifndef PIRL_DEMO_SWITCH_H
#define PIRL_DEMO_SWITCH_H

#include <stdio.h>
#include <string.h>

#include <memory>
#include <new>
#include <string>

#include "UpnpDev.h"
#include "UpnpDevAction.h"
#include "UpnpDevice.h"
#include "UpnpMmUtil.h"
#include "UpnpService.h"
#include "UpnpServiceRegistry.h"
#include "UpnpStatus.h"
#include "VaskStatus.h"
#include "VaskUuid.h"

namespace pirldemo
{

// Hosts a switch device whose Target and Status variables are set by SetTarget and read by
// GetStatus. DemoSwitch builds the device and its SwitchService and enters the service in a shared
// registry. The framework calls OnAction and OnSubscribe with only a path, which they use to find
// the service there and hand the request on. The paths, service type and names in the texts below
// are used again in the code and have to agree.
const char kDeviceType[] = "urn:schemas-upnp-org:device:BinaryLight:1";
const char kServiceType[] = "urn:schemas-upnp-org:service:SwitchPower:1";
const char kDescriptionPath[] = "/switch/description.xml";
const char kScpdPath[] = "/switch/SwitchPower.xml";
const char kControlPath[] = "/switch/control";
const char kEventPath[] = "/switch/event";

// The argument names are the ones that SetTarget looks for and GetStatus returns, and the two
// variables match the AddStateVariable calls in name, default and eventing. A change on one side
// needs the same change on the other.
const char kScpd[] =
    "<?xml version=\"1.0\"?>\n"
    "<scpd "
    "xmlns=\"urn:schemas-upnp-org:service-1-0\"><specVersion><major>1</major><minor>0</minor></specVersion>"
    "<actionList>"
    "<action><name>SetTarget</name><argumentList><argument><name>newTargetValue</name><direction>in</"
    "direction>"
    "<relatedStateVariable>Target</relatedStateVariable></argument></argumentList></action>"
    "<action><name>GetStatus</name><argumentList><argument><name>ResultStatus</name><direction>out</"
    "direction>"
    "<relatedStateVariable>Status</relatedStateVariable></argument></argumentList></action>"
    "</actionList><serviceStateTable>"
    "<stateVariable sendEvents=\"no\"><name>Target</name><dataType>boolean</dataType>"
    "<defaultValue>0</defaultValue></stateVariable>"
    "<stateVariable sendEvents=\"yes\"><name>Status</name><dataType>boolean</dataType>"
    "<defaultValue>0</defaultValue></stateVariable>"
    "</serviceStateTable></scpd>\n";

// Built anew at each Start, because the UDN can differ between runs. It advertises the same paths
// that the service and the SCPD are registered under.
inline std::string Description(const std::string& udn)
{
    return std::string("<?xml version=\"1.0\"?>\n<root xmlns=\"urn:schemas-upnp-org:device-1-0\">"
                       "<specVersion><major>1</major><minor>0</minor></specVersion><device><deviceType>") +
           kDeviceType +
           "</deviceType><friendlyName>pirl demo switch</friendlyName><manufacturer>pirl</manufacturer>"
           "<modelName>demo switch</modelName><UDN>" +
           udn + "</UDN><serviceList><service><serviceType>" + kServiceType +
           "</serviceType><serviceId>urn:upnp-org:serviceId:SwitchPower</serviceId><SCPDURL>" + kScpdPath +
           "</SCPDURL><controlURL>" + kControlPath + "</controlURL><eventSubURL>" + kEventPath +
           "</eventSubURL></service></serviceList></device></root>\n";
}

// Receives one line per answered action, on the HTTP worker that answered it.
typedef void (*ActionLog)(const char* line);

// The callbacks are plain functions with no object of their own, so they reach the services
// through this one instance. It is created on first use and shared by all files that include the
// header.
inline UpnpServiceRegistry& Registry()
{
    static UpnpServiceRegistry registry;
    return registry;
}

// A path that no registered service claims gives UPNP_ERR_INVALID, which is also the answer once
// Stop has unregistered the service.
inline int OnAction(const char* path, const char* action, int argc, Arguments* args)
{
    UpnpService* service = Registry().GetServiceFromControlUrl(path);
    return service != nullptr ? service->HandleActionRequest(path, action, argc, args) : UPNP_ERR_INVALID;
}

// There is no result to return, so a subscription for an unknown path is dropped silently.
inline void OnSubscribe(const char* path, const char* sid)
{
    UpnpService* service = Registry().GetServiceFromEventSubUrl(path);
    if (service != nullptr) {
        service->HandleSubscriptionRequest(path, sid);
    }
}

// One out-argument list of a single pair, allocated as the service frees it.
inline int MakeOut(const char* name, const char* value, int* outCount, Arguments*** out)
{
    // Both pieces stay owned here until the strings exist, so an early return frees them. outCount
    // and out are written only on success.
    std::unique_ptr<Arguments*[]> list(new (std::nothrow) Arguments*[1]);
    std::unique_ptr<Arguments> arg(new (std::nothrow) Arguments{nullptr, nullptr});
    if (!list || !arg) {
        return VASK_ERR_NO_MEMORY;
    }
    arg->name = UpnpMmUtilCreateCopyString(name);
    arg->value = UpnpMmUtilCreateCopyString(value);
    if (arg->name == nullptr || arg->value == nullptr) {
        // Arguments holds raw pointers, so the strings are deleted by hand. One of them may be
        // null, which delete[] accepts.
        delete[] arg->name;
        delete[] arg->value;
        return VASK_ERR_NO_MEMORY;
    }
    list[0] = arg.release();
    *out = list.release();
    *outCount = 1;
    return 0;
}

class SwitchService : public UpnpService
{
  public:
    // The values are positions in the state table, so they must follow the order of the
    // AddStateVariable calls: Target first, then Status.
    enum { TARGET = 0, STATUS = 1 };

    explicit SwitchService(ActionLog log)
        : UpnpService(kServiceType, kControlPath, kEventPath, OnAction, OnSubscribe), m_log(log),
          m_getStatus(this), m_setTarget(this)
    {
        // The table takes pointers to members of this object, so they are valid only as long as
        // the service itself.
        m_actions[m_actionCount++] = &m_getStatus;
        m_actions[m_actionCount++] = &m_setTarget;
        UpnpStateVariable* table = GetStateVariable();
        // A constructor cannot return a code, so the first failing step clears m_isReady, which
        // DemoSwitch::Start checks through IsReady.
        if (table == nullptr || SetScpd(kScpd) != 0 ||
            table->AddStateVariable("Target", "0", false, 0, nullptr, false) != 0 ||
            table->AddStateVariable("Status", "0", true, 0, nullptr, false) != 0) {
            m_isReady = false;
        }
    }

    // The log is optional: a null ActionLog drops the line.
    void Log(const char* line) const
    {
        if (m_log != nullptr) {
            m_log(line);
        }
    }

  private:
    class GetStatus : public UpnpDevAction
    {
      public:
        explicit GetStatus(SwitchService* service) : UpnpDevAction(service, "GetStatus"), m_switch(service) {}
        int DoAction(int, Arguments*, int* outCount, Arguments*** out) override
        {
            // GetValue hands over an array that the caller must delete, hence the unique_ptr. A
            // null result is reported as VASK_ERR_NO_MEMORY and logged as "?".
            std::unique_ptr<char[]> status(m_switch->GetStateVariable()->GetValue(STATUS));
            int rc = status ? MakeOut("ResultStatus", status.get(), outCount, out) : VASK_ERR_NO_MEMORY;
            std::string line = std::string("answered GetStatus: ResultStatus=") +
                               (status ? status.get() : "?") + " to " +
                               (m_switch->GetSoapClientAddress() ? m_switch->GetSoapClientAddress() : "?");
            m_switch->Log(line.c_str());
            return rc;
        }

      private:
        SwitchService* m_switch;
    };

    class SetTarget : public UpnpDevAction
    {
      public:
        explicit SetTarget(SwitchService* service) : UpnpDevAction(service, "SetTarget"), m_switch(service) {}
        // SetTarget has no out arguments, so the outputs are cleared first and hold on every
        // return.
        int DoAction(int argc, Arguments* in, int* outCount, Arguments*** out) override
        {
            *outCount = 0;
            *out = nullptr;
            const char* value = nullptr;
            // If the argument appears more than once, the last one counts.
            for (int i = 0; i < argc; i++) {
                if (strcmp(in[i].name, "newTargetValue") == 0) {
                    value = in[i].value;
                }
            }
            // The value is checked before the table is touched, so a rejected call leaves both
            // variables unchanged.
            if (value == nullptr || !UpnpMmUtilIsBoolean(value)) {
                return UPNP_ERR_DEV_INVALID_ARGS;
            }
            // Whatever boolean spelling came in, the table stores only "1" or "0", and GetStatus
            // answers in that form.
            const char* on = UpnpMmUtilString2Boolean(value) ? "1" : "0";
            UpnpStateVariable* table = m_switch->GetStateVariable();
            table->SetValue(TARGET, on);
            table->SetValue(STATUS, on); // the light follows at once, and the change is evented
            std::string line = std::string("answered SetTarget: newTargetValue=") + value;
            m_switch->Log(line.c_str());
            return 0;
        }

      private:
        SwitchService* m_switch;
    };

    ActionLog m_log;
    // Each action keeps a pointer back to this service, so the service must stay at one place in
    // memory.
    GetStatus m_getStatus;
    SetTarget m_setTarget;
};

// The device with its service: constructed, configured and started in the order the
// framework wants (device, SCPD, service, start), and finished in reverse.
class DemoSwitch
{
  public:
    // Stop resets both pointers, so running it again here after an explicit Stop does nothing.
    ~DemoSwitch() { Stop(); }

    // 0 or the failing step's code. A null UDN gets a fresh one; a restarted device passes its
    // old one, as a real device keeps its UDN.
    int Start(const char* address, unsigned short port, ActionLog log, const char* udn = nullptr)
    {
        if (udn != nullptr) {
            m_udn = udn;
        } else {
            vask_uuid_t uuid;
            // A UUID's text form has 36 characters, so with the terminator it takes 37 of the 40
            // bytes.
            char text[40];
            vask_uuid_generate(uuid);
            vask_uuid_unparse(uuid, text);
            m_udn = std::string("uuid:") + text;
        }
        // The text and the port are kept in members so that the pointers given to UpnpDevice stay
        // valid after Start returns.
        m_description = Description(m_udn);
        // The largest port, 65535, needs five digits and a terminator, which fit in the 8 bytes.
        snprintf(m_port, sizeof m_port, "%u", port);
        m_location = std::string("http://") + address + ":" + m_port + kDescriptionPath;
        m_device.reset(new (std::nothrow) UpnpDevice(address, m_port, nullptr, kDescriptionPath,
                                                     m_description.c_str(), nullptr));
        if (!m_device || !m_device->IsMemoryAllocated()) {
            return VASK_ERR_NO_MEMORY;
        }
        int rc = UpnpSsdpRegisterServiceDescription(kScpdPath, kScpd);
        if (rc == 0) {
            rc = m_device->SetDeviceInfo("Linux", "6", "pirl-demo", "1.0");
        }
        if (rc != 0) {
            // A failed step returns without undoing the earlier ones. Stop, or the destructor,
            // takes down whatever was made.
            return rc;
        }
        m_service.reset(new (std::nothrow) SwitchService(log));
        if (!m_service || !m_service->IsReady()) {
            return UPNP_ERR_NOT_INITIALISED;
        }
        // The service is registered before the device starts, so that the first request already
        // finds it.
        rc = Registry().RegisterService(m_service.get());
        return rc != 0 ? rc : m_device->StartDevice();
    }

    void Stop()
    {
        if (m_service) {
            // Unregistering comes first, so that new lookups by path fail while the device is
            // being finished. The service object is deleted only after FinishDevice has returned.
            Registry().UnregisterService(m_service.get());
        }
        if (m_device) {
            m_device->FinishDevice();
        }
        m_service.reset();
        m_device.reset();
    }

    // The UDN outlives Stop, so it can be passed to the next Start to bring the same device back.
    const std::string& Udn() const { return m_udn; }
    const std::string& Location() const { return m_location; }
    // Null before Start has made the service and after Stop. DemoSwitch keeps ownership.
    SwitchService* Service() const { return m_service.get(); }

  private:
    std::string m_udn;
    std::string m_description;
    std::string m_location;
    char m_port[8] = "";
    std::unique_ptr<UpnpDevice> m_device;
    std::unique_ptr<SwitchService> m_service;
};

} // namespace pirldemo

#endif
