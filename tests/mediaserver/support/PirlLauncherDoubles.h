// Test doubles around the media server's launcher: one ordered log of what the streaming
// launcher, the device, the description and the control interface's callbacks saw, a
// streaming launcher with scripted results, and a device over the real device stack whose
// start is scripted (it never opens a socket).
#ifndef PIRL_LAUNCHER_DOUBLES_H
#define PIRL_LAUNCHER_DOUBLES_H

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "PirlRecordingDeviceDescription.h"
#include "UpnpDevice.h"
#include "VaskImsInterface.h"
#include "VaskImsLauncher.h"
#include "VaskImsSSLauncher.h"

// Lets a test run the launcher's state machine without a network and compare what happened, in
// order, across all its partners. The doubles and the notification callbacks write short entries
// into one shared log, so "ss.start" before "dev.new" can be checked directly. They hold the log
// by reference or pointer, and it must outlive them. The test launcher replaces only the making of
// the device and otherwise runs the real dispatch code. Recorded data is guarded by mutexes and
// returned as copies, because it is written on the dispatch thread while the test reads it.
class PirlCallLog
{
  public:
    void Add(const std::string& entry)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_entries.push_back(entry);
    }
    // Empties the log as it reads, so the next phase of a test sees its own entries only; Copy
    // leaves the log as it is.
    std::vector<std::string> Take()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        std::vector<std::string> out;
        out.swap(m_entries);
        return out;
    }
    std::vector<std::string> Copy()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_entries;
    }
    size_t Count(const std::string& entry)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        size_t n = 0;
        for (const std::string& e : m_entries) {
            // Counts whole entries, not parts: "error 5" does not match "error 50".
            n += e == entry ? 1 : 0;
        }
        return n;
    }

  private:
    std::mutex m_lock;
    std::vector<std::string> m_entries;
};

// Stands in for the streaming server: Init and Start return what the test has set, and Stop
// succeeds each time.
class PirlRecordingSsLauncher : public VaskImsSSLauncher
{
  public:
    explicit PirlRecordingSsLauncher(PirlCallLog& log) : m_log(log) {}

    int Init(const char*, const char*, const char*, const char*, const PometDeviceInformation*, const char*,
             VaskHttpNac*) override
    {
        m_log.Add("ss.init");
        return m_initResult;
    }
    int Start(const VaskImsNwAddress* list, unsigned int count) override
    {
        m_log.Add("ss.start");
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_started.clear();
            for (unsigned int i = 0; i < count; ++i) {
                m_started.push_back(std::string(list[i].ipAddress) + ":" + std::to_string(list[i].port));
            }
        }
        // Called with m_lock released, so the hook may call Started() without blocking itself.
        if (m_onStart) {
            m_onStart();
        }
        // Read after the hook, which can therefore still decide the result of this very start.
        return m_startResult;
    }
    int Stop() override
    {
        m_log.Add("ss.stop");
        return 0;
    }
    std::vector<std::string> Started()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_started;
    }

    // Not atomic, unlike the start result, so set it before the dispatch thread can call Init.
    int m_initResult = 0;
    // Atomic because a test may change it between starts while the dispatch thread is running.
    std::atomic<int> m_startResult{0};
    std::function<void()> m_onStart; // runs inside Start on the dispatch thread

  private:
    PirlCallLog& m_log;
    std::mutex m_lock;
    std::vector<std::string> m_started;
};

// Keeps the real device's construction and finish but replaces its start, and logs its whole life
// from "dev.new" to "dev.delete".
class PirlScriptedDevice : public UpnpDevice
{
  public:
    PirlScriptedDevice(const UpnpAddress* addresses, unsigned int count, const char* root, const char* path,
                       const char* text, PirlCallLog& log, int startResult)
        : UpnpDevice(addresses, count, root, path, text, nullptr), m_log(log), m_startResult(startResult)
    {
        m_log.Add("dev.new");
    }
    // Logged before the base destructor runs, so entries made during the base's teardown would
    // come after it.
    ~PirlScriptedDevice() override { m_log.Add("dev.delete"); }
    int StartDevice() override
    {
        m_log.Add("dev.start");
        // The base's StartDevice is deliberately not called; this is what keeps sockets closed.
        return m_startResult;
    }
    int FinishDevice() override
    {
        m_log.Add("dev.finish");
        // The real finish still runs, after the entry is written.
        return UpnpDevice::FinishDevice();
    }

