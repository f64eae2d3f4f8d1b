// The subscriber side of GENA: the control point's interfaces, the compact table of its
// subscriptions (not owned) and the callback server (control-point mode) that it owns while
// started. Lock order: the state mutex and the table mutex are never held together.
#ifndef UPNP_GENA_CONTROL_POINT_H
#define UPNP_GENA_CONTROL_POINT_H

#include <netinet/in.h>
#include <stdint.h>

#include <atomic>
#include <memory>

#include "UpnpAddress.h"
#include "VaskMutex.h"

class upnpHttpServer;
class upnpHttpServerRequestHandler;
class UpnpGenaSubscription;

class UpnpGenaControlPoint
{
  public:
    // How long a NOTIFY for an unknown SID waits for a SUBSCRIBE of ours in flight to its sender.
    static constexpr int m_EARLY_NOTIFY_WAIT_MS = 2000;

    UpnpGenaControlPoint();
    virtual ~UpnpGenaControlPoint(); // deletes a server still held; the subscriptions are not owned

    // 2004 when initialised, 2003 for 0 slots, 2002.
    int Initialize(unsigned int slots);
    // 2004 unless initialised and not started; 2003 for no addresses, a null text, a port
    // other than 80 or 1024 to 65535, or a repeated address; 2002; else the server's start.
    // The server (given, or made here in control-point mode) belongs to the control point
    // from here on, also when the start fails.
    int Start(const UpnpAddress* addresses, unsigned int count, upnpHttpServer* server);
    int Stop();     // 2004 when not started
    int Finalize(); // 2004 when not initialised; stops first

    // Copies (null clears); 2002.
    int SetXAvPhysicalUnitInfo(const char* value);
    int SetXAvClientInfo(const char* value);
    const char* GetXAvPhysicalUnitInfo();
    const char* GetXAvClientInfo();
    // New copies of both values for one request (null when unset; the caller's); 2002.
    int CopyXAvValues(char** physicalUnitInfo, char** clientInfo);

    // 2004 when not started; 2003 for null or present; 2005 when full.
    int AddSubscription(UpnpGenaSubscription* subscription);
    // 2004 when not started; 2003 for null or absent. Later entries move down by one.
    int RemoveSubscription(UpnpGenaSubscription* subscription);
    UpnpGenaSubscription* GetSubscription(const char* sid);
    // Under the table mutex: the granted timeout and the SID (left alone when unchanged).
    int StoreGrant(UpnpGenaSubscription* subscription, const char* sid, int timeout);

    // A NOTIFY whose headers passed the server's checks: 412 for an unknown SID, 404 for
    // another callback path, else 200 and then the event to the observer.
    int HandleNotify(const char* path, const char* sid, unsigned int seq, const char* body,
                     upnpHttpServerRequestHandler* handler);

    // Under the state mutex: the port of the configured address equal to local's IPv4
    // address; -1 when none does (or local is null).
    int GetPortNumber(sockaddr_in* local);

  private:
    UpnpGenaControlPoint(const UpnpGenaControlPoint&) = delete;
    UpnpGenaControlPoint& operator=(const UpnpGenaControlPoint&) = delete;

    struct Address {
        char* ipAddress; // owned
        uint32_t port;
    };

    void freeAddressList();                                                      // state mutex held
    int initializeAddressList(const UpnpAddress* addresses, unsigned int count); // state mutex held
    int find(const UpnpGenaSubscription* subscription) const;                    // table mutex held
    UpnpGenaSubscription* findBySid(const char* sid) const;                      // table mutex held
    bool subscribeInFlight(const char* path, const sockaddr_in* sender) const;   // table mutex held
    int deliver(UpnpGenaSubscription* subscription, unsigned int seq, const char* body);

    VaskMutex m_stateMutex; // guards the values down to the X-AV values
    bool m_initialized;
    std::atomic<bool> m_started; // written under the state mutex, read by HandleNotify too
    Address* m_addresses;        // owned array of m_addressCount
    uint32_t m_addressCount;
    std::unique_ptr<upnpHttpServer> m_server;
    char* m_physicalUnitInfo; // owned
    char* m_clientInfo;       // owned
    VaskMutex m_tableMutex;   // guards the table
    std::unique_ptr<UpnpGenaSubscription*[]> m_table;
    uint32_t m_slotCount;
};

#endif
