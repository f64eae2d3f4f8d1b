// Internal to the UPnP URL helpers, visible to tests: the dot-segment removal applied to the
// path of every resolved relative reference.
#ifndef UPNP_URL_INTERNAL_H
#define UPNP_URL_INTERNAL_H

// Kept segments are recorded in a table of this many entries; a path whose kept segments
// reach its last entry fails.
constexpr int kUpnpUrlPathEntries = 128;

// path begins with "/"; out has outSize bytes (callers pass the path's length plus one).
// 1 on success, -1 on failure.
int upnpNormalizeUrlPath(char* out, const char* path, int outSize);

#endif
