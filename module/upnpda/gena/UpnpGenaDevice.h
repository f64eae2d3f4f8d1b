// The process-wide GENA device behind C-style functions: created, started, stopped and
// released by the device-side module; event paths registered and events sent by the hosted
// services; SUBSCRIBE, renewal and UNSUBSCRIBE handed over by the UPnP HTTP server.
#ifndef UPNP_GENA_DEVICE_H
#define UPNP_GENA_DEVICE_H

#include "UpnpArgument.h"

class upnpHttpServerRequestHandler;

typedef void (*UpnpGenaPathCallback)(const char* eventPath, const char* sid);

// One delivery URL of a subscriber (http only; the HTTP server has split and checked it).
struct UpnpGenaCallbackUrl {
    const char* host;
    int port;
    const char* path;
};
// Callback URLs kept per subscriber; further ones are ignored.
constexpr int UPNP_GENA_MAX_CALLBACKS = 4;

// 2003 unless both are at least 1; 0 at once when the device exists.
int UpnpGenaDeviceInit(int eventPaths, int subscribersPerPath);
int UpnpGenaDeviceFinal();
// 2004 without a device.
int UpnpGenaDeviceStart();
int UpnpGenaDeviceStop();
// Copies (null clears), used from the next start on. 2004 without a device; 2002.
int UpnpGenaDeviceSetXAvPhysicalUnitInfo(const char* value);
int UpnpGenaDeviceSetXAvServerInfo(const char* value);
// 2003; 2004 without a device or while accepting; 2000 when registered already; 4522; 2002.
// The callback runs on the callbacker thread for each new subscriber and answers with
// UpnpGenaInitialNotify for that SID.
int UpnpGenaDeviceRegistCallback(const char* eventPath, UpnpGenaPathCallback callback);

// Events are queued for the sender thread. 2003 for null texts or a count below 1; 2004
// without a device or while not accepting; 4509 unknown path; 4519 queue full.
int UpnpGenaInitialNotify(const char* eventPath, const char* sid, void* reserved, int count,
                          const Arguments* args);
int UpnpGenaNotify(const char* eventPath, void* reserved, int count, const Arguments* args);
// A moderated event carries one variable: sent at most once per maxRateMs, the latest
// value winning. 2003 for a count above 1 with a non-zero rate.
int UpnpGenaModeratedNotify(const char* eventPath, void* reserved, int count, const Arguments* args,
                            unsigned int maxRateMs);

// Called by the HTTP server, which has checked the headers; each answers the request
// itself. 4508 when the device does not exist or is not accepting (nothing is answered).
// One remote address holds at most half of a path's subscriber records (at least one); its
// next SUBSCRIBE is answered 503 like one on a full list.
int UpnpGenaDeviceHandleSubscribe(const char* eventPath, long timeout, const char* callbackHost,
                                  int callbackPort, const char* callbackPath,
                                  upnpHttpServerRequestHandler* handler);
// The same with the subscriber's URLs in order (the first UPNP_GENA_MAX_CALLBACKS are kept).
// Every URL's host must be the requester's address, else 412; so must be a count of 0.
int UpnpGenaDeviceHandleSubscribeUrls(const char* eventPath, long timeout, const UpnpGenaCallbackUrl* urls,
                                      int count, upnpHttpServerRequestHandler* handler);
int UpnpGenaDeviceHandleReSubscribe(const char* eventPath, const char* sid, long timeout,
                                    upnpHttpServerRequestHandler* handler);
int UpnpGenaDeviceHandleUnSubscribe(const char* eventPath, const char* sid,
                                    upnpHttpServerRequestHandler* handler);

#endif
