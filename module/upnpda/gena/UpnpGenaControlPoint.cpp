// GENA control point: address list, subscription table, callback server and NOTIFY delivery.
#include "UpnpGenaControlPoint.h"

#include <arpa/inet.h>

#include <cstring>
#include <new>

#include "UpnpGenaEvent.h"
#include "UpnpGenaSubscription.h"
#include "UpnpStatus.h"
#include "UpnpURL.h"
#include "VaskUtil.h"
#include "VaskXmlSchemaParser.h"
#include "upnpGenaMessage.h"
#include "upnpGenaSchema.h"
#include "upnpGenaUtil.h"
#include "upnpHttpServer.h"
#include "upnpHttpServerRequestHandler.h"

namespace
{

// Runs the subscriber side of GENA: it keeps the table of live subscriptions and the callback
// server, and turns each accepted NOTIFY into an event for the subscription's observer. Initialize
// makes the table, Start copies the addresses and starts the server, and Stop and Finalize undo
// these in reverse order. A subscription is entered before its SUBSCRIBE is sent and gets its SID
// through StoreGrant, which is what HandleNotify looks up. The state mutex guards the
// configuration and the table mutex the subscriptions; the atomic started flag lets table code
// test the state without taking both.
bool isCallbackPort(int port)
{
    return port == 80 || (port >= 1024 && port <= 65535);
}

// The copy is made before the old text is deleted, so a failed allocation leaves the field as it
// was, and value may even be the field's own text. A null value skips the copy and clears the
// field.
int replaceCopy(char** field, const char* value)
{
    char* copy = nullptr;
    if (value != nullptr && (copy = vaskUtilStrDup(value)) == nullptr) {
        return VASK_ERR_NO_MEMORY;
    }
    delete[] * field;
    *field = copy;
    return VASK_OK;
}

// Frees the texts that the property-set reader gave the message.
struct MessageTexts {
    upnpGenaMessage* message;
    ~MessageTexts()
    {
        for (unsigned int i = 0; i < message->GetStateVariableNum(); ++i) {
            const upnpGenaMessage::Pair* pair = message->GetStateVariable(i);
            if (pair != nullptr) {
                delete[] pair->name;
                delete[] pair->value;
            }
        }
    }
};

} // namespace

UpnpGenaControlPoint::UpnpGenaControlPoint()
    : m_initialized(false), m_started(false), m_addresses(nullptr), m_addressCount(0),
      m_physicalUnitInfo(nullptr), m_clientInfo(nullptr),
      m_tableMutex(VASK_LOCK_RANK_GENA_CP_TABLE, "UpnpGenaControlPoint table"), m_slotCount(0)
{
}

UpnpGenaControlPoint::~UpnpGenaControlPoint()
{
    std::unique_ptr<upnpHttpServer> server;
    {
        VaskMutexGuard guard(m_stateMutex);
        server = std::move(m_server);
        m_started.store(false);
        freeAddressList();
        delete[] m_physicalUnitInfo;
        delete[] m_clientInfo;
        m_physicalUnitInfo = nullptr;
        m_clientInfo = nullptr;
    }
    server.reset(); // stops and joins its workers outside the lock
}

void UpnpGenaControlPoint::freeAddressList()
{
    for (uint32_t i = 0; i < m_addressCount; ++i) {
        delete[] m_addresses[i].ipAddress;
    }
    delete[] m_addresses;
    m_addresses = nullptr;
    m_addressCount = 0;
}

int UpnpGenaControlPoint::initializeAddressList(const UpnpAddress* addresses, unsigned int count)
{
    // Everything is checked before anything is allocated, so a bad entry leaves no trace.
    for (unsigned int i = 0; i < count; ++i) {
        if (addresses[i].ipAddress == nullptr || !isCallbackPort(addresses[i].port)) {
            return VASK_ERR_INVALID;
        }
        for (unsigned int j = 0; j < i; ++j) {
            // Only the addresses are compared: the same address given once with port 80 and once
            // with port 8080 is refused. GetPortNumber depends on this, as it looks up a port by
            // address alone.
            if (VaskUtil::IsAddressEqual(addresses[i].ipAddress, addresses[j].ipAddress)) {
                return VASK_ERR_INVALID;
            }
        }
    }
    Address* list = new (std::nothrow) Address[count];
    if (list == nullptr) {
        return VASK_ERR_NO_MEMORY;
    }
    for (unsigned int i = 0; i < count; ++i) {
        list[i].ipAddress = vaskUtilStrDup(addresses[i].ipAddress);
        list[i].port = (uint32_t)addresses[i].port;
        if (list[i].ipAddress == nullptr) {
            // Entry i has no text, so just the entries before it are freed. If the third copy
            // fails (i = 2), the texts of entries 0 and 1 go, then the array.
            for (unsigned int j = 0; j < i; ++j) {
                delete[] list[j].ipAddress;
            }
            delete[] list;
            return VASK_ERR_NO_MEMORY;
        }
    }
    // The members change only after every copy has succeeded. The previous list is not freed here,
    // so the caller must come with an empty one.
    m_addresses = list;
    m_addressCount = count;
    return VASK_OK;
}

