// The per-thread record of held ranked mutexes and the violation report.
#include "VaskLockRank.h"

#include <stdio.h>
#include <stdlib.h>

#if PIRL_LOCK_RANK

const char* vaskLockRankName(VaskLockRank rank)
{
    static const char* const names[VASK_LOCK_RANK_COUNT] = {
        "none",
        "dms-lifetime",
        "bridge-lifetime",
        "bridge-interface",
        "bridge-holder",
        "nac-table",
        "nac-listener",
        "device-list",
        "device-list-listener",
        "gena-manager",
        "gena-cp-table",
        "gena-subscription",
        "pending",
        "executor",
        "queue",
        "cds-service",
        "upload-list",
        "database",
        "query-bridge",
        "last-error",
        "gena-queue-pointer",
        "gena-queue",
    };
    return rank > VASK_LOCK_RANK_NONE && rank < VASK_LOCK_RANK_COUNT ? names[rank] : names[0];
}

namespace
{

struct Held {
    const void* mutex;
    VaskLockRank rank;
    const char* name;
};

// Ranks only rise along the record, so it never holds more than one entry per rank.
const int kMaxHeld = VASK_LOCK_RANK_COUNT;
thread_local Held t_held[kMaxHeld];
thread_local int t_count = 0;

[[noreturn]] void violation(const Held& held, const void* mutex, VaskLockRank rank, const char* name)
{
    const bool again = held.mutex == mutex;
    fprintf(stderr, "lock rank violation: %s %s (%s) while holding %s (%s)\n", again ? "re-taking" : "taking",
            vaskLockRankName(rank), name != nullptr ? name : "?", vaskLockRankName(held.rank),
            held.name != nullptr ? held.name : "?");
    fflush(stderr);
    abort();
}

} // namespace

void vaskLockRankAcquire(const void* mutex, VaskLockRank rank, const char* name)
{
    if (rank <= VASK_LOCK_RANK_NONE || rank >= VASK_LOCK_RANK_COUNT) {
        return;
    }
    for (int i = 0; i < t_count; ++i) {
        if (t_held[i].mutex == mutex) {
            violation(t_held[i], mutex, rank, name); // would deadlock on itself
        }
    }
    // Ranks rise along the record: the newest entry is the highest.
    if (t_count > 0 && t_held[t_count - 1].rank >= rank) {
        violation(t_held[t_count - 1], mutex, rank, name);
    }
    // Cannot overflow: every entry has a distinct rank.
    t_held[t_count++] = Held{mutex, rank, name};
}

void vaskLockRankRelease(const void* mutex)
{
    for (int i = t_count - 1; i >= 0; --i) {
        if (t_held[i].mutex == mutex) {
            for (int j = i; j + 1 < t_count; ++j) {
                t_held[j] = t_held[j + 1];
            }
            --t_count;
            return;
        }
    }
}

int vaskLockRankHeldCount()
{
    return t_count;
}

#endif
