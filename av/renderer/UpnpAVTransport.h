// The AVTransport service of a hosted renderer: its evented LastChange variable, its action
// handlers, its per-instance task table and the initial LastChange event of a subscriber.
// Its Do operations answer fixed codes; a concrete renderer derives and answers each
// through the task of the request's InstanceID.
#ifndef UPNP_AV_TRANSPORT_H
#define UPNP_AV_TRANSPORT_H

#include <memory>

#include "VaskLockID.h"
#include "upnpAvHostedService.h"

class UpnpAvTaskInstance;
class UpnpCsvString;

// Out-values of the Do operations are new texts (array delete) or lists (delete) that the
// handler frees after the answer. Tasks must be deleted before the service.
class UpnpAVTransport : public upnpAvHostedService
{
  public:
    static const char* const m_SERVICE_TYPE;
    static const char* const m_CONTROL_URL;
    static const char* const m_EVENT_SUB_URL;
    static const char* const m_EMPTY_EVENT; // the LastChange document without instances
    enum { TASK_CAPACITY = 50, LASTCHANGE_RATE_MS = 200 };

    // The URLs are not used: the service binds its class's URLs. Not ready (actions answered
    // 501) when the registry, the variable, a handler or the task table cannot be had.
    UpnpAVTransport(const char* controlUrl, const char* eventUrl);
    ~UpnpAVTransport() override;

    // The initial event: one LastChange listing every LastChange variable of every task.
    void HandleSubscriptionRequest(const char* eventPath, const char* sid) override;

    // 718: no instance.
    virtual int DoSetAVTransportURI(unsigned int id, const char* uri, const char* metaData);
    virtual int DoSetNextAVTransportURI(unsigned int id, const char* uri, const char* metaData); // 401
    virtual int DoGetMediaInfo(unsigned int id, unsigned int* nrTracks, char** mediaDuration,
                               char** currentUri, char** currentUriMetaData, char** nextUri,
                               char** nextUriMetaData, char** playMedium, char** recordMedium,
                               char** writeStatus);
    virtual int DoGetTransportInfo(unsigned int id, char** state, char** status, char** speed);
    virtual int DoGetPositionInfo(unsigned int id, unsigned int* track, char** trackDuration,
                                  char** trackMetaData, char** trackUri, char** relTime, char** absTime,
                                  int* relCount, int* absCount);
    virtual int DoGetDeviceCapabilities(unsigned int id, UpnpCsvString** playMedia, UpnpCsvString** recMedia,
                                        char** recQualityModes);
    virtual int DoGetTransportSettings(unsigned int id, char** playMode, char** recQualityMode);
    virtual int DoPlay(unsigned int id, const char* speed);
    virtual int DoStop(unsigned int id);
    virtual int DoPause(unsigned int id);  // 401
    virtual int DoRecord(unsigned int id); // 401
    virtual int DoSeek(unsigned int id, const char* unit, const char* target);
    virtual int DoNext(unsigned int id);
    virtual int DoPrevious(unsigned int id);
    virtual int DoSetPlayMode(unsigned int id, const char* mode);                       // 401
    virtual int DoSetRecordQualityMode(unsigned int id, const char* mode);              // 401
    virtual int DoGetCurrentTransportActions(unsigned int id, UpnpCsvString** actions); // 401
    virtual int DoX_DLNA_GetBytePositionInfo(unsigned int id, char** trackSize, char** relByte,
                                             char** absByte); // 401
    virtual UpnpAvTaskInstance* GetAvTaskInstance();
    virtual int DoX_SetBGMURI(unsigned int id, const char* uri, const char* metaData,
                              const char* playMode); // 401

    // Serialises the LastChange merges of the service's tasks.
    VaskLockID* GetLastChangeLock() { return &m_lastChangeLock; }

  private:
    std::unique_ptr<UpnpAvTaskInstance> m_pTaskInstance;
    VaskLockID m_lastChangeLock;
};

// The action and subscription callbacks bound to the class's URLs: the service of the
// registry with that URL answers. Without one an action returns 501 and sends nothing (the
// SOAP server answers with a fault); a subscription is ignored.
int UpnpAvtHandleActionRequest(const char* controlUrl, const char* actionName, int argc, Arguments* args);
void UpnpAvtHandleSubscriptionRequest(const char* eventUrl, const char* sid);

#endif
