// SCPD actions and their deep copy.
#include "UpnpScpdAction.h"

#include <new>

#include "UpnpStatus.h"
#include "upnpScpdTextInternal.h"

// Holds an action's name and an owned pointer array of fixed capacity, which AddArgument fills
// from the front, so the slots below the count are the live ones. Allocation failures do not
// throw: they stay visible in the members, and IsMemoryAllocated reports them after construction
// or copying. A copy duplicates each argument and ends up with all of them or none.
UpnpScpdAction::UpnpScpdAction()
    : m_name(nullptr), m_argumentCapacity(ARGUMENT_CAPACITY), m_argumentCount(0),
      m_arguments(new (std::nothrow) UpnpScpdActionArgument* [ARGUMENT_CAPACITY] {}), m_flags(FLAG_ARRAY),
      m_nameLost(false)
{
}

// m_nameLost can test m_name because members are initialised in declaration order and m_name is
// declared first. A source without a name does not count as a loss.
UpnpScpdAction::UpnpScpdAction(const UpnpScpdAction& other)
    : m_name(upnpScpdCopy(other.m_name)), m_argumentCapacity(other.m_argumentCapacity),
      m_argumentCount(other.m_argumentCount), m_arguments(nullptr), m_flags(FLAG_ARRAY | FLAG_COPIES),
      m_nameLost(other.m_name && !m_name)
{
    // The count was already taken from the source, so it returns to 0 wherever the array stays
    // null. FLAG_ARRAY remains set, which makes IsMemoryAllocated answer false.
    if (!other.m_arguments) {
        m_argumentCount = 0;
        return;
    }
    m_arguments = new (std::nothrow) UpnpScpdActionArgument* [m_argumentCapacity] {};
    if (!m_arguments) {
        m_argumentCount = 0;
        return;
    }
    for (uint32_t i = 0; i < m_argumentCount; ++i) {
        const UpnpScpdActionArgument* source = other.m_arguments[i];
        UpnpScpdActionArgument* copy = source ? new (std::nothrow) UpnpScpdActionArgument(*source) : nullptr;
        if (!copy || !copy->IsMemoryAllocated()) {
            delete copy;
            // Only the slots below i hold copies by now: a failure at i = 2 deletes slots 0 and 1,
            // the incomplete copy for slot 2 being gone already.
            for (uint32_t j = 0; j < i; ++j) {
                delete m_arguments[j];
            }
            delete[] m_arguments;
            m_arguments = nullptr;
            m_argumentCount = 0;
            return;
        }
        m_arguments[i] = copy;
    }
}

UpnpScpdAction::~UpnpScpdAction()
{
    if (m_arguments) {
        for (uint32_t i = 0; i < m_argumentCount; ++i) {
            delete m_arguments[i];
        }
        delete[] m_arguments;
    }
    delete[] m_name;
}

bool UpnpScpdAction::IsMemoryAllocated() const
{
    if (m_nameLost || ((m_flags & FLAG_ARRAY) && !m_arguments)) {
        return false;
    }
    if (m_flags & FLAG_COPIES) {
        for (uint32_t i = 0; i < m_argumentCount; ++i) {
            if (!m_arguments[i]) {
                return false;
            }
        }
    }
    return true;
}

UpnpScpdActionArgument* UpnpScpdAction::GetArgument(unsigned int index) const
{
    return m_arguments && index < m_argumentCount ? m_arguments[index] : nullptr;
}

unsigned int UpnpScpdAction::GetArgumentCount(UpnpScpdDirection direction) const
{
    unsigned int count = 0;
    for (uint32_t i = 0; m_arguments && i < m_argumentCount; ++i) {
        if (m_arguments[i] && m_arguments[i]->GetDirection() == direction) {
            ++count;
        }
    }
    return count;
}

int UpnpScpdAction::SetName(const char* name)
{
    return upnpScpdReplace(&m_name, name);
}

int UpnpScpdAction::AddArgument(UpnpScpdActionArgument* argument)
{
    if (!m_arguments) {
        return UPNP_ERR_NOT_INITIALISED;
    }
    if (!argument || m_argumentCount >= m_argumentCapacity) {
        return UPNP_ERR_INVALID;
    }
    m_arguments[m_argumentCount++] = argument;
    return 0;
}
