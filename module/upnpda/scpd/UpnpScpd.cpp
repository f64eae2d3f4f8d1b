// SCPD cache: states, fetch and parse under the lock, and the tables.
#include "UpnpScpd.h"

#include <cstring>
#include <memory>
#include <new>

#include "UpnpStatus.h"
#include "VaskLock.h"
#include "VaskXmlSchemaParser.h"
#include "upnpScpdGetter.h"
#include "upnpScpdSchema.h"

// The URL decides the object's way of life: with one, the document is fetched on first use;
// without one, the contents can come only from Parse. Nothing is fetched here. Both tables are
// allocated once at a fixed capacity and do not grow.
UpnpScpd::UpnpScpd(const char* url)
    : m_status(0), m_state(url ? STATE_NOT_FETCHED : STATE_EMPTY),
      m_getter(new (std::nothrow) upnpScpdGetter()), m_actionCapacity(ACTION_CAPACITY), m_actionCount(0),
      m_actions(new (std::nothrow) UpnpScpdAction* [ACTION_CAPACITY] {}),
      m_stateVariableCapacity(STATE_VARIABLE_CAPACITY), m_stateVariableCount(0),
      m_stateVariables(new (std::nothrow) UpnpScpdStateVariable* [STATE_VARIABLE_CAPACITY] {})
{
    // Without its URL the getter is of no use. Dropping it makes Cache return 7000, while the
    // state stays at not fetched.
    if (m_getter && url && m_getter->SetURL(url) != VASK_OK) {
        delete m_getter;
        m_getter = nullptr;
    }
}

UpnpScpd::~UpnpScpd()
{
    // Must come before the tables are freed, because it walks them to delete their entries.
    clearContents();
    delete m_getter;
    delete[] m_actions;
    delete[] m_stateVariables;
}

int UpnpScpd::SetXAvPhysicalUnitInfo(const char* value)
{
    return m_getter ? m_getter->SetXAvPhysicalUnitInfo(value) : VASK_ERR_NO_MEMORY;
}

int UpnpScpd::SetXAvClientInfo(const char* value)
{
    return m_getter ? m_getter->SetXAvClientInfo(value) : VASK_ERR_NO_MEMORY;
}

// Deletes the entries but keeps the arrays for the next document; old pointers stay in the slots,
// and only the zeroed counts hide them. Pointers handed out earlier by GetAction, GetStateVariable
// or FindAction are dead after this.
void UpnpScpd::clearContents()
{
    for (uint32_t i = 0; m_actions && i < m_actionCount; ++i) {
        delete m_actions[i];
    }
    m_actionCount = 0;
    for (uint32_t i = 0; m_stateVariables && i < m_stateVariableCount; ++i) {
        delete m_stateVariables[i];
    }
    m_stateVariableCount = 0;
}

// Both callers hold the lock. *noReader separates "the reader could not be built" from "the
// document is bad", so that a shortage of memory is not recorded as a lasting parse failure.
int UpnpScpd::parse(const char* document, bool* noReader)
{
    std::unique_ptr<upnpScpdSchema> schema(new (std::nothrow) upnpScpdSchema(this));
    *noReader = !schema || !schema->IsMemoryAllocated() || schema->GetStatus() != VASK_OK;
    if (*noReader) {
        return VASK_ERR_NO_MEMORY;
    }
    VaskXmlSchemaParser parser;
    parser.SetSchema(schema.get());
    int result = parser.Parse(document);
    // What the reader recorded says more than the parser's stop.
    const int recorded = schema->GetStatus();
    if (recorded != VASK_OK) {
        result = recorded;
    }
    if (result != VASK_OK) {
        clearContents(); // a failed document leaves nothing behind
    }
    return result;
}

int UpnpScpd::Cache(bool force)
{
    VaskLock lock(&m_lock);
    // Without force a failed fetch is remembered and answered with 7000, with no new network
    // attempt until Clear or a forced call. The other settled states return 0, even the empty one,
    // whose counts are simply 0.
    if (!force) {
        if (m_state == STATE_FETCH_FAILED) {
            return UPNP_ERR_INVALID;
        }
        if (m_state != STATE_NOT_FETCHED) {
            return 0;
        }
    }
    if (!m_getter || !m_getter->GetURL()) {
        return UPNP_ERR_INVALID;
    }
    clearContents();
    char* document = nullptr;
    int result = m_getter->GetScpd(&document);
    m_status = static_cast<uint32_t>(result);
    if (result != VASK_OK) {
        delete[] document;
        m_state = STATE_FETCH_FAILED;
        return result;
    }
    bool noReader = false;
    // A fetch that reports success but brings no document counts as a failure.
    result = document ? parse(document, &noReader) : VASK_ERR_INVALID;
    delete[] document;
    if (noReader) {
        return result; // the state stays: a later use tries again
    }
    m_status = static_cast<uint32_t>(result);
    m_state = result == VASK_OK ? STATE_FETCHED : STATE_FETCH_FAILED;
    return result;
}