  private:
    PirlCallLog& m_log;
    int m_startResult;
};

class PirlLoggingDescription : public PirlRecordingDeviceDescription
{
  public:
    explicit PirlLoggingDescription(PirlCallLog& log) : m_log(log)
    {
        // A short, well-formed description of one MediaServer:1 device, set in the constructor so
        // that it is there before the launcher first asks for it.
        m_document = "<?xml version=\"1.0\"?>"
                     "<root xmlns=\"urn:schemas-upnp-org:device-1-0\">"
                     "<specVersion><major>1</major><minor>0</minor></specVersion><device>"
                     "<deviceType>urn:schemas-upnp-org:device:MediaServer:1</deviceType>"
                     "<friendlyName>Name</friendlyName><manufacturer>M</manufacturer>"
                     "<modelName>T</modelName><UDN>uuid:00000000-0000-0000-0000-020000000001</UDN>"
                     "</device></root>";
    }
    int ModifyFriendlyName(const char* name) override
    {
        // Logged before the base acts, so the attempt shows whatever the base returns. The name
        // must not be null, as it is appended to a string.
        m_log.Add(std::string("fn ") + name);
        return PirlRecordingDeviceDescription::ModifyFriendlyName(name);
    }

  private:
    PirlCallLog& m_log;
};

// The launcher with its device made by PirlScriptedDevice; records the state after every
// dispatched event and the addresses each device was given.
class PirlTestLauncher : public VaskImsLauncher
{
  public:
    PirlTestLauncher(VaskFsmEventDispatcher* dispatcher, VaskImsDeviceDescription* description,
                     VaskImsSSLauncher* ss, PirlCallLog& log)
        : VaskImsLauncher(nullptr, nullptr, dispatcher, description, nullptr, ss), m_log(log)
    {
    }
    void Dispatch(const VaskFsmEvent& event) override
    {
        // The base runs first, so the state noted is the one the event led to. The lock is taken
        // only afterwards: createMediaServer takes the same mutex, and holding it across a
        // dispatch that makes a device would deadlock.
        VaskImsLauncher::Dispatch(event);
        std::lock_guard<std::mutex> lock(m_lock);
        m_states.push_back(GetCurrentState());
    }
    // One entry per dispatched event, oldest first, including events that left the state
    // unchanged.
    std::vector<uint32_t> States()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_states;
    }
    std::vector<std::string> DeviceAddresses()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_addresses;
    }

    // Read when a device is made, so a change applies to the next device and not to one that
    // already exists.
    std::atomic<int> m_deviceStartResult{0};
    // Reported beside the device and independent of it: with false the launcher receives an object
    // together with the news that its initialisation failed.
    std::atomic<bool> m_deviceInitialised{true};

  protected:
    UpnpDevice* createMediaServer(const UpnpAddress* addresses, unsigned int count, const char* root,
                                  const char* path, const char* text, bool* initialised) override
    {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            // Replaced for each new device, so DeviceAddresses describes the latest one.
            m_addresses.clear();
            for (unsigned int i = 0; i < count; ++i) {
                m_addresses.push_back(std::string(addresses[i].ipAddress) + ":" +
                                      std::to_string(addresses[i].port));
            }
        }
        *initialised = m_deviceInitialised.load();
        // With nothrow a failed allocation gives the launcher a null pointer instead of an
        // exception.
        return new (std::nothrow)
            PirlScriptedDevice(addresses, count, root, path, text, m_log, m_deviceStartResult.load());
    }

  private:
    PirlCallLog& m_log;
    std::mutex m_lock;
    std::vector<uint32_t> m_states;
    std::vector<std::string> m_addresses;
};

// Registers start, stop and error callbacks on the control interface that write "started",
// "stopped" and "error <code>" into the log.
inline void PirlLogNotifications(VaskImsInterface& ims, PirlCallLog& log)
{
    // Lambdas without captures can serve as plain callbacks, so the log travels as the user
    // pointer and must stay alive for as long as the callbacks are registered.
    ims.AddStartCallback([](void* user) { static_cast<PirlCallLog*>(user)->Add("started"); }, &log);
    ims.AddStopCallback([](void* user) { static_cast<PirlCallLog*>(user)->Add("stopped"); }, &log);
    // The code is appended in decimal: 5 is logged as "error 5".
    ims.AddErrorCallback(
        [](void* user, int code) { static_cast<PirlCallLog*>(user)->Add("error " + std::to_string(code)); },
        &log);
}

#endif
