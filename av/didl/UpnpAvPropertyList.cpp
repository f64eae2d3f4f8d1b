// UpnpAvPropertyList: ownership, lookup by name and the list-order writer.
#include "UpnpAvPropertyList.h"

#include <cstring>

#include "UpnpAvStatus.h"

// Keeps property objects in an ordered array that owns them, and finds them by index or by name
// and occurrence. Push is the gate for m_valid: a failed append empties the list and clears the
// flag, and since no method here sets it again, later pushes are refused. Clear by itself leaves
// the flag alone, so a cleared list can be filled again. The writer and the length count walk the
// slots in the same order and pass over null ones.
UpnpAvPropertyList::UpnpAvPropertyList(unsigned int capacity)
    : UpnpArray(capacity), m_valid(UpnpArray::IsValid() ? 1 : 0)
{
}

UpnpAvPropertyList::UpnpAvPropertyList(const UpnpAvPropertyList& other)
    : UpnpArray(other.GetCount()), m_valid(UpnpArray::IsValid() && other.IsValid() ? 1 : 0)
{
    if (!m_valid) {
        return;
    }
    for (unsigned int i = 0; i < other.GetCount(); ++i) {
        UpnpAvProperty* from = other.Get(i);
        UpnpAvProperty* copy = from != nullptr ? from->Clone() : nullptr;
        if (copy == nullptr) {
            continue;
        }
        if (Push(copy) != UPNP_AV_OK) {
            delete copy; // the list has emptied itself and stays invalid
            return;
        }
    }
}

UpnpAvPropertyList::~UpnpAvPropertyList()
{
    // Must happen in this destructor body: the base array, whose m_elements and m_count Clear
    // reads, is destroyed right after it.
    Clear();
}

int UpnpAvPropertyList::Push(UpnpAvProperty* p)
{
    if (!m_valid) {
        return UPNP_AV_ERR_NOT_INITIALISED;
    }
    int rc = UpnpArray::Push(p);
    if (rc != UPNP_AV_OK) {
        // p is not among the entries deleted here, which is why callers delete it themselves after
        // a failed push.
        Clear();
        m_valid = 0;
    }
    return rc;
}

UpnpAvProperty* UpnpAvPropertyList::Get(unsigned int i) const
{
    return static_cast<UpnpAvProperty*>(UpnpArray::Get(i));
}

UpnpAvProperty* UpnpAvPropertyList::Get(const char* name, unsigned int n) const
{
    if (name == nullptr) {
        return nullptr;
    }
    for (unsigned int i = 0; i < m_count; ++i) {
        UpnpAvProperty* p = Get(i);
        const char* pn = p != nullptr ? p->GetName() : nullptr;
        if (pn != nullptr && strcmp(pn, name) == 0) {
            // n counts down the matches still to skip: for names a, b, a, Get("a", 1) lowers n at
            // index 0 and returns index 2.
            if (n == 0) {
                return p;
            }
            --n;
        }
    }
    return nullptr;
}

unsigned int UpnpAvPropertyList::GetNumOf(const char* name) const
{
    unsigned int n = 0;
    if (name == nullptr) {
        return 0;
    }
    for (unsigned int i = 0; i < m_count; ++i) {
        UpnpAvProperty* p = Get(i);
        const char* pn = p != nullptr ? p->GetName() : nullptr;
        if (pn != nullptr && strcmp(pn, name) == 0) {
            ++n;
        }
    }
    return n;
}

void UpnpAvPropertyList::Clear()
{
    for (unsigned int i = 0; i < m_count; ++i) {
        delete Get(i);
        m_elements[i] = nullptr;
    }
    // With the count at 0, a second Clear, such as the destructor's after a failed push, deletes
    // nothing twice.
    m_count = 0;
}

int64_t UpnpAvPropertyList::Serialize(VaskString& out, const UpnpMmFilter* filter) const
{
    int64_t total = 0;
    for (unsigned int i = 0; i < m_count; ++i) {
        UpnpAvProperty* p = Get(i);
        if (p != nullptr) {
            total += p->Serialize(out, filter);
        }
    }
    return total;
}

int64_t UpnpAvPropertyList::GetSerializedLength(bool escaped, const UpnpMmFilter* filter) const
{
    int64_t total = 0;
    for (unsigned int i = 0; i < m_count; ++i) {
        UpnpAvProperty* p = Get(i);
        if (p != nullptr) {
            total += p->GetSerializedLength(escaped, filter);
        }
    }
    return total;
}
