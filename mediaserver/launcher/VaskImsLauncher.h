// The state machine that brings the media server up, restarts it and takes it down: it tracks
// a start request, a friendly name and the network, starts the streaming server and then the
// MediaServer device once all three hold, and reports through the control interface.
#ifndef VASK_IMS_LAUNCHER_H
#define VASK_IMS_LAUNCHER_H

#include "MsDBManager.h"
#include "UpnpAddress.h"
#include "UpnpDevice.h"
#include "VaskFsmEventDispatcher.h"
#include "VaskHttpNac.h"
#include "VaskImsDeviceDescription.h"
#include "VaskImsSSLauncher.h"
#include "VaskStt.h"
#include "vaskImsEvNwIfList.h"

class VaskImsServiceFactory;

enum VaskImsLauncherState {
    ST_SR0_FN0_NW0 = 0,
    ST_SR0_FN0_NW1 = 1,
    ST_SR0_FN1_NW0 = 2,
    ST_SR0_FN1_NW1 = 3,
    ST_SR1_FN0_NW0 = 4,
    ST_SR1_FN0_NW1 = 5,
    ST_SR1_FN1_NW0 = 6,
    ST_STARTING = 7, // waits for EV_SUCCESS or EV_FAILURE and rejects every other event
    ST_STARTED = 8,
    ST_ERROR = 9, // the last start failed; the request, name and network still hold
};

// Every action runs on the dispatch thread. The device keeps the description's document, path
// and document root by pointer, so the description's text may change only while no device
// exists: a new friendly name is written after the old device was finished and deleted, a new
// UDN before the next device is made, and the destructor deletes the device before the
// factory deletes the description.
class VaskImsLauncher : public VaskStt
{
  public:
    enum { NUMBER_OF_STATES = 10, NUMBER_OF_EVENTS = 7 };

    // None is owned; nac and ssLauncher may be null (no access control, no streaming server).
    VaskImsLauncher(MsDBManager* db, VaskHttpNac* nac, VaskFsmEventDispatcher* dispatcher,
                    VaskImsDeviceDescription* description, VaskImsServiceFactory* serviceFactory,
                    VaskImsSSLauncher* ssLauncher);
    // Finishes and deletes a device that still runs (with a stop notification) and stops the
    // streaming server. Only after the dispatch thread ended.
    ~VaskImsLauncher() override;

    // The streaming launcher's Init, then the description's.
    int Init() override;
    const char* GetStateName(int state) override;
    const char* GetEventName(int event) override;

    // The transition actions.
    void setNwIf();
    void setFN();
    void startServer();
    void setNwIf_startServer();
    void setFN_startServer();
    void stopServer();
    void setNwIf_restartServer();
    void setFN_restartServer();

    // The running device; null when none.
    UpnpDevice* GetMediaServer() const { return m_mediaServer; }

  protected:
    // Makes the MediaServer device over the addresses (copied by the device) and the
    // description's texts (kept by pointer). *initialised tells whether the device made its
    // services; a device that did not, or is not allocated, is deleted again. Null when memory
    // runs out.
    virtual UpnpDevice* createMediaServer(const UpnpAddress* addresses, unsigned int count,
                                          const char* documentRoot, const char* filePath,
                                          const char* description, bool* initialised);

    int startStreamingServer();
    int finishStreamingServer();
    int initStreamingServer();
    int startMediaServer();
    int finishMediaServer();
    int EnqueueSelf(VaskImsEventId id);
    void started();
    void stopped();
    void error(int code);

    MsDBManager* m_database;
    VaskHttpNac* m_nac;
    VaskFsmEventDispatcher* m_dispatcher;
    VaskImsDeviceDescription* m_description;
    VaskImsServiceFactory* m_serviceFactory;
    VaskImsSSLauncher* m_ssLauncher;

  private:
    static const StateTransition m_TransTable[NUMBER_OF_STATES * NUMBER_OF_EVENTS];
    static const StateAction m_ActTable[NUMBER_OF_STATES];

    UpnpDevice* m_mediaServer;      // owned
    vaskImsEvNwIfList* m_requested; // owned: the last list of EV_NW_UPDATE
    vaskImsEvNwIfList* m_active;    // owned: the list the running servers were built on
    bool m_streamingStarted;
};

#endif
