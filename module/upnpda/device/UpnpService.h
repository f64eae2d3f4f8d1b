// One hosted UPnP service: its type and URLs, its actions, its state-variable table, the
// dispatch of SOAP requests to the actions and the GENA events of its variables. Derived
// services fill the actions and load the table at construction.
#ifndef UPNP_SERVICE_H
#define UPNP_SERVICE_H

#include <stdint.h>

#include <memory>

#include "PplTime.h"
#include "UpnpArgument.h"
#include "UpnpStateVariable.h"
#include "VaskHttpAccessInfo.h"

class UpnpDevAction;
class UpnpScpd;
class UpnpScpdAction;

typedef int (*UpnpServiceActionCallback)(const char* controlPath, const char* actionName, int argc,
                                         Arguments* args);
typedef void (*UpnpServiceSubscriptionCallback)(const char* eventPath, const char* sid);

// Values put into arguments here are XML-escaped exactly once: the SOAP and GENA writers
// copy them verbatim. HandleActionRequest and the SOAP accessors run on HTTP workers,
// several at once; the service holds no lock of its own.
class UpnpService
{
  public:
    enum {
        MAX_ACTIONS = 32,
        MAX_TEXT_LENGTH = 1023,     // service type and each path
        MAX_ESCAPED_VALUE = 204800, // bytes of one escaped value, terminator included
        REPLY_DESCRIPTION_SIZE = 65536,
        ARGUMENT_NAME_SIZE = 64,
    };

    // The device layer must be initialised (the device constructed) first. Ready only when
    // the texts fit, the table exists and both callbacks are bound.
    UpnpService(const char* serviceType, const char* controlUrl, const char* eventSubUrl,
                UpnpServiceActionCallback actionCallback,
                UpnpServiceSubscriptionCallback subscriptionCallback);
    virtual ~UpnpService(); // deletes the table; the actions belong to the derived service

    // 7000 for another control path, 7005 when not ready (nothing answered); 2002 when
    // escaping runs out of memory (603 answered); else ActionReply's result.
    virtual int HandleActionRequest(const char* controlPath, const char* actionName, int argc,
                                    Arguments* args);
    // Status 0 answers the out-arguments; any other a fault with its code when in 401-899,
    // else 501, and the description "Action <name> failed\n".
    virtual int ActionReply(int status, const char* actionName, int outCount, Arguments** outArgs);
    // Sends the initial event (every evented variable, in table order) to a new subscriber.
    virtual void HandleSubscriptionRequest(const char* eventPath, const char* sid);
    // One variable to every subscriber: 7005 not ready, 7004 when the argument cannot be
    // built (logged), else the notify result.
    virtual int NotifyVariable(const char* name, const char* value) const;
    virtual int ModeratedNotifyVariable(const char* name, const char* value, int maxRateMs) const;
    virtual const char* GetControlUrl() const;
    virtual const char* GetEventSubUrl() const;
    // Fills arg with a copy of the name (7004 for 64 characters or more, the copy cut) and
    // the value escaped once (7004 when it passes 204800 bytes escaped); 2002 with both
    // buffers released and cleared. arg's texts are array-allocated for the caller.
    virtual int setArgument(Arguments* arg, const char* name, const char* value) const;

    // The service's SCPD document, set before the device starts: an action that it lists then
    // reaches its handler only with exactly its in-arguments, in any order (402 otherwise).
    // 0, 2002 or the parser's error (the previous document is kept then).
    int SetScpd(const char* document);

    // About the SOAP request handled on the calling thread; meaningful only inside DoAction.
    int SetSoapResponseHeader(const char* name, const char* value);
    VaskHttpAccessInfo* GetSoapAccessInfo();
    const char* GetSoapClientAddress();
    const char* GetSoapRequestHeader(const char* name);
    const char* GetSoapLocalIpAddress();
    PplTime GetSoapReceivedTime();

    const char* GetServiceType() const { return m_serviceType; }
    bool IsReady() const { return m_isReady; }
    UpnpStateVariable* GetStateVariable() const { return m_pStateVariable.get(); }

  protected:
    std::unique_ptr<UpnpStateVariable> m_pStateVariable;
    int32_t m_actionCount;                 // filled by the derived service
    UpnpDevAction* m_actions[MAX_ACTIONS]; // owned by the derived service
    int32_t m_stateVariableCount;          // the derived service's own bookkeeping
    char m_serviceType[MAX_TEXT_LENGTH + 1];
    char m_controlUrl[MAX_TEXT_LENGTH + 1];
    char m_eventSubUrl[MAX_TEXT_LENGTH + 1];
    bool m_isReady;

  private:
    // The request's arguments are the action's in-arguments: the same names, each once.
    static bool hasInArguments(const UpnpScpdAction* action, int argc, const Arguments* args);

    std::unique_ptr<UpnpScpd> m_scpd; // read by the workers once the device runs

    UpnpService(const UpnpService&) = delete;
    UpnpService& operator=(const UpnpService&) = delete;
};

#endif