int UpnpScpd::Parse(const char* document)
{
    VaskLock lock(&m_lock);
    // Only for an object without a URL. After a success a second Parse gets 7000 until Clear is
    // called; after a failed one it may be repeated at once.
    if (!document || (m_state != STATE_EMPTY && m_state != STATE_PARSE_FAILED) ||
        (m_getter && m_getter->GetURL())) {
        return UPNP_ERR_INVALID;
    }
    clearContents();
    bool noReader = false;
    const int result = parse(document, &noReader);
    if (noReader) {
        return result;
    }
    m_status = static_cast<uint32_t>(result);
    m_state = result == VASK_OK ? STATE_PARSED : STATE_PARSE_FAILED;
    return result;
}

void UpnpScpd::Clear()
{
    VaskLock lock(&m_lock);
    // Each state goes back to its own starting point: parsed contents to empty, fetched ones to
    // not fetched, so that the next use fetches again. The two starting states have nothing to
    // drop.
    switch (m_state) {
    case STATE_PARSED:
    case STATE_PARSE_FAILED:
        m_state = STATE_EMPTY;
        break;
    case STATE_FETCHED:
    case STATE_FETCH_FAILED:
        m_state = STATE_NOT_FETCHED;
        break;
    default:
        return;
    }
    clearContents();
    m_status = 0;
}

unsigned int UpnpScpd::GetActionCount()
{
    // The first call on an object with a URL may block for the whole fetch. A failure shows only
    // as 0.
    return Cache(false) == VASK_OK ? m_actionCount : 0;
}

unsigned int UpnpScpd::GetStateVariableCount()
{
    return Cache(false) == VASK_OK ? m_stateVariableCount : 0;
}

UpnpScpdAction* UpnpScpd::GetAction(unsigned int index)
{
    if (Cache(false) != VASK_OK || !m_actions || index >= m_actionCount) {
        return nullptr;
    }
    // The table keeps ownership, so the caller must not delete the entry.
    return m_actions[index];
}

UpnpScpdStateVariable* UpnpScpd::GetStateVariable(unsigned int index)
{
    if (Cache(false) != VASK_OK || !m_stateVariables || index >= m_stateVariableCount) {
        return nullptr;
    }
    return m_stateVariables[index];
}

// Never triggers a fetch, unlike GetAction: before the first one the count is 0 and the answer is
// null. The comparison is case-sensitive, and the first of two equal names wins.
UpnpScpdAction* UpnpScpd::FindAction(const char* name) const
{
    if (m_status != 0 || !name || !m_actions) {
        return nullptr;
    }
    for (uint32_t i = 0; i < m_actionCount; ++i) {
        const char* actionName = m_actions[i] ? m_actions[i]->GetName() : nullptr;
        if (actionName && strcmp(actionName, name) == 0) {
            return m_actions[i];
        }
    }
    return nullptr;
}

// Takes no lock on purpose of order: Cache holds it during the fetch, so waiting for it here would
// mean waiting for the very transfer to be cancelled.
void UpnpScpd::Cancel()
{
    if (m_getter) {
        m_getter->Cancel();
    }
}

void UpnpScpd::Uncancel()
{
    if (m_getter) {
        m_getter->Uncancel();
    }
}

// On 0 the table owns the action and clearContents deletes it; on an error it was not stored and
// stays with the caller. No lock is taken here.
int UpnpScpd::AddAction(UpnpScpdAction* action)
{
    if (!m_actions) {
        return UPNP_ERR_NOT_INITIALISED;
    }
    if (!action || m_actionCount >= m_actionCapacity) {
        return UPNP_ERR_INVALID;
    }
    m_actions[m_actionCount++] = action;
    return 0;
}

int UpnpScpd::AddStateVariable(UpnpScpdStateVariable* variable)
{
    if (!m_stateVariables) {
        return UPNP_ERR_NOT_INITIALISED;
    }
    // A full table refuses the entry and does not grow: with a capacity of N, the call after N
    // stored variables gets 7000.
    if (!variable || m_stateVariableCount >= m_stateVariableCapacity) {
        return UPNP_ERR_INVALID;
    }
    m_stateVariables[m_stateVariableCount++] = variable;
    return 0;
}
