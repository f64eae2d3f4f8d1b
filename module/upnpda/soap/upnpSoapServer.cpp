// Device-side SOAP: read the action request, call the bound callback, answer on the worker.
#include "upnpSoapServer.h"

#include <cstring>
#include <new>

#include "UpnpStatus.h"
#include "VaskUtil.h"
#include "VaskXmlSchemaParser.h"
#include "upnpSoapErrorResponse.h"
#include "upnpSoapRequest.h"
#include "upnpSoapRequestSchema.h"
#include "upnpSoapResponse.h"

namespace
{
// Has no destructor, so whoever drops a Binding must free the path as well; Add and the table's
// destructor both do it by hand.
struct Binding {
    char* path; // owned
    upnpSoapCallback callback;
};

bool hasLineBreak(const char* text)
{
    return strpbrk(text, "\r\n") != nullptr;
}

const char* const kActionFailed = "Action Failed";
} // namespace

upnpSoapServer::CallbackTable::CallbackTable() : VaskArray(10) {}

// The array holds plain pointers, so the bindings and their paths are released here.
upnpSoapServer::CallbackTable::~CallbackTable()
{
    for (unsigned int i = 0; i < GetSize(); ++i) {
        // The base class is named because the table's own Get, which takes a path, hides the one
        // that takes an index.
        Binding* binding = static_cast<Binding*>(VaskArray::Get(i));
        if (binding != nullptr) {
            delete[] binding->path;
            delete binding;
        }
    }
}

int upnpSoapServer::CallbackTable::Add(const char* path, upnpSoapCallback callback)
{
    std::unique_ptr<Binding> binding(new (std::nothrow) Binding{nullptr, callback});
    if (!binding) {
        return VASK_ERR_NO_MEMORY;
    }
    binding->path = vaskUtilStrDup(path);
    if (binding->path == nullptr) {
        return VASK_ERR_NO_MEMORY;
    }
    // The unique_ptr frees the Binding on failure but not its path, which is therefore deleted
    // first. Ownership passes to the table only after Push has succeeded.
    if (Push(binding.get()) != VASK_OK) {
        delete[] binding->path;
        return VASK_ERR_NO_MEMORY;
    }
    binding.release();
    return VASK_OK;
}

upnpSoapCallback upnpSoapServer::CallbackTable::Get(const char* path) const
{
    if (path == nullptr) {
        return nullptr;
    }
    // Paths are compared whole and case-sensitively: "/ctl" does not match "/ctl/" or "/CTL". Add
    // accepts a path that is already bound, but the scan stops at the earlier entry, so the later
    // callback is not reached.
    for (unsigned int i = 0; i < GetSize(); ++i) {
        const Binding* binding = static_cast<const Binding*>(VaskArray::Get(i));
        if (binding != nullptr && strcmp(binding->path, path) == 0) {
            return binding->callback;
        }
    }
    return nullptr;
}

// A constructor has no result to return, so a failed allocation leaves a null pointer that
// Initialize, Finalize and BindCallback report as VASK_ERR_NO_MEMORY.
upnpSoapServer::upnpSoapServer()
    : m_key(new (std::nothrow) PplThreadKey()), m_keyCreated(false),
      m_table(new (std::nothrow) CallbackTable())
{
    // A table whose storage failed is dropped, so that one null test on m_table covers both
    // failures.
    if (m_table && !m_table->IsMemoryAllocated()) {
        m_table.reset();
    }
}

upnpSoapServer::~upnpSoapServer()
{
    Finalize();
}

int upnpSoapServer::Initialize()
{
    if (!m_key || !m_table) {
        return VASK_ERR_NO_MEMORY;
    }
    // A repeated call keeps the existing key; creating another would lose the first one.
    if (m_keyCreated) {
        return VASK_OK;
    }
    if (PplThreadKeyCreate(m_key.get()) != PPL_STATUS_OK) {
        return VASK_ERR_CREATE;
    }
    // Set only after the table was found and the key created, so code that has seen this flag
    // true, such as handle, may use m_table without testing it.
    m_keyCreated = true;
    return VASK_OK;
}

