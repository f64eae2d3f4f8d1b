// One service of a remote device: its description values, the SOAP destination of its
// control URL, its SCPD (fetched and cached on the first action) and the last error of an
// action creation. The AV layer derives its typed services from it and keeps the four
// virtual operations in their order.
//
// A service and its device tree are valid only while their device stays listed; callers
// hold the device-list mutex of the application control point.
#ifndef UPNP_CP_SERVICE_H
#define UPNP_CP_SERVICE_H

#include <stdint.h>

#include "UpnpCpServiceInfo.h"

class UpnpCpAction;
class UpnpGenericCP;
class UpnpScpd;
class UpnpSimulSoapClient;
class upnpCpScpdCanceller;
class upnpCpSerializer;

struct UpnpCpError_ {
    int32_t code;
    char* description; // owned new[] text, may be null
};

struct UpnpCpSoapDest {
    char* host;
    char* path;
    int32_t port;
    const char* serviceType;
};

// What UpnpCpGenericAction hands to CreateAction: the call's SOAP id and where the call
// stores its error description and challenge.
struct UpnpCpActionParam {
    uint32_t soapId;
    char** errorDescription;
    char** challenge;
};

class UpnpCpService
{
  public:
    // Takes info (owned from now on, also on failure).
    UpnpCpService(UpnpGenericCP* cp, UpnpCpServiceInfo* info);
    // The service text form: six strings in the order of the information.
    UpnpCpService(UpnpGenericCP* cp, upnpCpSerializer& reader);
    virtual ~UpnpCpService();

    virtual int Serialize(upnpCpSerializer& out);
    // Borrowed; null when none.
    virtual const UpnpCpError_* GetLastError();
    // A new action for the named action of the SCPD (the caller's), or null with *error set;
    // an uninitialised service returns null and leaves *error untouched.
    virtual UpnpCpAction* CreateAction(const char* name, const UpnpCpActionParam& param, int* error);
    // Frees the stored record and takes ownership of error (null allowed).
    virtual void setLastError(const UpnpCpError_* error);

    const char* GetServiceType() const;
    const char* GetServiceId() const;
    const char* GetEventSubURL() const;
    const char* GetControlURL() const;
    const char* GetScpdURL() const;
    const UpnpCpServiceInfo* GetServiceInfo() const { return m_info; }

    // The SCPD object, null when none was made. Caching it (UpnpScpd::Cache) is the caller's
    // choice; its actions and state variables stay valid while the service lives.
    UpnpScpd* GetScpd() const { return m_scpd; }
    UpnpSimulSoapClient* GetSoapClient() const { return m_soapClient; }
    bool IsInitialized() const { return m_initialised; }

    // The control point's next SOAP id; 0 without a control point.
    uint32_t GetSoapID();
    // The control point goes away first: forget it and its SOAP client.
    void controlPointDestroyed();
    bool IsMemoryAllocated() const;

    static int convertActionInArgError(int code) { return code; }
    static int convertActionOutArgError(int code);
    // name and version of "...:name:version" as new[] texts: 0; 7523; 2002.
    static int parseServiceType(const char* serviceType, char** name, char** version);
    static void Init(int) {}
    static void Finish() {}

    UpnpCpService(const UpnpCpService&) = delete;
    UpnpCpService& operator=(const UpnpCpService&) = delete;

  private:
    void initialise();
    void restore(upnpCpSerializer& reader);
    void applyInfo();
    void registerCanceller();

    UpnpCpServiceInfo* m_info;         // owned
    UpnpSimulSoapClient* m_soapClient; // the control point's; null after controlPointDestroyed
    UpnpGenericCP* m_cp;               // borrowed
    UpnpCpError_* m_lastError;         // owned
    UpnpScpd* m_scpd;                  // owned
    UpnpCpSoapDest m_dest;             // host and path owned, service type borrowed from m_info
    bool m_initialised;
    upnpCpScpdCanceller* m_canceller; // owned; in the control point's list while it knows one
    bool m_madeFromText;
};

#endif
