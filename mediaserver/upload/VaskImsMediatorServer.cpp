// The mediator's serving end and its threads.
#include "VaskImsMediatorServer.h"

#include <memory>
#include <new>

#include "PplLog.h"
#include "VaskStatus.h"

namespace
{
// Runs the timed and background work of the upload mediator on threads that call back into one
// server object. The static entry functions receive the server as their argument and hand over to
// its methods; the auto-delete loop turns aged registrations into delete actions. A started flag
// for each thread tells whether its handle may be joined, while the atomic running flag ends the
// loop. Join lowers that flag before it waits, and the destructor joins before anything the
// threads use goes away.
const int kThreadPriority = 127;
const int kThreadStackSize = 1048576;
// With a period of 1000 ms the loop sleeps 20 slices of 50 ms, so a stop request is seen after
// about one slice.
const unsigned int kSleepSliceMs = 50;
const unsigned int kDeleteRecordAction = 7;
const unsigned int kCleanUpAction = 6;
} // namespace

VaskImsMediatorServer::VaskImsMediatorServer(vaskImsMediatorUploadList* uploadList,
                                             VaskImsMediatorAction* action)
    : VaskImsMediator(uploadList, action), m_uploadList(uploadList), m_action(action), m_cleanUpThread(),
      m_autoDeleteThread(), m_recvThread(), m_cleanUpStarted(false), m_autoDeleteStarted(false),
      m_recvStarted(false), m_running(true)
{
}

VaskImsMediatorServer::~VaskImsMediatorServer()
{
    // The threads run on this object and reach the list and action through it, so they must have
    // ended before the bindings are dropped.
    Join();
    Unbind(m_uploadList, m_action);
}

int VaskImsMediatorServer::CleanUp()
{
    return DoAction(kCleanUpAction, nullptr, this);
}

void* VaskImsMediatorServer::autoDeleteMain(void* self)
{
    static_cast<VaskImsMediatorServer*>(self)->autoDelete();
    return nullptr;
}

void* VaskImsMediatorServer::cleanUpMain(void* self)
{
    static_cast<VaskImsMediatorServer*>(self)->CleanUp();
    return nullptr;
}

void* VaskImsMediatorServer::recvMain(void* self)
{
    // A failed allocation gives null instead of an exception, which must not leave a thread's
    // entry function; the thread then ends without receiving.
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[m_MESSAGE_SIZE]);
    if (buffer) {
        static_cast<VaskImsMediatorServer*>(self)->recv(buffer.get(), m_MESSAGE_SIZE);
    }
    return nullptr;
}

int VaskImsMediatorServer::CreateCleanUpThread()
{
    if (m_cleanUpStarted) {
        return VASK_ERR_STATE;
    }
    int result = PplThreadCreate(&m_cleanUpThread, cleanUpMain, this, kThreadPriority, kThreadStackSize);
    // Set only when the thread exists, so that join never waits on a handle that was not filled
    // in.
    m_cleanUpStarted = result == PPL_STATUS_OK;
    return result;
}

int VaskImsMediatorServer::CreateAutoDeleteThread()
{
    if (m_autoDeleteStarted) {
        return VASK_ERR_STATE;
    }
    // Must come before the thread is created: the loop tests the flag first and would end at once
    // if it were still false.
    m_running.store(true); // also after an earlier Join
    int result =
        PplThreadCreate(&m_autoDeleteThread, autoDeleteMain, this, kThreadPriority, kThreadStackSize);
    m_autoDeleteStarted = result == PPL_STATUS_OK;
    return result;
}

int VaskImsMediatorServer::CreateRecvThread()
{
    // The flag stays set after the thread has returned, so a new receive thread is refused until
    // the old one has been joined.
    if (m_recvStarted) {
        return VASK_ERR_STATE;
    }
    int result = PplThreadCreate(&m_recvThread, recvMain, this, kThreadPriority, kThreadStackSize);
    m_recvStarted = result == PPL_STATUS_OK;
    return result;
}