int UpnpGenaControlPoint::Initialize(unsigned int slots)
{
    {
        VaskMutexGuard guard(m_stateMutex);
        if (m_initialized) {
            return VASK_ERR_STATE;
        }
        if (slots == 0) {
            return VASK_ERR_INVALID;
        }
    }
    // The trailing parentheses set every slot to null. find, findBySid and AddSubscription need
    // this, because a null slot marks the end of the used part.
    std::unique_ptr<UpnpGenaSubscription*[]> table(new (std::nothrow) UpnpGenaSubscription*[slots]());
    if (!table) {
        return VASK_ERR_NO_MEMORY;
    }
    {
        VaskMutexGuard guard(m_tableMutex);
        m_table = std::move(table);
        m_slotCount = slots;
    }
    VaskMutexGuard guard(m_stateMutex);
    m_initialized = true;
    return VASK_OK;
}

// Checks the state, copies the addresses, then prepares and starts the server, all under the state
// mutex. The server moves into the member and the flag is raised only after its start has
// succeeded; a failure on the way frees the address list again, so that Start can be called anew.
int UpnpGenaControlPoint::Start(const UpnpAddress* addresses, unsigned int count, upnpHttpServer* given)
{
    // Taking ownership first means that every early return deletes the given server. Because it is
    // declared before the guard, it is destroyed after the guard, when the state mutex is already
    // free.
    std::unique_ptr<upnpHttpServer> server(given);
    VaskMutexGuard guard(m_stateMutex);
    if (!m_initialized || m_started.load()) {
        return VASK_ERR_STATE;
    }
    if (addresses == nullptr || count == 0) {
        return VASK_ERR_INVALID;
    }
    int result = initializeAddressList(addresses, count);
    if (result != VASK_OK) {
        return result;
    }
    if (!server) {
        // The server borrows the address texts of the list held here.
        std::unique_ptr<UpnpAddress[]> listen(new (std::nothrow) UpnpAddress[count]);
        // A failed allocation of the array leaves server empty, so both allocation failures end in
        // the single check below.
        if (listen) {
            for (unsigned int i = 0; i < count; ++i) {
                listen[i].ipAddress = m_addresses[i].ipAddress;
                listen[i].port = (int)m_addresses[i].port;
            }
            server.reset(new (std::nothrow) upnpHttpServer(listen.get(), count, true, nullptr));
        }
        if (!server) {
            freeAddressList();
            return VASK_ERR_NO_MEMORY;
        }
    }
    server->SetPometDeviceInformation(m_clientInfo, m_physicalUnitInfo);
    server->SetGenaControlPoint(this);
    result = server->Start();
    if (result != VASK_OK) {
        freeAddressList();
        return result;
    }
    m_server = std::move(server);
    m_started.store(true);
    return VASK_OK;
}

int UpnpGenaControlPoint::Stop()
{
    std::unique_ptr<upnpHttpServer> server;
    {
        VaskMutexGuard guard(m_stateMutex);
        if (!m_started.load()) {
            return VASK_ERR_STATE;
        }
        // Clearing the flag before the join shortens it: a HandleNotify waiting for a SID sees the
        // change at its next pass, after one 50 ms sleep, instead of using up the full 2000 ms.
        m_started.store(false);
        server = std::move(m_server);
    }
    // The workers may be inside HandleNotify: they are joined without the state mutex.
    int result = server ? server->Stop() : (int)VASK_OK;
    // The server goes before the address list, since a server made in Start borrows its texts. The
    // list is freed, and the result of the server's stop returned, also when that stop reports an
    // error.
    server.reset();
    VaskMutexGuard guard(m_stateMutex);
    freeAddressList();
    return result;
}

