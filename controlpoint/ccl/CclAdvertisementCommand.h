// One SSDP advertisement the control point acts on, as a runnable command for the
// advertisement or M-SEARCH executor: its client, its key (the UDN, or the search target),
// its kind and a stopped flag that a later byebye sets on a waiting alive.
#ifndef CCL_ADVERTISEMENT_COMMAND_H
#define CCL_ADVERTISEMENT_COMMAND_H

#include <stdint.h>

#include <atomic>

#include "CclCommandClient.h"
#include "VaskString.h"
#include "VaskThreadRunnable.h"

class CclAdvertisementCommand : public VaskThreadRunnable
{
  public:
    enum { KIND_ALIVE = 1, KIND_BYEBYE = 2, KIND_MSEARCH = 3 };

    // The client is not owned. The key is copied (null stays null).
    CclAdvertisementCommand(CclCommandClient* client, const char* key, int kind);
    ~CclAdvertisementCommand() override {}

    CclAdvertisementCommand(const CclAdvertisementCommand&) = delete;
    CclAdvertisementCommand& operator=(const CclAdvertisementCommand&) = delete;

    // Nothing for a stopped command; otherwise Execute. Always 0.
    int Run() override;
    void Stop() override = 0;
    virtual void Execute() = 0;

    // False when the key could not be copied.
    bool IsMemoryAllocated() const { return m_allocated; }
    CclCommandClient* GetClient() const { return m_client; }
    VaskString const& GetKey() const { return m_key; }
    int GetKind() const { return m_kind; }
    // A stopped command is not executed and does not report. The queue marks a waiting alive
    // under its mutex; the worker reads the flag after taking the command.
    bool IsStopped() const { return m_stopped.load(); }
    void MarkStopped() { m_stopped.store(true); }

  protected:
    CclCommandClient* m_client;
    VaskString m_key;
    int32_t m_kind;
    std::atomic<bool> m_stopped;
    bool m_allocated;
};

#endif
