// The device side of the UPnP core as one process-wide stack (SSDP device, SOAP server,
// HTTP server in device mode, GENA device) behind C-style functions: set-up, start and
// finish from the owner's thread; replies, accessors and advertisements from the workers.
#ifndef UPNP_DEV_H
#define UPNP_DEV_H

#include "PometDeviceInformation.h"
#include "PplTime.h"
#include "UpnpAddress.h"
#include "UpnpArgument.h"
#include "VaskDeviceObserver.h"
#include "VaskHttpAccessInfo.h"
#include "VaskHttpNac.h"
#include "upnpSsdpDevice.h"

typedef int (*UpnpSoapActionCallback)(const char* controlPath, const char* actionName, int argc,
                                      Arguments* argv);

// Referenced, not copied; used from the next UpnpDevStart on.
void UpnpRegisterHttpServerRootDir(const char* dir);
// State 0 -> 1. 2004 when initialised; 2003 for no addresses, a null text, a port other
// than 80 or 1024 to 65535, or a repeated address; 2002.
int UpnpDevInit(const UpnpAddress* addresses, unsigned int count, VaskDeviceObserver* observer);
// State 1 only (else 2004); the texts stay referenced.
int UpnpSsdpRegisterDeviceDescription(const char* path, const char* text);
int UpnpSsdpRegisterServiceDescription(const char* path, const char* text);
int UpnpSoapBindCallback(const char* controlPath, UpnpSoapActionCallback callback);
// "<osName>/<osVersion> UPnP/1.0 <productName>/<productVersion>". State 1 only; 2003.
int UpnpSetServerName(const char* osName, const char* osVersion, const char* productName,
                      const char* productVersion);
int UpnpSetHttpNac(VaskHttpNac* nac);
// Clears both X-AV values, then builds them from info (cut at 128 and 256 characters);
// on error both stay empty. Takes effect at the next start.
int UpnpSetPometDeviceInformation(PometDeviceInformation* info);
void UpnpSsdpSetMulticastTtl(unsigned int ttl);
// State 1 -> 2; a failing step stops what was started and leaves state 1.
int UpnpDevStart();
// State 1 or 2 -> 0: stops, waits for the calls in flight, releases everything.
int UpnpDevFinish();

// From the SOAP callback on its worker thread, while started (else 2004 or null).
int UpnpSoapReplyActionAnswer(const char* actionName, int count, Arguments** outArgs,
                              const char* serviceType);
int UpnpSoapReplyError(const char* code, const char* description);
int UpnpSoapReplyInvalidActionError();
int UpnpSoapReplyOutOfMemoryError();
int UpnpSoapSetResponseHeader(const char* name, const char* value);
const char* UpnpSoapGetRequestHeader(const char* name);
VaskHttpAccessInfo* UpnpSoapGetAccessInfo();
const char* UpnpSoapGetClientAddress();
const char* UpnpSoapGetLocalIpAddress();
PplTime UpnpSoapGetReceivedTime();

// The description registered under path: answers in state 1 and 2 and during a finish
// until the servers are stopped; 2004 otherwise; 4212 for an unknown path.
int UpnpSsdpGetMyDescription(const char* path, const char** text);
// One extra advertisement group (while started, else 2004).
int UpnpSsdpNotify(UpnpSsdpNotifyCallback callback, void* userData, UpnpSsdpNotificationType type,
                   const upnpSsdpHeaderMap* headers);

#endif
