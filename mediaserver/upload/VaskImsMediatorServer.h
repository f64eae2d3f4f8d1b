// The serving end of the upload mediator: the auto-delete thread that ages out
// registrations whose upload never started, the clean-up of uploads left incomplete, and a
// receive thread that ends at once (there is no socket). Its launcher starts and stops it.
#ifndef VASK_IMS_MEDIATOR_SERVER_H
#define VASK_IMS_MEDIATOR_SERVER_H

#include <atomic>

#include "PplThread.h"
#include "VaskImsMediator.h"

class VaskImsMediatorServer : public VaskImsMediator
{
  public:
    static const unsigned int m_AGEING_PERIOD_MS = 1000;

    VaskImsMediatorServer(vaskImsMediatorUploadList* uploadList, VaskImsMediatorAction* action);
    // Joins the threads and forgets its bindings.
    ~VaskImsMediatorServer() override;

    int CleanUp() override;
    int CreateCleanUpThread() override;
    int CreateAutoDeleteThread() override;
    int CreateRecvThread() override;
    // The auto-delete loop: one ageing pass every m_AGEING_PERIOD_MS while running.
    int autoDelete() override;
    int recv(char* buffer, int size) override;
    // Clears the running flag, then joins every started thread. 0.
    int Join() override;
    int joinCleanUpThread() override;
    int joinAutoDeleteThread() override;
    int joinRecvThread() override;

    // One ageing pass: the paths of the registrations that aged out are copied under the
    // upload list's lock, then action 7 runs for each with the lock free (it takes it
    // itself). A message that cannot be made ends the pass; the next one tries again.
    // 0, or the first failure of the pass.
    int AgeRecords();

  private:
    static void* autoDeleteMain(void* self);
    static void* cleanUpMain(void* self);
    static void* recvMain(void* self);
    int join(PplThread* thread, bool* started);

    vaskImsMediatorUploadList* m_uploadList;
    VaskImsMediatorAction* m_action;
    PplThread m_cleanUpThread;
    PplThread m_autoDeleteThread;
    PplThread m_recvThread;
    bool m_cleanUpStarted;
    bool m_autoDeleteStarted;
    bool m_recvStarted;
    // Written by Join, read by the auto-delete loop.
    std::atomic<bool> m_running;
};

// Starts the server's threads (not the clean-up thread) and stops them.
class VaskImsMediatorServerLauncher
{
  public:
    explicit VaskImsMediatorServerLauncher(VaskImsMediatorServer* server);
    virtual ~VaskImsMediatorServerLauncher();

    VaskImsMediatorServerLauncher(const VaskImsMediatorServerLauncher&) = delete;
    VaskImsMediatorServerLauncher& operator=(const VaskImsMediatorServerLauncher&) = delete;

    virtual int Start();
    virtual int Stop();
    VaskImsMediatorServer* GetServer() const { return m_server; }

  private:
    VaskImsMediatorServer* m_server;
};

#endif