int upnpSoapServer::Finalize()
{
    if (!m_key || !m_table) {
        return VASK_ERR_NO_MEMORY;
    }
    if (!m_keyCreated) {
        return VASK_OK;
    }
    // Cleared before the deletion, so current() stops using the key and a second Finalize does
    // nothing, even if the deletion fails. The bindings stay in the table and serve again after
    // another Initialize.
    m_keyCreated = false;
    return PplThreadKeyDelete(m_key.get()) == PPL_STATUS_OK ? VASK_OK : VASK_ERR_CREATE;
}

int upnpSoapServer::BindCallback(const char* controlPath, upnpSoapCallback callback)
{
    if (!m_table) {
        return VASK_ERR_NO_MEMORY;
    }
    if (controlPath == nullptr || callback == nullptr || controlPath[0] != '/') {
        return VASK_ERR_INVALID;
    }
    return m_table->Add(controlPath, callback);
}

// Yields the connection that HandleRequest stored for the calling thread. A thread that is not
// inside HandleRequest gets null, and so does a callback that hands its work to another thread, so
// replies must be sent from the callback's own thread.
NurbHttpServerConnection* upnpSoapServer::current()
{
    if (!m_key || !m_keyCreated) {
        return nullptr;
    }
    return static_cast<NurbHttpServerConnection*>(PplThreadGetSpecific(m_key.get()));
}

int upnpSoapServer::HandleRequest(NurbHttpServerConnection* connection, const char* serviceType,
                                  const char* actionName, const char* body)
{
    if (connection == nullptr) {
        return 500;
    }
    connection->ClearResponseHeader();
    nurbHttpServerConnectionInfo* info = connection->getConnectionInfo();
    if (info != nullptr) {
        // GetReceivedTime compares this moment with the worker's start, so it is taken before any
        // parsing.
        PplGetTickTime(&info->soapStartTime);
    }
    if (!m_key || !m_keyCreated || PplThreadSetSpecific(m_key.get(), connection) != PPL_STATUS_OK) {
        // The peer still gets a status: the fault goes out on the connection held here.
        sendFault(connection, m_FAULT_ACTION_FAILED, kActionFailed);
        return 500;
    }
    int result = handle(connection, serviceType, actionName, body);
    // Removes the connection once the request is done, so a later reply on this worker gets
    // VASK_ERR_STATE instead of reaching a finished request.
    PplThreadUnsetSpecific(m_key.get());
    return result;
}