// Each step takes its mutex in a scope of its own: Stop locks the state mutex itself, and the
// table mutex must not be taken while the state mutex is held. The initialized flag falls last, so
// Initialize is refused until the table is gone.
int UpnpGenaControlPoint::Finalize()
{
    {
        VaskMutexGuard guard(m_stateMutex);
        if (!m_initialized) {
            return VASK_ERR_STATE;
        }
    }
    // A control point that was never started makes this return VASK_ERR_STATE, which does not
    // matter here. Once it has returned after a running server, the workers are joined and the
    // table can be dropped.
    Stop();
    {
        VaskMutexGuard guard(m_stateMutex);
        delete[] m_physicalUnitInfo;
        delete[] m_clientInfo;
        m_physicalUnitInfo = nullptr;
        m_clientInfo = nullptr;
    }
    {
        VaskMutexGuard guard(m_tableMutex);
        // Frees just the array of pointers; the subscriptions belong to others.
        m_table.reset();
        m_slotCount = 0;
    }
    VaskMutexGuard guard(m_stateMutex);
    m_initialized = false;
    return VASK_OK;
}

int UpnpGenaControlPoint::SetXAvPhysicalUnitInfo(const char* value)
{
    VaskMutexGuard guard(m_stateMutex);
    return replaceCopy(&m_physicalUnitInfo, value);
}

int UpnpGenaControlPoint::SetXAvClientInfo(const char* value)
{
    VaskMutexGuard guard(m_stateMutex);
    return replaceCopy(&m_clientInfo, value);
}

// Returns the member itself, not a copy: the next SetXAvPhysicalUnitInfo or Finalize deletes the
// text. CopyXAvValues gives a caller texts that outlast such a change.
const char* UpnpGenaControlPoint::GetXAvPhysicalUnitInfo()
{
    VaskMutexGuard guard(m_stateMutex);
    return m_physicalUnitInfo;
}

const char* UpnpGenaControlPoint::GetXAvClientInfo()
{
    VaskMutexGuard guard(m_stateMutex);
    return m_clientInfo;
}

// Both values are copied under one lock, so they belong to the same moment. On failure both
// outputs are null and the caller has nothing to free: if the second copy fails, the first is
// deleted again.
int UpnpGenaControlPoint::CopyXAvValues(char** physicalUnitInfo, char** clientInfo)
{
    *physicalUnitInfo = nullptr;
    *clientInfo = nullptr;
    VaskMutexGuard guard(m_stateMutex);
    if (m_physicalUnitInfo != nullptr &&
        (*physicalUnitInfo = vaskUtilStrDup(m_physicalUnitInfo)) == nullptr) {
        return VASK_ERR_NO_MEMORY;
    }
    if (m_clientInfo != nullptr && (*clientInfo = vaskUtilStrDup(m_clientInfo)) == nullptr) {
        delete[] * physicalUnitInfo;
        *physicalUnitInfo = nullptr;
        return VASK_ERR_NO_MEMORY;
    }
    return VASK_OK;
}

// The search stops at the first null slot, which is right only while the table has no gaps;
// RemoveSubscription keeps it so.
int UpnpGenaControlPoint::find(const UpnpGenaSubscription* subscription) const
{
    for (uint32_t i = 0; i < m_slotCount && m_table[i] != nullptr; ++i) {
        if (m_table[i] == subscription) {
            return (int)i;
        }
    }
    return -1;
}

UpnpGenaSubscription* UpnpGenaControlPoint::findBySid(const char* sid) const
{
    for (uint32_t i = 0; sid != nullptr && i < m_slotCount && m_table[i] != nullptr; ++i) {
        // A subscription whose SUBSCRIBE is still unanswered may have no SID yet and is passed
        // over.
        const char* own = m_table[i]->GetSID();
        if (own != nullptr && strcmp(own, sid) == 0) {
            return m_table[i];
        }
    }
    return nullptr;
}

