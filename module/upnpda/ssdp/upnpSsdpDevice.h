// The device's side of SSDP: periodic NOTIFY alive/byebye groups on the device's own timer,
// one-shot advertisements, and randomly delayed unicast answers to M-SEARCH from a search
// thread. Also keeps the description registry that the device's HTTP server serves.
#ifndef UPNP_SSDP_DEVICE_H
#define UPNP_SSDP_DEVICE_H

#include <netinet/in.h>
#include <stdint.h>

#include <atomic>
#include <memory>

#include "PplThread.h"
#include "PplTime.h"
#include "UpnpAddress.h"
#include "VaskDeviceObserver.h"
#include "VaskHttpNac.h"
#include "VaskLockID.h"
#include "VaskMutex.h"
#include "VaskThreadFactory.h"
#include "VaskTimerImpl.h"
#include "upnpSsdpBase.h"
#include "upnpSsdpDescriptionHandler.h"
#include "upnpSsdpMessage.h"
#include "upnpSsdpSearchResponseList.h"

enum UpnpSsdpNotificationType { UPNP_SSDP_NOTIFICATION_ALIVE = 0, UPNP_SSDP_NOTIFICATION_BYEBYE = 1 };

// Receives the user data, the advertisement's result (VASK_ERR_CANCELLED when it was
// cancelled before it ran) and the headers given to Notify. Runs on the device's timer thread,
// or on the thread that stops the device.
typedef void (*UpnpSsdpNotifyCallback)(void* userData, int result, const upnpSsdpHeaderMap* headers);

class upnpSsdpDevice : public upnpSsdpBase
{
  public:
    static constexpr unsigned int m_MAX_MESSAGES_PER_SET = 101;
    static constexpr int m_PERIOD_MS = 60000;
    static constexpr int m_MESSAGE_SPACING_MS = 20;
    static constexpr int m_SET_SPACING_MS = 100;
    static constexpr int m_RESPONSE_SPACING_MS = 10;
    static constexpr int m_MAX_ANSWER_MX = 5; // a larger MX is answered as 5
    static constexpr int m_SEARCH_SLICE_MS = 500;

    explicit upnpSsdpDevice(VaskDeviceObserver* observer);
    ~upnpSsdpDevice() override; // the owner stops the device first

    bool IsReady() const { return m_ready; }

    // Referenced, not copied. VASK_ERR_CREATE when not ready, VASK_ERR_STATE while started.
    int SetHttpNac(VaskHttpNac* nac);
    int SetXAvPhysicalUnitInfo(const char* value);
    int SetXAvServerInfo(const char* value);
    int SetServerName(const char* name);

    // The registry (texts borrowed). Also VASK_ERR_INVALID for a null argument.
    int SetDeviceDescription(const char* path, const char* text);
    int SetServiceDescription(const char* path, const char* text);
    // Allowed while started. UPNP_ERR_SSDP_NO_DESCRIPTION for an unknown path.
    int GetDescription(const char* path, const char** text);

    // 0; VASK_ERR_CREATE (not ready, thread); VASK_ERR_STATE (started, no root description,
    // more than 101 messages per set); VASK_ERR_SOCKET; the builder's code when an alive
    // message does not fit.
    int Start(const UpnpAddress* addresses, unsigned int count, unsigned int ttl);
    // Sends the byebye group, then closes everything and drops pending responses.
    int Stop();
    // One advertisement group 1 ms from now. VASK_ERR_STATE when not started.
    int Notify(UpnpSsdpNotifyCallback callback, void* userData, UpnpSsdpNotificationType type,
               const upnpSsdpHeaderMap* headers);

    unsigned int GetMessagesPerSet() const { return m_messagesPerSet; }
    // Pending search responses (read by tests while the device runs).
    int GetPendingResponseCount() const { return m_pendingCount.load(); }
    // Not owned; handed on by the device stack for the access reports of its searches.
    VaskDeviceObserver* GetObserver() const { return m_observer; }

  private:
    struct AdvertisementTask {
        upnpSsdpDevice* m_device;
        bool m_oneShot;
        UpnpSsdpNotifyCallback m_callback;
        void* m_userData;
        const upnpSsdpHeaderMap* m_headers;
        UpnpSsdpNotificationType m_type;
    };

    upnpSsdpDevice(const upnpSsdpDevice&) = delete;
    upnpSsdpDevice& operator=(const upnpSsdpDevice&) = delete;

    static void onTask(void* arg, PplTime const& time);
    static void onCancel(void* arg, PplTime const& time);
    static void* searchMain(void* self);

    int checkSettable() const;
    int buildAll();
    int sendGroup(bool alive, const upnpSsdpHeaderMap* extra);
    int sendSet(bool alive, const upnpSsdpHeaderMap* extra);
    int sendToAll(bool alive, const char* nt, const char* usn, const upnpSsdpHeaderMap* extra);
    upnpSsdpMessageFields fields(unsigned int index, const char* type, const char* usn) const;
    void closeAll();

    void searchLoop();
    bool searchRunning();
    void handleSearch(char* text, const sockaddr_in& from, const char* interfaceIp, int interfacePort);
    bool fromSubnet(const char* interfaceIp, const sockaddr_in& from) const;
    void addResponses(const char* st, const char* interfaceIp, int interfacePort, const sockaddr_in& to,
                      PplTime* due);
    int addResponse(const char* st, const char* usn, const char* interfaceIp, int interfacePort,
                    const sockaddr_in& to, PplTime* due);
    void sendDue();
    int randomMs(int range); // r x range, r in 0..1, truncated

    bool m_ready;
    std::atomic<bool> m_started;
    VaskLockID m_stateLock;
    PplThread m_searchThread;
    bool m_searchRunning; // under m_searchMutex
    VaskMutex m_searchMutex;
    VaskThreadFactoryImpl m_threadFactory;
    VaskTimerImpl m_timer;
    std::atomic<bool> m_firstAdvertisementSent;
    const char* m_physicalUnitInfo;
    const char* m_serverInfo;
    const char* m_serverName;
    std::unique_ptr<upnpSsdpDescriptionHandler> m_descriptions;
    std::unique_ptr<upnpSsdpSearchResponseList> m_responses;
    std::atomic<int> m_pendingCount; // a copy of the list's count for other threads
    int m_unicastSocket;
    VaskHttpNac* m_nac;
    unsigned int m_messagesPerSet;
    VaskDeviceObserver* m_observer;
    PplTime m_lastTick;
    bool m_lastTickValid;
    unsigned int m_seed;
    // Per interface, set at Start: the netmask (network order) and whether it was found.
    std::unique_ptr<uint32_t[]> m_netmasks;
    std::unique_ptr<bool[]> m_netmaskKnown;
    AdvertisementTask m_periodicTask;
};

#endif
