// A hosted service: SOAP dispatch to its actions, escaping of out values and GENA events of
// its state variables through the device-side module interface.
#include "UpnpService.h"

#include <stdio.h>
#include <string.h>

#include <new>

#include "UpnpDaUtil.h"
#include "UpnpDev.h"
#include "UpnpDevAction.h"
#include "UpnpGenaDevice.h"
#include "UpnpLog.h"
#include "UpnpScpd.h"
#include "UpnpStatus.h"
#include "VaskLock.h"
#include "VaskStatus.h"

namespace
{

// Connects one service to the SOAP and GENA sides of the device stack. The constructor copies the
// type and the two paths and binds the callbacks; if any of it fails, m_isReady stays false and
// requests and events are refused. An action request passes the path check, the action lookup and
// the argument check to reach DoAction, and its out values are escaped before ActionReply answers.
// Changed variables leave through NotifyVariable or ModeratedNotifyVariable, and
// HandleSubscriptionRequest sends a subscriber the evented ones. setArgument builds the escaped
// pairs for these events.
bool copyText(char* out, const char* text)
{
    // A text that is too long is replaced by an empty one, not cut, so no shortened path is ever
    // bound.
    if (text == nullptr || strlen(text) > UpnpService::MAX_TEXT_LENGTH) {
        out[0] = '\0';
        return false;
    }
    strcpy(out, text);
    return true;
}

// Clears the pointers too, so a second call on the same record is harmless; the notify methods
// rely on this after setArgument has freed a half-built one.
void freeArgument(Arguments* arg)
{
    delete[] arg->name;
    delete[] arg->value;
    arg->name = nullptr;
    arg->value = nullptr;
}

// The out-list of an action: records allocated singly, texts and the array array-allocated.
void freeOutArguments(int count, Arguments** out)
{
    if (out == nullptr) {
        return;
    }
    for (int i = 0; i < count; i++) {
        if (out[i] != nullptr) {
            freeArgument(out[i]);
            delete out[i];
        }
    }
    delete[] out;
}

} // namespace

UpnpService::UpnpService(const char* serviceType, const char* controlUrl, const char* eventSubUrl,
                         UpnpServiceActionCallback actionCallback,
                         UpnpServiceSubscriptionCallback subscriptionCallback)
    : m_actionCount(0), m_actions(), m_stateVariableCount(0), m_isReady(false)
{
    bool fits = copyText(m_serviceType, serviceType);
    // copyText stands on the left of the && so that it runs, and fills its buffer, even after an
    // earlier text failed.
    fits = copyText(m_controlUrl, controlUrl) && fits;
    fits = copyText(m_eventSubUrl, eventSubUrl) && fits;
    m_pStateVariable.reset(new (std::nothrow) UpnpStateVariable(this));
    if (!fits || !m_pStateVariable) {
        return;
    }
    // Both calls run whatever the first gives, so the log can show both codes. The SOAP binding is
    // accepted only while the stack is initialised and not started, so a service is constructed
    // after its device and before StartDevice.
    int soap = UpnpSoapBindCallback(m_controlUrl, actionCallback);
    int gena = UpnpGenaDeviceRegistCallback(m_eventSubUrl, subscriptionCallback);
    m_isReady = soap == 0 && gena == 0;
    if (!m_isReady) {
        UPNP_LOG(UPNP_LOG_ERROR, "service %s not ready: SOAP binding %d, GENA path %d", m_controlUrl, soap,
                 gena);
    }
}

UpnpService::~UpnpService() {}

int UpnpService::SetScpd(const char* document)
{
    std::unique_ptr<UpnpScpd> scpd(new (std::nothrow) UpnpScpd(nullptr));
    if (!scpd || !scpd->IsMemoryAllocated()) {
        return VASK_ERR_NO_MEMORY;
    }
    const int result = scpd->Parse(document);
    if (result != 0) {
        return result;
    }
    // Replaced only after a successful parse, so a bad document leaves the earlier one in force.
    m_scpd = std::move(scpd);
    return 0;
}

