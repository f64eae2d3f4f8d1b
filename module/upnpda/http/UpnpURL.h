// URL helpers of the UPnP layer: splitting absolute http URLs into host, port and path,
// resolving the references of device descriptions against their base, and normalising
// request paths. The host ends at the first ":" or "/", so bracketed IPv6 is not recognised.
#ifndef UPNP_URL_H
#define UPNP_URL_H

#ifdef __cplusplus
extern "C" {
#endif

// Texts returned through host and path are new[] arrays that the caller releases with
// delete[]; on failure both are null and nothing stays allocated.

// An absolute URL "<scheme>://host[:port][/path]": port 80 when none is given, at most 65535.
// 0 or UPNP_ERR_URL_MALFORMED (the port output is then 80).
int UpnpParseURL(const char* url, char** host, char** path, int* port);

// Resolves reference against base (an absolute URL): absolute, network-path, absolute-path
// and merged references; dot segments are removed from the result's path. 0 or
// UPNP_ERR_URL_RESOLVE.
int UpnpResolveRelativeURL(const char* reference, const char* base, char** host, char** path, int* port);

// Normalises an absolute request path into out (size bytes); 0 or UPNP_ERR_URL_RESOLVE.
int UpnpNormalizePath(char* out, const char* path, long size);

#ifdef __cplusplus
}
#endif

#endif
