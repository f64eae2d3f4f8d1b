// One remote service's SCPD: fetched from its URL (or parsed from a text) on first use,
// kept with its result until cleared, and handed out as actions and state variables.
#ifndef UPNP_SCPD_H
#define UPNP_SCPD_H

#include <cstdint>

#include "UpnpScpdAction.h"
#include "UpnpScpdStateVariable.h"
#include "VaskLockID.h"

class upnpScpdGetter;

class UpnpScpd
{
  public:
    enum {
        ACTION_CAPACITY = 40,
        STATE_VARIABLE_CAPACITY = 64,
    };
    enum State {
        STATE_EMPTY = 0,        // no URL, nothing parsed
        STATE_PARSED = 1,       // parsed from a text
        STATE_PARSE_FAILED = 2, // parsing a text failed
        STATE_NOT_FETCHED = 3,  // URL known
        STATE_FETCHED = 4,      // fetched and parsed
        STATE_FETCH_FAILED = 5, // fetch or parse failed; remembered until Clear or Cache(true)
    };

    explicit UpnpScpd(const char* url); // null: for Parse
    UpnpScpd(const UpnpScpd&) = delete;
    UpnpScpd& operator=(const UpnpScpd&) = delete;
    ~UpnpScpd();

    bool IsMemoryAllocated() const { return m_getter != nullptr; }

    // Sent with the next fetch. 0; 2002.
    int SetXAvPhysicalUnitInfo(const char* value);
    int SetXAvClientInfo(const char* value);

    // Fetches and parses now. Without force: 7000 after a failure, 0 when there is nothing
    // to fetch or it was fetched. 7000 without URL; the fetch's or the parser's error.
    int Cache(bool force);
    // For an object made without URL, in state 0 or 2: 0 or the parser's error; 7000
    // otherwise.
    int Parse(const char* document);
    // Back to the state before the fetch or parse; the contents are freed.
    void Clear();
    int Status() const { return static_cast<int>(m_status); }
    State GetState() const { return static_cast<State>(m_state); }

    // Each calls Cache(false) first. Pointers stay valid until the next fetch, parse, clear
    // or the destruction.
    unsigned int GetActionCount();
    unsigned int GetStateVariableCount();
    UpnpScpdAction* GetAction(unsigned int index);
    UpnpScpdStateVariable* GetStateVariable(unsigned int index);
    // The first action of exactly this name; null when the stored status is not 0.
    UpnpScpdAction* FindAction(const char* name) const;

    // Cancels a fetch in progress and every later one until Uncancel.
    void Cancel();
    void Uncancel();

    // Take ownership on success: 0; 7005 without table; 7000 for null or when full (the
    // caller keeps the object).
    int AddAction(UpnpScpdAction* action);
    int AddStateVariable(UpnpScpdStateVariable* variable);

    void Print() const {}

  private:
    void clearContents();
    // Into the tables: the status; noReader when the reader could not be made (2002).
    int parse(const char* document, bool* noReader);

    uint32_t m_status;
    uint32_t m_state;
    upnpScpdGetter* m_getter; // owned
    uint32_t m_actionCapacity;
    uint32_t m_actionCount;
    UpnpScpdAction** m_actions; // owned, with the actions
    uint32_t m_stateVariableCapacity;
    uint32_t m_stateVariableCount;
    UpnpScpdStateVariable** m_stateVariables; // owned, with the variables
    VaskLockID m_lock;                        // fetch, parse and clear
};

#endif