// Compares names in any order and ignores the values. With A and B declared, the request B, A
// passes; A, A fails because A is found twice, and A, C fails because B is not found.
bool UpnpService::hasInArguments(const UpnpScpdAction* action, int argc, const Arguments* args)
{
    if (argc < 0 || (argc > 0 && args == nullptr) ||
        (unsigned int)argc != action->GetArgumentCount(UPNP_SCPD_DIRECTION_IN)) {
        return false;
    }
    // Every in-argument of the action is found once; with equal counts nothing else is left.
    for (unsigned int i = 0; i < action->GetArgumentCount(); i++) {
        const UpnpScpdActionArgument* argument = action->GetArgument(i);
        if (argument == nullptr || argument->GetDirection() != UPNP_SCPD_DIRECTION_IN) {
            continue;
        }
        int found = 0;
        for (int k = 0; k < argc; k++) {
            if (args[k].name != nullptr && argument->GetName() != nullptr &&
                strcmp(args[k].name, argument->GetName()) == 0) {
                found++;
            }
        }
        if (found != 1) {
            return false;
        }
    }
    return true;
}

const char* UpnpService::GetControlUrl() const
{
    return m_controlUrl;
}

const char* UpnpService::GetEventSubUrl() const
{
    return m_eventSubUrl;
}

int UpnpService::HandleActionRequest(const char* controlPath, const char* actionName, int argc,
                                     Arguments* args)
{
    // Readiness first: a service whose control URL did not fit answers every request so.
    if (!m_isReady) {
        return UPNP_ERR_NOT_INITIALISED;
    }
    if (controlPath == nullptr || strcmp(controlPath, m_controlUrl) != 0) {
        return UPNP_ERR_INVALID;
    }
    if (actionName == nullptr) {
        actionName = "";
    }
    UpnpDevAction* action = nullptr;
    for (int32_t i = 0; i < m_actionCount && i < MAX_ACTIONS; i++) {
        if (m_actions[i] != nullptr && strcmp(m_actions[i]->GetName(), actionName) == 0) {
            action = m_actions[i];
            break;
        }
    }
    int outCount = 0;
    Arguments** out = nullptr;
    int status = UPNP_ERR_DEV_INVALID_ACTION;
    if (action != nullptr) {
        // The argument check needs a declaration: without an SCPD, or for an action it does not
        // list, the handler itself has to judge the arguments.
        const UpnpScpdAction* declared = m_scpd ? m_scpd->FindAction(actionName) : nullptr;
        status = declared != nullptr && !hasInArguments(declared, argc, args)
                     ? (int)UPNP_ERR_DEV_INVALID_ARGS
                     : action->DoAction(argc, args, &outCount, &out);
    }
    // A null list or a negative count becomes zero records; freeOutArguments then releases just
    // the array, if there is one.
    if (out == nullptr || outCount < 0) {
        outCount = 0;
    }
    if (status == 0) {
        // The first escaping failure decides: a value that was cut is never answered.
        int escaping = 0;
        for (int i = 0; i < outCount; i++) {
            Arguments* arg = out[i];
            if (arg == nullptr) {
                escaping = escaping != 0 ? escaping : UPNP_ERR_INVALID;
                continue;
            }
            const char* value = arg->value != nullptr ? arg->value : "";
            // An escaped quote takes six characters, the longest XML escape, so a value of 3
            // characters gets 3 * 6 + 1 = 19 bytes. Above the cap the escaped text may not fit,
            // and the error then decides the reply.
            size_t size = strlen(value) * 6 + 1;
            if (size > MAX_ESCAPED_VALUE) {
                size = MAX_ESCAPED_VALUE;
            }
            char* escaped = new (std::nothrow) char[size];
            if (escaped == nullptr) {
                // Sent directly, since ActionReply needs an allocation of its own to report an
                // error.
                UpnpSoapReplyOutOfMemoryError();
                freeOutArguments(outCount, out);
                return VASK_ERR_NO_MEMORY;
            }
            int rc = UpnpDaUtilEscapeXML(escaped, value, size);
            delete[] arg->value;
            arg->value = escaped;
            if (escaping == 0 && rc != 0) {
                escaping = rc;
            }
        }
        status = escaping;
    }
    // The reply reads the out-list, so it is freed afterwards, with its full count even when the
    // reply was given zero.
    int reply = ActionReply(status, actionName, status == 0 ? outCount : 0, out);
    freeOutArguments(outCount, out);
    return reply;
}