// The new entry takes the first null slot, directly behind the used ones. With 3 slots and 2
// entries it lands in slot 2, and one more gives VASK_ERR_BUFFER_TOO_SMALL. Presence is tested
// first, so a repeated subscription gives VASK_ERR_INVALID even when the table is full.
int UpnpGenaControlPoint::AddSubscription(UpnpGenaSubscription* subscription)
{
    if (!m_started.load()) {
        return VASK_ERR_STATE;
    }
    if (subscription == nullptr) {
        return VASK_ERR_INVALID;
    }
    VaskMutexGuard guard(m_tableMutex);
    if (find(subscription) >= 0) {
        return VASK_ERR_INVALID;
    }
    for (uint32_t i = 0; i < m_slotCount; ++i) {
        if (m_table[i] == nullptr) {
            m_table[i] = subscription;
            return VASK_OK;
        }
    }
    return VASK_ERR_BUFFER_TOO_SMALL;
}

int UpnpGenaControlPoint::RemoveSubscription(UpnpGenaSubscription* subscription)
{
    if (!m_started.load()) {
        return VASK_ERR_STATE;
    }
    if (subscription == nullptr) {
        return VASK_ERR_INVALID;
    }
    VaskMutexGuard guard(m_tableMutex);
    int index = find(subscription);
    if (index < 0) {
        return VASK_ERR_INVALID;
    }
    // Closes the gap so that no null slot lies between entries. Removing B from A, B, C, null
    // gives A, C, null, null. In a full table the loop leaves the last entry standing twice, and
    // the assignment after it clears the second one.
    for (uint32_t i = (uint32_t)index; i + 1 < m_slotCount; ++i) {
        m_table[i] = m_table[i + 1];
    }
    m_table[m_slotCount - 1] = nullptr;
    return VASK_OK;
}

UpnpGenaSubscription* UpnpGenaControlPoint::GetSubscription(const char* sid)
{
    if (!m_started.load() || sid == nullptr) {
        return nullptr;
    }
    VaskMutexGuard guard(m_tableMutex);
    return findBySid(sid);
}

// The SID is stored only if the timeout was accepted. For a new subscription this is the moment
// when a waiting HandleNotify can find it; the table mutex keeps the SID from being replaced while
// findBySid compares it. The sid must not be null.
int UpnpGenaControlPoint::StoreGrant(UpnpGenaSubscription* subscription, const char* sid, int timeout)
{
    VaskMutexGuard guard(m_tableMutex);
    int result = subscription->SetTimeout(timeout);
    // A renewal usually returns the same SID: HandleNotify may be comparing the stored one.
    const char* own = subscription->GetSID();
    if (result == VASK_OK && (own == nullptr || strcmp(own, sid) != 0)) {
        result = subscription->SetSID(sid);
    }
    return result;
}

int UpnpGenaControlPoint::GetPortNumber(sockaddr_in* local)
{
    if (local == nullptr) {
        return -1;
    }
    VaskMutexGuard guard(m_stateMutex);
    for (uint32_t i = 0; i < m_addressCount; ++i) {
        if (VaskUtil::IsAddressEqual(m_addresses[i].ipAddress, local)) {
            return (int)m_addresses[i].port;
        }
    }
    return -1;
}

// Tells whether a NOTIFY with an unknown SID may belong to a SUBSCRIBE of ours that is still
// unanswered: an entry without SID, with the same callback path, whose event URL names the
// sender's host. The port in that URL is not compared.
bool UpnpGenaControlPoint::subscribeInFlight(const char* path, const sockaddr_in* sender) const
{
    for (uint32_t i = 0; i < m_slotCount && m_table[i] != nullptr; ++i) {
        const UpnpGenaSubscription* s = m_table[i];
        if (s->GetSID() != nullptr || s->GetCallbackPath() == nullptr ||
            strcmp(s->GetCallbackPath(), path) != 0) {
            continue;
        }
        char* host = nullptr;
        char* urlPath = nullptr;
        int port = 0;
        if (UpnpParseURL(s->GetEventSubURL(), &host, &urlPath, &port) != 0) {
            continue;
        }
        bool same = upnpCheckSocketAddress(host, sender);
        // The host and path texts made by UpnpParseURL are the caller's, so they are freed before
        // either way out of this pass.
        delete[] host;
        delete[] urlPath;
        if (same) {
            return true;
        }
    }
    return false;
}

