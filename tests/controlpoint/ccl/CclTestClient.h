// Test support for the command tests: a client of all three command kinds, shaped as the
// application's control point is (it creates the commands, keeps count of those not yet
// disposed and waits for them when it goes), and a rejection listener that hands refused
// commands to their client.
#ifndef CCL_TEST_CLIENT_H
#define CCL_TEST_CLIENT_H

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "CclAdvertisementCommand.h"
#include "CclAliveCommand.h"
#include "CclByebyeCommand.h"
#include "CclByebyeCommandClient.h"
#include "CclMSearchCommand.h"
#include "CclNac.h"
#include "PirlTestWait.h"
#include "UpnpCpGenericDevice.h"
#include "UpnpGenericCP.h"
#include "VaskStatus.h"
#include "VaskThreadPoolExecutor.h"

namespace ccltest
{

class Client : public CclAliveCommandClient, public CclByebyeCommandClient, public CclMSearchCommandClient
{
  public:
    struct Report {
        int kind;
        std::string key;
        int error;
        bool hasTree;
    };

    // Neither is owned; without a control point every fetch fails with VASK_ERR_FAILURE.
    Client(CclNac* nac, UpnpGenericCP* cp) : m_nac(nac), m_cp(cp) {}
    // Waits until every command made here was disposed (the executors still run then).
    ~Client() override
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        EXPECT_TRUE(m_cond.wait_for(lock, std::chrono::seconds(30), [this] { return m_pending == 0; }))
            << m_pending << " commands never disposed";
        for (auto& gate : m_gates) {
            delete gate.second;
        }
    }

    CclAliveCommand* NewAlive(const char* udn) { return made(new CclAliveCommand(this, udn)); }
    CclByebyeCommand* NewByebye(const char* udn) { return made(new CclByebyeCommand(this, udn)); }
    CclMSearchCommand* NewMSearch(const char* target, unsigned int mx = 1)
    {
        return made(new CclMSearchCommand(this, target, mx));
    }

    // Commands of this key block in their byebye report or their search until Open(key).
    void Gate(const std::string& key)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_gates[key] = new PirlLatch();
    }
    void Open(const std::string& key)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_gates.at(key)->Open();
    }
    // Commands of this key that started running (and may wait at their gate).
    int Started(const std::string& key)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_started[key];
    }
    // The most commands of one key that ever ran at once.
    int MostAtOnce(const std::string& key)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_mostAtOnce[key];
    }

    void Dispose(CclAdvertisementCommand* command) override
    {
        delete command;
        // Told under the mutex: the waiting destructor may end the client right after.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_disposed.push_back(command);
        --m_pending;
        m_cond.notify_all();
    }
    void CommandPerformed(CclAliveCommand& command, int error) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_reports.push_back({command.GetKind(), key(command), error, command.GetRemoteDevice() != nullptr});
        if (m_onAlive) {
            m_onAlive(command, error);
        }
    }
    UpnpCpGenericDevice* GetCpDevice(char const* udn, int* error) override
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            ++m_fetches;
        }
        if (m_cp == nullptr) {
            *error = VASK_ERR_FAILURE;
            return nullptr;
        }
        return m_cp->GetDevice(udn, error);
    }
    VaskNacState TouchNacEntry(char const* udn) override
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            ++m_touches;
        }
        return m_nac != nullptr ? m_nac->TouchEntry(VaskString(udn)) : VASK_NAC_STATE_NONE;
    }
    void CommandPerformed(CclByebyeCommand& command) override
    {
        run(command);
        std::lock_guard<std::mutex> lock(m_mutex);
        m_reports.push_back({command.GetKind(), key(command), 0, false});
    }
    void CommandPerformed(CclMSearchCommand& command) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_reports.push_back({command.GetKind(), key(command), 0, false});
    }
    void ExecuteMSearch(CclMSearchCommand& command) override { run(command); }

    std::vector<Report> Reports()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_reports;
    }
    int Disposed()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return static_cast<int>(m_disposed.size());
    }
    bool WasDisposed(const CclAdvertisementCommand* command)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const CclAdvertisementCommand* disposed : m_disposed) {
            if (disposed == command) {
                return true;
            }
        }
        return false;
    }
    int Pending()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_pending;
    }
    int Fetches()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_fetches;
    }
    int Touches()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_touches;
    }
    // Runs on the worker inside the alive's report, with the client's mutex held, as the
    // control point's result handling would.
    void OnAlive(std::function<void(CclAliveCommand&, int)> handler)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_onAlive = handler;
    }

  private:
    template <typename T> T* made(T* command)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_pending;
        return command;
    }
    static std::string key(const CclAdvertisementCommand& command)
    {
        return command.GetKey().IsNull() ? "(null)" : command.GetKey().CStr();
    }
    // Counts the command as running for its key and waits at the key's gate, if any.
    void run(CclAdvertisementCommand& command)
    {
        const std::string k = key(command);
        PirlLatch* gate = nullptr;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            ++m_started[k];
            int& running = m_running[k];
            ++running;
            if (running > m_mostAtOnce[k]) {
                m_mostAtOnce[k] = running;
            }
            auto it = m_gates.find(k);
            gate = it != m_gates.end() ? it->second : nullptr;
        }
        if (gate != nullptr) {
            EXPECT_TRUE(gate->Wait(30000)) << "gate of " << k << " never opened";
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        --m_running[k];
    }

    CclNac* m_nac;
    UpnpGenericCP* m_cp;
    std::mutex m_mutex;
    std::condition_variable m_cond;
    int m_pending = 0;
    int m_fetches = 0;
    int m_touches = 0;
    std::vector<Report> m_reports;
    std::vector<const CclAdvertisementCommand*> m_disposed; // addresses only, never dereferenced
    std::map<std::string, PirlLatch*> m_gates;
    std::map<std::string, int> m_started;
    std::map<std::string, int> m_running;
    std::map<std::string, int> m_mostAtOnce;
    std::function<void(CclAliveCommand&, int)> m_onAlive;
};

// Hands a refused command to its client, as the application's listener does.
class Rejections : public VaskRejectedExecutionListener
{
  public:
    void RejectedExecution(VaskThreadRunnable* task, VaskThreadPoolExecutor&) override
    {
        if (task == nullptr) {
            return;
        }
        ++count;
        CclAdvertisementCommand* command = static_cast<CclAdvertisementCommand*>(task);
        command->GetClient()->Dispose(command);
    }
    std::atomic<int> count{0};
};

} // namespace ccltest

#endif