int VaskImsMediatorServer::autoDelete()
{
    while (m_running.load()) {
        // Sleep in slices, so that Join does not wait out a whole period.
        for (unsigned int slept = 0; slept < m_AGEING_PERIOD_MS && m_running.load(); slept += kSleepSliceMs) {
            PplThreadSleep(kSleepSliceMs);
        }
        // The sleep also ends when Join clears the flag; leaving here avoids starting another pass
        // during a stop.
        if (!m_running.load()) {
            break;
        }
        (void)AgeRecords();
    }
    return VASK_OK;
}

int VaskImsMediatorServer::AgeRecords()
{
    vaskImsMediatorUploadList* list = GetUploadList();
    if (list == nullptr) {
        return VASK_ERR_FAILURE;
    }
    VaskArrayListT<vaskImsExpiredRecord> expired(1);
    int result;
    {
        vaskImsUploadListGuard guard(list);
        // On VASK_ERR_NO_MEMORY the records collected so far are still handled below, and the
        // error is returned at the end.
        result = list->UpdateTime(&expired);
    }
    const ContextID context{0, 0};
    for (int i = 0; i < expired.size(); ++i) {
        // The second entry is null for a registration without an IFO path; the count passed stays
        // 2.
        const char* arguments[] = {expired.get(i).filePath, expired.get(i).ifoFilePath};
        VaskCsvString* message = nullptr;
        int built = BuildMessage(context, kDeleteRecordAction, arguments, 2, &message);
        if (built != VASK_OK) {
            PPL_LOG(PPL_LOG_WARN, "upload ageing: no message (%d), again at the next pass", built);
            // Keeps an earlier error from UpdateTime, as the first failure of the pass is the one
            // reported.
            if (result == VASK_OK) {
                result = built;
            }
            break;
        }
        // A record that moved on meanwhile answers VASK_ERR_FAILURE, harmlessly.
        (void)DoAction(kDeleteRecordAction, message, this);
        delete message;
    }
    // Reached after the break as well, so the path copies are released however the loop ended.
    vaskImsMediatorUploadList::FreeExpired(&expired);
    return result;
}

int VaskImsMediatorServer::recv(char*, int)
{
    return VASK_ERR_FAILURE;
}

int VaskImsMediatorServer::join(PplThread* thread, bool* started)
{
    // A thread that was never started, or was joined before, counts as success, which lets Join
    // run repeatedly.
    if (!*started) {
        return VASK_OK;
    }
    *started = false;
    return PplThreadJoin(thread) == PPL_STATUS_OK ? VASK_OK : VASK_ERR_FAILURE;
}

int VaskImsMediatorServer::joinCleanUpThread()
{
    return join(&m_cleanUpThread, &m_cleanUpStarted);
}
int VaskImsMediatorServer::joinAutoDeleteThread()
{
    return join(&m_autoDeleteThread, &m_autoDeleteStarted);
}
int VaskImsMediatorServer::joinRecvThread()
{
    return join(&m_recvThread, &m_recvStarted);
}

int VaskImsMediatorServer::Join()
{
    // Must precede the joins: the auto-delete loop ends only on this flag, so joining it first
    // would wait forever.
    m_running.store(false);
    (void)joinCleanUpThread();
    (void)joinAutoDeleteThread();
    (void)joinRecvThread();
    return VASK_OK;
}

// The launcher only borrows the server; its destructor neither stops nor deletes it.
VaskImsMediatorServerLauncher::VaskImsMediatorServerLauncher(VaskImsMediatorServer* server) : m_server(server)
{
}

VaskImsMediatorServerLauncher::~VaskImsMediatorServerLauncher() {}

int VaskImsMediatorServerLauncher::Start()
{
    // The results are dropped, so 0 does not tell that a thread runs. A repeated Start creates no
    // second thread, because the create methods refuse while their flag is set.
    if (m_server != nullptr) {
        (void)m_server->InitServer();
        (void)m_server->CreateAutoDeleteThread();
        (void)m_server->CreateRecvThread();
    }
    return VASK_OK;
}

int VaskImsMediatorServerLauncher::Stop()
{
    if (m_server != nullptr) {
        (void)m_server->Join();
    }
    return VASK_OK;
}
