// Test mediator: an action object that deletes real files and records what it was asked,
// and a factory that builds the real client, server and launcher over it. Header only.
#ifndef PIRL_TEST_MEDIATOR_H
#define PIRL_TEST_MEDIATOR_H

#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "PirlTestMdbRecords.h"
#include "VaskImsMediatorAction.h"
#include "VaskImsMediatorFactory.h"
#include "VaskMutex.h"

// Carries out the mediator's requests on real files and test records while logging them for later
// checks. PirlTestMediatorFactory passes one such action to both the client and the server it
// builds, so their calls end up in the same lists and the same record count. The logs are written
// under m_mutex and read as copies under it, so a test can look at them while other threads work.
// The factory does not own the action, which must outlive it.
class PirlTestMediatorAction : public VaskImsMediatorAction
{
  public:
    // One logged upload, held as strings so that it stays readable after the resource record is
    // destroyed.
    struct Succeeded {
        std::string importPath, root, size, value;
    };

    int uploadSucceeded(MdbDataRegistResource* resource, const unsigned char* importPath,
                        const char* contentsRoot, const char* sizeText) override
    {
        VaskMutexGuard database(m_databaseLock); // as the database's lock: under the upload list's
        // Taken after the database lock in both writers, so the order is the same; the readers
        // below need only this one.
        std::lock_guard<std::mutex> g(m_mutex);
        m_succeeded.push_back(
            {reinterpret_cast<const char*>(importPath), contentsRoot, sizeText, PirlText(resource->m_value)});
        return 0;
    }
    // Logs the path before trying to unlink it, so Deleted() also lists files that could not be
    // removed. Such a failure returns 2000.
    int deleteFile(const char* path) override
    {
        VaskMutexGuard database(m_databaseLock);
        std::lock_guard<std::mutex> g(m_mutex);
        m_deleted.push_back(path);
        return unlink(path) == 0 ? 0 : 2000;
    }
    int CreateRegistDataObject(MdbDataRegistObject** object) override
    {
        *object = new PirlTestRegistObject;
        m_records++;
        return 0;
    }
    int DestroyRegistDataObject(MdbDataRegistObject* object) override
    {
        delete object;
        m_records--;
        return 0;
    }
    int CreateRegistDataResource(MdbDataRegistResource** resource) override
    {
        // Tested before anything is made, so a forced failure leaves both *resource and m_records
        // as they were.
        if (m_failResource.load())
            return 2000;
        *resource = new PirlTestRegistResource;
        m_records++;
        return 0;
    }
    int DestroyRegistDataResource(MdbDataRegistResource* resource) override
    {
        delete resource;
        m_records--;
        return 0;
    }
    // An empty m_root is reported as null, which lets a test play an application without a
    // contents root.
    const char* GetContentsRoot() override { return m_root.empty() ? nullptr : m_root.c_str(); }

    // Returns a copy, because a reference would be read after the lock is released.
    std::vector<std::string> Deleted()
    {
        std::lock_guard<std::mutex> g(m_mutex);
        return m_deleted;
    }
    std::vector<Succeeded> SucceededCalls()
    {
        std::lock_guard<std::mutex> g(m_mutex);
        return m_succeeded;
    }

    std::string m_root = "/tmp";
    // Objects and resources share this count, so one of each gives 2, and 0 means that all were
    // given back.
    std::atomic<int> m_records{0}; // made and not yet destroyed
    std::atomic<bool> m_failResource{false};

  private:
    // Has the rank of the real database lock, so taking it while holding other ranked locks
    // exercises the same order as in the application.
    VaskMutex m_databaseLock{VASK_LOCK_RANK_IMS_DATABASE, "test database"};
    std::mutex m_mutex;
    std::vector<std::string> m_deleted;
    std::vector<Succeeded> m_succeeded;
};

// The real mediator ends over one action; each step of Initialize can be made to fail.
class PirlTestMediatorFactory : public VaskImsMediatorFactory
{
  public:
    explicit PirlTestMediatorFactory(VaskImsMediatorAction* action) : m_action(action) {}
    // Called here because the Destroy methods below are virtual: from the base destructor they
    // would no longer reach this class.
    ~PirlTestMediatorFactory() override { Finalize(); }

    VaskImsMediatorClient* CreateClient() override
    {
        // A null client stands for a failed creation; CreateServer does the same with m_noServer.
        return m_noClient ? nullptr : new VaskImsMediatorClient(nullptr, m_action);
    }
    int DestroyClient() override
    {
        delete m_client;
        return 0;
    }
    VaskImsMediatorServer* CreateServer(vaskImsMediatorUploadList* list) override
    {
        return m_noServer ? nullptr : new VaskImsMediatorServer(list, m_action);
    }
    int DestroyServer() override
    {
        delete m_server;
        return 0;
    }
    VaskImsMediatorServerLauncher* CreateLauncher(VaskImsMediatorServer* server) override
    {
        return new VaskImsMediatorServerLauncher(server);
    }
    int DestroyLauncher() override
    {
        delete m_launcher;
        return 0;
    }
    VaskImsMediatorServer* Server() const { return m_server; }

    // Set these before Initialize to make the step fail.
    bool m_noClient = false;
    bool m_noServer = false;

  private:
    // Borrowed; nothing here deletes it.
    VaskImsMediatorAction* m_action;
};

#endif
