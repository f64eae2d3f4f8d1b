// Debug check of the lock order of ranked mutexes. A thread may take a ranked mutex only
// while every ranked mutex it holds has a lower rank; anything else (including a second
// take of the same, non-recursive mutex) prints both locks and aborts. Built in only with
// PIRL_LOCK_RANK; without it a rank is accepted and dropped, and nothing is checked.
#ifndef VASK_LOCK_RANK_H
#define VASK_LOCK_RANK_H

// The application control point's locks, lowest first: a lock may be taken while only
// lower ones are held. Unranked mutexes are never checked.
enum VaskLockRank {
    VASK_LOCK_RANK_NONE = 0,
    // The media-server natives' lifetime lock, below everything they reach: the server's own
    // locks, the access-control table and the device events.
    VASK_LOCK_RANK_DMS_LIFETIME, // the media-server natives' lifetime lock (shared or exclusive)
    // The control-point bridge's, taken before any of the control point's: enabling an
    // interface reaches the control point, and the holder is taken before the device list.
    VASK_LOCK_RANK_BRIDGE_LIFETIME,          // the bridge's lifetime lock (shared or exclusive)
    VASK_LOCK_RANK_BRIDGE_INTERFACE,         // the bridge's interface list and X-AV strings
    VASK_LOCK_RANK_BRIDGE_HOLDER,            // the control-point holder
    VASK_LOCK_RANK_CCL_NAC_TABLE,            // the access-control table
    VASK_LOCK_RANK_CCL_NAC_LISTENER,         // the table's listeners
    VASK_LOCK_RANK_CCL_DEVICE_LIST,          // the control point's device list and records
    VASK_LOCK_RANK_CCL_DEVICE_LIST_LISTENER, // the device list's listeners
    VASK_LOCK_RANK_CCL_GENA_MANAGER,         // the GENA subscription manager
    VASK_LOCK_RANK_GENA_CP_TABLE,            // the GENA control point's subscription table
    VASK_LOCK_RANK_CCL_GENA_SUBSCRIPTION,    // one application subscription
    VASK_LOCK_RANK_CCL_PENDING,              // the control point's pending commands
    VASK_LOCK_RANK_CCL_EXECUTOR,             // a command or GENA executor
    VASK_LOCK_RANK_CCL_QUEUE,                // an executor's queue
    // The media server's, in the order a CDS action takes them.
    VASK_LOCK_RANK_IMS_CDS_SERVICE,  // the ContentDirectory service mutex
    VASK_LOCK_RANK_IMS_UPLOAD_LIST,  // the upload mediator's list
    VASK_LOCK_RANK_IMS_DATABASE,     // the media database
    VASK_LOCK_RANK_IMS_QUERY_BRIDGE, // the Java media query bridge
    // The bridge's leaves, above every control-point lock.
    VASK_LOCK_RANK_BRIDGE_LAST_ERROR,         // the last-error store
    VASK_LOCK_RANK_BRIDGE_GENA_QUEUE_POINTER, // the GENA event queue's pointer
    VASK_LOCK_RANK_BRIDGE_GENA_QUEUE,         // the GENA event queue
    VASK_LOCK_RANK_COUNT
};

#if PIRL_LOCK_RANK
// The rank's name as printed in a violation ("none" for an unknown value).
const char* vaskLockRankName(VaskLockRank rank);
// Before taking the mutex: aborts on a violation, else records it as held by this thread.
// The name is the mutex's, kept by pointer (a literal).
void vaskLockRankAcquire(const void* mutex, VaskLockRank rank, const char* name);
// After letting it go (or when taking it failed): forgets the newest record of the mutex.
void vaskLockRankRelease(const void* mutex);
// Ranked mutexes this thread holds (for tests).
int vaskLockRankHeldCount();
#endif

#endif