int UpnpService::ActionReply(int status, const char* actionName, int outCount, Arguments** outArgs)
{
    if (status == 0) {
        return UpnpSoapReplyActionAnswer(actionName, outCount, outArgs, m_serviceType);
    }
    std::unique_ptr<char[]> description(new (std::nothrow) char[REPLY_DESCRIPTION_SIZE]);
    if (!description) {
        return VASK_ERR_NO_MEMORY;
    }
    snprintf(description.get(), REPLY_DESCRIPTION_SIZE, "Action %.65535s failed\n",
             actionName != nullptr ? actionName : "");
    char code[16];
    // Codes from 401 to 899 pass through, so 402 is sent as 402. Others, such as an internal 2002,
    // become 501, which keeps internal codes out of the answer.
    snprintf(code, sizeof code, "%d", status >= 401 && status <= 899 ? status : UPNP_ERR_DEV_ACTION_FAILED);
    return UpnpSoapReplyError(code, description.get());
}

// Fills arg without releasing what it held, so the caller passes a record with null pointers. A
// null input leaves it untouched, a failed allocation clears it, and a cut text stays in it;
// freeArgument suits all three.
int UpnpService::setArgument(Arguments* arg, const char* name, const char* value) const
{
    if (arg == nullptr || name == nullptr || value == nullptr) {
        return UPNP_ERR_INVALID;
    }
    // Sized from the escaped length, so a value that grows once escaped still fits up to
    // the GENA limit.
    unsigned long size = static_cast<unsigned long>(UpnpDaUtilGetEscapedXMLLength(value)) + 1;
    // A value of 3 characters that escapes to 6 gets 7 bytes. A size of 0 means that the addition
    // wrapped round, and it gets the cap as well.
    if (size > MAX_ESCAPED_VALUE || size == 0) {
        size = MAX_ESCAPED_VALUE;
    }
    arg->name = new (std::nothrow) char[ARGUMENT_NAME_SIZE];
    arg->value = new (std::nothrow) char[size];
    if (arg->name == nullptr || arg->value == nullptr) {
        freeArgument(arg);
        return VASK_ERR_NO_MEMORY;
    }
    int rc = 0;
    size_t n = strlen(name);
    // The last byte is kept for the terminator. The value is still escaped, but the name's error
    // takes precedence in the result.
    if (n >= ARGUMENT_NAME_SIZE) {
        n = ARGUMENT_NAME_SIZE - 1;
        rc = UPNP_ERR_TRUNCATED;
    }
    memcpy(arg->name, name, n);
    arg->name[n] = '\0';
    int escaped = UpnpDaUtilEscapeXML(arg->value, value, size);
    return rc != 0 ? rc : escaped;
}

// Escapes one pair, hands it to GENA and frees it as soon as the call returns. Whatever
// setArgument reports, a null input or lack of memory included, comes back as UPNP_ERR_TRUNCATED;
// the log has the actual code.
int UpnpService::NotifyVariable(const char* name, const char* value) const
{
    if (!m_isReady) {
        return UPNP_ERR_NOT_INITIALISED;
    }
    Arguments arg{nullptr, nullptr};
    int rc = setArgument(&arg, name, value);
    if (rc != 0) {
        UPNP_LOG(UPNP_LOG_ERROR, "event of %s not sent: variable %s, code %d", m_eventSubUrl,
                 name != nullptr ? name : "(null)", rc);
        freeArgument(&arg);
        return UPNP_ERR_TRUNCATED;
    }
    rc = UpnpGenaNotify(m_eventSubUrl, nullptr, 1, &arg);
    freeArgument(&arg);
    return rc;
}

