// The process-wide streaming server: owns its configuration, the connection list and the
// running HTTP server, and starts, stops, restarts and destroys it under one global lock.
#ifndef ORVEK_H
#define ORVEK_H

#include <stdint.h>

#include <atomic>

#include "NurbHttpServer.h"
#include "OrvekConnectionList.h"
#include "OrvekInit.h"
#include "orvekSemaphore.h"

// Init and Destroy run on one thread (the media server's dispatch thread); workers read the
// singleton and its configuration without the lock while the server runs, and every stop
// waits for them before anything is deleted.
class Orvek
{
  public:
    // The existing singleton (init is then not taken over), or a new one that keeps init;
    // null when the lock or the connection list cannot be made.
    static Orvek* Init(OrvekInit* init);
    static Orvek* GetInstance() { return m_pInstance.load(); }
    // ORVEK_ERR_FAILURE without a lock; else stops and deletes the singleton and the lock. 0.
    static int Destroy();

    OrvekInit* GetDevInit() const { return m_init; }
    OrvekConnectionList* GetConnectionList() const { return m_connectionList; }

    // 0; ORVEK_ERR_FAILURE when running already or when the server does not start;
    // VASK_ERR_NO_MEMORY for the address list.
    int StartHttpServer();
    // Stops a running server (handlers in progress too) and cleans the connection list; 0
    // when one was running, else ORVEK_ERR_FAILURE.
    int StopHttpServer();
    // Stop, new interface and port, start. This singleton, or null when the change failed
    // (the server then stays stopped).
    Orvek* Restart(const char* interfaceName, uint16_t port);

    Orvek(const Orvek&) = delete;
    Orvek& operator=(const Orvek&) = delete;

  private:
    Orvek();
    ~Orvek();
    int init();

    OrvekInit* m_init;
    OrvekConnectionList* m_connectionList;
    NurbHttpServer* m_server; // the running server (owned by m_init), null while stopped

    static std::atomic<Orvek*> m_pInstance;
    static orvekSemaphore* m_pSemaphore;
};

#endif