int UpnpGenaControlPoint::HandleNotify(const char* path, const char* sid, unsigned int seq, const char* body,
                                       upnpHttpServerRequestHandler* handler)
{
    if (path == nullptr || sid == nullptr || body == nullptr || handler == nullptr) {
        return VASK_ERR_INVALID;
    }
    // Many devices send the initial event before their SUBSCRIBE response has arrived here:
    // while such a SUBSCRIBE is in flight, wait a little for its SID instead of refusing.
    for (int waited = 0;; waited += 50) {
        {
            VaskMutexGuard guard(m_tableMutex);
            // Tested on every pass, so that Stop also ends a wait already begun; in that case no
            // response is sent from here.
            if (!m_started.load()) {
                return VASK_ERR_STATE;
            }
            UpnpGenaSubscription* subscription = findBySid(sid);
            if (subscription != nullptr) {
                if (subscription->GetCallbackPath() == nullptr ||
                    strcmp(subscription->GetCallbackPath(), path) != 0) {
                    handler->SendResponse(404);
                    return UPNP_ERR_GENA_NOTIFY_REFUSED;
                }
                // The device gets its 200 before the body is parsed, so a slow observer does not
                // delay the answer, and an error from deliver no longer changes it. The table
                // mutex stays held during deliver: a RemoveSubscription on another thread waits
                // until the observer has returned, and the subscription stays in the table
                // meanwhile.
                handler->SendResponse(200);
                return deliver(subscription, seq, body);
            }
            if (waited >= m_EARLY_NOTIFY_WAIT_MS || !subscribeInFlight(path, handler->GetClientAddress())) {
                handler->SendResponse(412);
                return UPNP_ERR_GENA_NOTIFY_REFUSED;
            }
        }
        PplThreadSleep(50);
    }
}

// Parses the body through the schema into a message, lays an array of variables over it and hands
// that to the observer. Called with the table mutex held.
int UpnpGenaControlPoint::deliver(UpnpGenaSubscription* subscription, unsigned int seq, const char* body)
{
    std::unique_ptr<upnpGenaMessage> message(new (std::nothrow) upnpGenaMessage());
    if (!message || !message->IsMemoryAllocated()) {
        return VASK_ERR_NO_MEMORY;
    }
    // Must be declared after message: destruction runs backwards, so the texts are freed while the
    // message that lists them still exists, and after the event and the variables that point to
    // them.
    MessageTexts texts{message.get()};
    std::unique_ptr<upnpGenaSchema> schema(new (std::nothrow) upnpGenaSchema(message.get()));
    if (!schema || !schema->IsMemoryAllocated()) {
        return VASK_ERR_NO_MEMORY;
    }
    VaskXmlSchemaParser parser;
    parser.SetSchema(schema.get());
    int parsed = parser.Parse(body);
    // Tested before the general check, so that lack of memory is not reported as a refused NOTIFY.
    if (schema->GetStatus() == VASK_ERR_NO_MEMORY) {
        return VASK_ERR_NO_MEMORY;
    }
    if (parsed != VASK_OK || schema->GetStatus() != VASK_OK || !schema->IsValid()) {
        return UPNP_ERR_GENA_NOTIFY_REFUSED;
    }
    const unsigned int count = message->GetStateVariableNum();
    // Stays null for an event without variables, which is still delivered, with a count of 0.
    std::unique_ptr<UpnpArgument[]> variables;
    if (count > 0) {
        variables.reset(new (std::nothrow) UpnpArgument[count]);
        if (!variables) {
            return VASK_ERR_NO_MEMORY;
        }
    }
    static char empty[] = "";
    for (unsigned int i = 0; i < count; ++i) {
        const upnpGenaMessage::Pair* pair = message->GetStateVariable(i);
        // Observers are promised texts, never null.
        variables[i].name = pair != nullptr && pair->name != nullptr ? pair->name : empty;
        variables[i].value = pair != nullptr && pair->value != nullptr ? pair->value : empty;
    }
    std::unique_ptr<UpnpGenaEvent> event(new (std::nothrow) UpnpGenaEvent{variables.get(), count, seq});
    if (!event) {
        return VASK_ERR_NO_MEMORY;
    }
    // A subscription without an observer is no error: the event is dropped and VASK_OK returned.
    UpnpGenaEventObserver* observer = subscription->GetObserver();
    if (observer != nullptr) {
        observer->Notify(event.get());
    }
    return VASK_OK;
}