int UpnpService::ModeratedNotifyVariable(const char* name, const char* value, int maxRateMs) const
{
    if (!m_isReady) {
        return UPNP_ERR_NOT_INITIALISED;
    }
    Arguments arg{nullptr, nullptr};
    int rc = setArgument(&arg, name, value);
    if (rc != 0) {
        UPNP_LOG(UPNP_LOG_ERROR, "event of %s not sent: variable %s, code %d", m_eventSubUrl,
                 name != nullptr ? name : "(null)", rc);
        freeArgument(&arg);
        return UPNP_ERR_TRUNCATED;
    }
    // A negative maxRateMs becomes 0; the bare conversion to unsigned would turn -1 into a huge
    // number.
    rc = UpnpGenaModeratedNotify(m_eventSubUrl, nullptr, 1, &arg,
                                 maxRateMs > 0 ? static_cast<unsigned int>(maxRateMs) : 0u);
    freeArgument(&arg);
    return rc;
}

void UpnpService::HandleSubscriptionRequest(const char* eventPath, const char* sid)
{
    if (eventPath == nullptr || strcmp(eventPath, m_eventSubUrl) != 0 || !m_isReady || !m_pStateVariable) {
        return;
    }
    UpnpStateVariable* table = m_pStateVariable.get();
    const int count = table->GetCount();
    if (count <= 0) {
        return;
    }
    std::unique_ptr<Arguments[]> args(new (std::nothrow) Arguments[count]);
    if (!args) {
        UPNP_LOG(UPNP_LOG_ERROR, "initial event of %s not sent: code %d", m_eventSubUrl, VASK_ERR_NO_MEMORY);
        return;
    }
    for (int i = 0; i < count; i++) {
        args[i].name = nullptr;
        args[i].value = nullptr;
    }
    int built = 0;
    int rc = 0;
    for (int i = 0; i < count && rc == 0; i++) {
        // Skipped variables leave no gap: with the second of three not evented, the others fill
        // args[0] and args[1], and built is 2.
        if (!table->IsEvented(i)) {
            continue;
        }
        std::unique_ptr<char[]> name(table->GetName(i));
        std::unique_ptr<char[]> value(table->GetValue(i));
        if (!name || !value) {
            rc = VASK_ERR_NO_MEMORY;
            UPNP_LOG(UPNP_LOG_ERROR, "initial event of %s not sent: variable %d, code %d", m_eventSubUrl, i,
                     rc);
            break;
        }
        rc = setArgument(&args[built], name.get(), value.get());
        // Counted before rc is looked at, so the final loop also frees a pair that setArgument
        // left cut.
        built++;
        if (rc != 0) {
            UPNP_LOG(UPNP_LOG_ERROR, "initial event of %s not sent: variable %s, code %d", m_eventSubUrl,
                     name.get(), rc);
        }
    }
    // All or nothing: one failing variable suppresses the whole initial event, and without evented
    // variables none is sent.
    if (rc == 0 && built > 0) {
        rc = UpnpGenaInitialNotify(eventPath, sid, nullptr, built, args.get());
        if (rc != 0) {
            UPNP_LOG(UPNP_LOG_ERROR, "initial event of %s to %s refused: code %d", m_eventSubUrl,
                     sid != nullptr ? sid : "(null)", rc);
        }
    }
    for (int i = 0; i < built; i++) {
        freeArgument(&args[i]);
    }
}

// This and the getters below take no request handle: they reach the request through the SOAP
// worker thread, so an action calls them from inside DoAction and not from a thread of its own.
int UpnpService::SetSoapResponseHeader(const char* name, const char* value)
{
    return UpnpSoapSetResponseHeader(name, value);
}

VaskHttpAccessInfo* UpnpService::GetSoapAccessInfo()
{
    return UpnpSoapGetAccessInfo();
}

const char* UpnpService::GetSoapClientAddress()
{
    return UpnpSoapGetClientAddress();
}

const char* UpnpService::GetSoapRequestHeader(const char* name)
{
    return UpnpSoapGetRequestHeader(name);
}

const char* UpnpService::GetSoapLocalIpAddress()
{
    return UpnpSoapGetLocalIpAddress();
}

PplTime UpnpService::GetSoapReceivedTime()
{
    return UpnpSoapGetReceivedTime();
}