int upnpSoapServer::handle(NurbHttpServerConnection* connection, const char* serviceType,
                           const char* actionName, const char* body)
{
    std::unique_ptr<upnpSoapRequest> request(new (std::nothrow) upnpSoapRequest());
    if (!request || !request->IsMemoryAllocated() || serviceType == nullptr || actionName == nullptr ||
        body == nullptr) {
        sendFault(connection, m_FAULT_ACTION_FAILED, kActionFailed);
        return 500;
    }
    // Clears the arguments on every way out of this function. It is declared after the request and
    // so is destroyed before it, while the pointer is still valid.
    struct ArgumentTexts {
        upnpSoapRequest* request;
        ~ArgumentTexts() { request->RemoveAllArguments(true); }
    } texts{request.get()};
    {
        // The schema fills the request while the parser runs. Both live in this inner block, so
        // they are gone before the callback is called.
        upnpSoapRequestSchema schema(request.get(), serviceType, actionName);
        VaskXmlSchemaParser parser;
        parser.SetSchema(&schema);
        // SOAP forbids a DTD: refused before the envelope is read, so that nothing it
        // declares reaches the reader or the callback.
        parser.SetDoctypeRefused(true);
        int parsed = parser.Parse(body);
        // A successful parse is not enough: the schema can record its own status or clear its
        // valid flag, and the request must have ended up with both a service type and an action
        // name.
        if (parsed != VASK_OK || schema.GetStatus() != VASK_OK || !schema.IsValid() ||
            request->GetServiceType() == nullptr || request->GetActionName() == nullptr) {
            sendFault(connection, m_FAULT_ACTION_FAILED, kActionFailed);
            return 500;
        }
    }
    const char* path = connection->GetRequestPath();
    // A null path is also answered with 404, because Get returns null for it.
    upnpSoapCallback callback = m_table->Get(path);
    if (callback == nullptr) {
        sendOn(connection, 404, nullptr, 0);
        return 404;
    }
    const unsigned int count = request->GetArgumentNum();
    std::unique_ptr<Arguments[]> argv;
    if (count > 0) {
        argv.reset(new (std::nothrow) Arguments[count]);
        if (!argv) {
            sendFault(connection, m_FAULT_ACTION_FAILED, kActionFailed);
            return 500;
        }
        for (unsigned int i = 0; i < count; ++i) {
            UpnpArgument* argument = request->GetArgument(i);
            // Only the pointers are copied. The texts stay with the request and are released when
            // this function returns, so a callback must copy what it wants to keep.
            argv[i].name = argument != nullptr ? argument->name : nullptr;
            argv[i].value = argument != nullptr ? argument->value : nullptr;
        }
    }
    // Without arguments the callback receives 0 and a null array. Its return value is ignored;
    // what counts is whether a response head was sent.
    callback(path, actionName, (int)count, argv.get());
    // Every action request gets an answer: a callback that sent nothing (it returned early,
    // or its reply failed before the head went out) is answered with the generic fault.
    if (!connection->isResponseHeaderSent()) {
        // Header fields left by the callback are cleared, so that they do not go out with the
        // generic fault.
        connection->ClearResponseHeader();
        sendFault(connection, m_FAULT_ACTION_FAILED, kActionFailed);
    }
    return 0;
}

// Sends a complete answer; the first failing step skips the rest. A null body, as used for 404,
// sends a head with length 0 and without content type or EXT.
int upnpSoapServer::sendOn(NurbHttpServerConnection* connection, unsigned int status, const char* body,
                           unsigned long length)
{
    int result = connection->SetContentLength((int64_t)length);
    if (result == VASK_OK) {
        // This server closes every connection after its answer.
        (void)connection->SetConnectionClose();
        if (body != nullptr) {
            result = connection->SetContentType("text/xml; charset=\"utf-8\"");
            if (result == VASK_OK) {
                result = connection->SetResponseHeader("EXT", "");
            }
        }
    }
    if (result == VASK_OK) {
        result = connection->SendResponseHeader(status);
    }
    if (result == VASK_OK && body != nullptr && length > 0) {
        int64_t sent = 0;
        result = connection->SendResponseBody(body, length, &sent, true);
    }
    return result;
}

// The HTTP status is 500 whatever the code; the code itself, such as 501, travels inside the fault
// document.
int upnpSoapServer::sendFault(NurbHttpServerConnection* connection, int code, const char* description)
{
    upnpSoapErrorResponse fault;
    fault.SetErrorCode(code);
    int result = fault.SetErrorDescription(description);
    char* text = nullptr;
    unsigned long length = 0;
    if (result == VASK_OK) {
        result = fault.Serialize(m_MAX_RESPONSE_LENGTH, &text, &length);
    }
    if (result == VASK_OK) {
        result = sendOn(connection, 500, text, length);
    }
    // Still null if serializing was never reached, and deleting null does nothing.
    delete[] text;
    return result;
}

