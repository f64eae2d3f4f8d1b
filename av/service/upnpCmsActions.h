// The action handlers of the hosted ConnectionManager: each reads its in-arguments, calls
// the service's Do operation and builds the out-list. PrepareForConnection and
// ConnectionComplete are for services that offer those actions; the base creates neither.
#ifndef UPNP_CMS_ACTIONS_H
#define UPNP_CMS_ACTIONS_H

#include "UpnpAvEnumTexts.h"
#include "UpnpCsvString.h"
#include "UpnpCsvUI4.h"
#include "upnpAvDevAction.h"

// Declares the handlers through which ConnectionManager requests reach a UpnpConnectionManager.
// DoAction is the public entry and runs the protected hooks in a fixed order: parseRequest, then
// the service call, then generateResponse. The hooks are virtual, so a subclass can change one
// step and keep the locking and cleanup of DoAction.
class UpnpConnectionManager;

class upnpCmsGetProtocolInfo : public upnpAvDevAction
{
  public:
    static const char* const m_ACTION_NAME;
    explicit upnpCmsGetProtocolInfo(UpnpConnectionManager* service);
    // Ignores argc and in, which is why this class has no parseRequest hook.
    int DoAction(int argc, Arguments* in, int* outCount, Arguments*** out) override;

  protected:
    // Borrows both lists; DoAction frees them after this returns. A null list gives a failure
    // status and no out-list.
    virtual int generateResponse(int* outCount, Arguments*** out, const UpnpCsvString* source,
                                 const UpnpCsvString* sink);
};

class upnpCmsGetCurrentConnectionIDs : public upnpAvDevAction
{
  public:
    static const char* const m_ACTION_NAME;
    explicit upnpCmsGetCurrentConnectionIDs(UpnpConnectionManager* service);
    int DoAction(int argc, Arguments* in, int* outCount, Arguments*** out) override;

  protected:
    // Expects a list object even when there are no connections; null counts as a failure.
    virtual int generateResponse(int* outCount, Arguments*** out, const UpnpCsvUI4* ids);
};

class upnpCmsGetCurrentConnectionInfo : public upnpAvDevAction
{
  public:
    static const char* const m_ACTION_NAME;
    explicit upnpCmsGetCurrentConnectionInfo(UpnpConnectionManager* service);
    int DoAction(int argc, Arguments* in, int* outCount, Arguments*** out) override;

  protected:
    // Returns 402 when the ID is missing, repeated or not a number, and DoAction then never calls
    // the service.
    virtual int parseRequest(int argc, Arguments* in, int* connectionId);
    // 7000 for a direction or status without a text.
    virtual int generateResponse(int* outCount, Arguments*** out, int rcsId, int avTransportId,
                                 const char* protocolInfo, const char* peerConnectionManager,
                                 int peerConnectionId, UpnpCmsDirection direction,
                                 UpnpCmsConnectionStatus status);
};

class upnpCmsPrepareForConnection : public upnpAvDevAction
{
  public:
    static const char* const m_ACTION_NAME;
    explicit upnpCmsPrepareForConnection(UpnpConnectionManager* service);
    int DoAction(int argc, Arguments* in, int* outCount, Arguments*** out) override;

  protected:
    // The texts point into in.
    virtual int parseRequest(int argc, Arguments* in, const char** remoteProtocolInfo,
                             const char** peerConnectionManager, int* peerConnectionId,
                             UpnpCmsDirection* direction);
    // The out-list order is ConnectionID, AVTransportID, RcsID, the same as the parameters.
    virtual int generateResponse(int* outCount, Arguments*** out, int connectionId, int avTransportId,
                                 int rcsId);
};

// Has no generateResponse because the action answers with a status alone; the out-list stays
// empty.
class upnpCmsConnectionComplete : public upnpAvDevAction
{
  public:
    static const char* const m_ACTION_NAME;
    explicit upnpCmsConnectionComplete(UpnpConnectionManager* service);
    int DoAction(int argc, Arguments* in, int* outCount, Arguments*** out) override;

  protected:
    virtual int parseRequest(int argc, Arguments* in, int* connectionId);
};

#endif
