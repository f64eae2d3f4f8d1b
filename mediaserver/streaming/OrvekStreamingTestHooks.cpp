// The streaming layer's test seams; the defaults are the production values.
#include "OrvekStreamingTestHooks.h"

#include <atomic>

namespace
{
// Keeps the layer's time-outs and the list switch in process-wide atomics, so one thread can
// change them while others read them without a lock. A time of 0 or less puts the production
// constant back.
const int kServerTimeoutMs = 5000;
const int kUploadStepMs = 5000;
const int kUploadLimitMs = 309999;
std::atomic<int> g_serverTimeoutMs{kServerTimeoutMs};
std::atomic<int> g_uploadStepMs{kUploadStepMs};
std::atomic<int> g_uploadLimitMs{kUploadLimitMs};
std::atomic<bool> g_hideList{false};
} // namespace

void orvekTestSetServerTimeoutMs(int ms)
{
    g_serverTimeoutMs.store(ms > 0 ? ms : kServerTimeoutMs);
}
int orvekTestServerTimeoutMs()
{
    return g_serverTimeoutMs.load();
}
void orvekTestSetUploadWait(int stepMs, int limitMs)
{
    // The two stores are separate, so a reader between them can pair the new step with the old
    // limit.
    g_uploadStepMs.store(stepMs > 0 ? stepMs : kUploadStepMs);
    g_uploadLimitMs.store(limitMs > 0 ? limitMs : kUploadLimitMs);
}
int orvekTestUploadWaitStepMs()
{
    return g_uploadStepMs.load();
}
int orvekTestUploadWaitLimitMs()
{
    return g_uploadLimitMs.load();
}
void orvekTestHideConnectionList(bool hide)
{
    g_hideList.store(hide);
}
bool orvekTestConnectionListHidden()
{
    return g_hideList.load();
}