int upnpSoapServer::SendResponse(const char* serviceType, const char* actionName, const UpnpArgument* args,
                                 unsigned int count)
{
    if (!m_key) {
        return VASK_ERR_NO_MEMORY;
    }
    if (serviceType == nullptr || actionName == nullptr || (count > 0 && args == nullptr)) {
        return VASK_ERR_INVALID;
    }
    NurbHttpServerConnection* connection = current();
    if (connection == nullptr) {
        return VASK_ERR_STATE;
    }
    // One answer per request: after a first reply has sent its head, a second one is refused here.
    if (connection->isResponseHeaderSent()) {
        return VASK_ERR_STATE;
    }
    upnpSoapResponse response;
    int result = response.SetServiceType(serviceType);
    if (result == VASK_OK) {
        result = response.SetActionName(actionName);
    }
    for (unsigned int i = 0; result == VASK_OK && i < count; ++i) {
        result = response.AddArgument(args[i].name, args[i].value);
    }
    if (result != VASK_OK) {
        // Nothing has been sent yet, so the callback can still reply with an error; if it does
        // not, handle sends the generic fault.
        return result;
    }
    char* text = nullptr;
    unsigned long length = 0;
    result = response.Serialize(m_MAX_RESPONSE_LENGTH, &text, &length);
    if (result == VASK_OK) {
        result = sendOn(connection, 200, text, length);
    }
    delete[] text;
    return result;
}

int upnpSoapServer::SendErrorResponse(int errorCode, const char* description)
{
    if (!m_key) {
        return VASK_ERR_NO_MEMORY;
    }
    if (errorCode < 0 || description == nullptr) {
        return VASK_ERR_INVALID;
    }
    NurbHttpServerConnection* connection = current();
    if (connection == nullptr) {
        return VASK_ERR_STATE;
    }
    if (connection->isResponseHeaderSent()) {
        return VASK_ERR_STATE;
    }
    return sendFault(connection, errorCode, description);
}

// Like the accessors below, gives null when the calling thread is serving no request.
VaskHttpAccessInfo* upnpSoapServer::GetAccessInfo()
{
    NurbHttpServerConnection* connection = current();
    return connection != nullptr ? connection->GetAccessInfo() : nullptr;
}

const VaskAddress* upnpSoapServer::GetClientAddress()
{
    NurbHttpServerConnection* connection = current();
    return connection != nullptr ? connection->GetClientAddress() : nullptr;
}

const VaskAddress* upnpSoapServer::GetLocalAddress()
{
    NurbHttpServerConnection* connection = current();
    return connection != nullptr ? connection->GetLocalAddress() : nullptr;
}

const char* upnpSoapServer::GetRequestHeader(const char* name)
{
    if (name == nullptr) {
        return nullptr;
    }
    NurbHttpServerConnection* connection = current();
    return connection != nullptr ? connection->GetRequestHeader(name) : nullptr;
}

int upnpSoapServer::SetResponseHeader(const char* name, const char* value)
{
    if (!m_key) {
        return VASK_ERR_NO_MEMORY;
    }
    // A line break would end the header line early: the value "a\r\nX: b" would go out as a second
    // header named X.
    if (name == nullptr || value == nullptr || hasLineBreak(name) || hasLineBreak(value)) {
        return VASK_ERR_INVALID;
    }
    NurbHttpServerConnection* connection = current();
    if (connection == nullptr) {
        return VASK_ERR_STATE;
    }
    return connection->SetResponseHeader(name, value);
}

PplTime upnpSoapServer::GetReceivedTime()
{
    PplTime zero = {0, 0};
    NurbHttpServerConnection* connection = current();
    nurbHttpServerConnectionInfo* info = connection != nullptr ? connection->getConnectionInfo() : nullptr;
    if (info == nullptr) {
        return zero;
    }
    auto isSet = [](const PplTime& t) { return t.sec != 0 || t.usec != 0; };
    // All three moments are needed; if one was never recorded, the result is the zero time.
    if (!isSet(info->acceptTime) || !isSet(info->workerStartTime) || !isSet(info->soapStartTime)) {
        return zero;
    }
    PplTime limit = info->workerStartTime;
    PplTimeAddMSec(&limit, 500);
    // With a worker start of 10.0 s the limit is 10.5 s. A SOAP start of 10.6 s lies beyond it and
    // is returned itself; with 10.2 s the accept time is returned.
    return PplTimeCmp(&limit, &info->soapStartTime) < 0 ? info->soapStartTime : info->acceptTime;
}
