// Test-only hooks of the MAC lookup: the ARP-cache file and the ping step. Not part of the
// library's interface; production code never calls these.
#ifndef PPL_NET_TEST_HOOKS_H
#define PPL_NET_TEST_HOOKS_H

#ifdef __cplusplus
extern "C" {
#endif

// The file read as the ARP cache; null restores "/proc/net/arp". The text must stay valid
// while installed.
void PplNetTestSetArpCachePath(const char* path);

// The program run as ping: null restores the platform's ping, "" means none (the step is
// skipped). The text must stay valid while installed.
void PplNetTestSetPingPath(const char* path);

// Called with the argv (null-terminated) just before the ping program would be started.
// Returning 0 lets it start; any other value skips it as if it had ended at once.
typedef int (*PplNetTestSpawnHook)(const char* const* argv);
void PplNetTestSetSpawnHook(PplNetTestSpawnHook hook);

#ifdef __cplusplus
}
#endif

#endif
