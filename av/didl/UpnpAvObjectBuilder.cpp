// UpnpAvObjectBuilder: the pending parts and their hand-over.
#include "UpnpAvObjectBuilder.h"

#include <new>

#include "UpnpAvStatus.h"

// Gathers an attribute list and a property list for one object, then moves both into it.
// StartConstruction puts an empty property list in place, the two setters add to what is pending,
// and finishObject hands it over and returns to idle. If the property list cannot be allocated,
// the builder refuses parts until a later StartConstruction succeeds.
UpnpAvObjectBuilder::UpnpAvObjectBuilder() : m_state(STATE_IDLE), m_attributes(nullptr), m_properties(nullptr)
{
}

UpnpAvObjectBuilder::~UpnpAvObjectBuilder()
{
    dropPending();
}

void UpnpAvObjectBuilder::dropPending()
{
    delete m_attributes;
    m_attributes = nullptr;
    delete m_properties;
    m_properties = nullptr;
}

UpnpAvPropertyList* UpnpAvObjectBuilder::createPropertyList()
{
    return new (std::nothrow) UpnpAvPropertyList(16);
}

void UpnpAvObjectBuilder::StartConstruction()
{
    m_state = STATE_IDLE;
    dropPending();
    UpnpAvPropertyList* list = createPropertyList();
    // Deleting null is harmless, so one branch serves both a missing list and an invalid one.
    if (list == nullptr || !list->IsValid()) {
        delete list;
        m_state = STATE_UNUSABLE;
        return;
    }
    m_properties = list;
    m_state = STATE_BUILDING;
}

int UpnpAvObjectBuilder::SetObjectAttribute(UpnpXmlAttributeList* attributes)
{
    if (m_state == STATE_UNUSABLE) {
        return UPNP_AV_ERR_NOT_INITIALISED;
    }
    if (attributes == nullptr) {
        return UPNP_AV_ERR_INVALID;
    }
    if (m_attributes == nullptr) {
        m_attributes = attributes;
        return UPNP_AV_OK;
    }
    int rc = m_attributes->Append(*attributes);
    if (rc == UPNP_AV_OK) {
        delete attributes;
    }
    return rc;
}

int UpnpAvObjectBuilder::SetProperty(UpnpAvProperty* p)
{
    if (m_state == STATE_UNUSABLE) {
        return UPNP_AV_ERR_NOT_INITIALISED;
    }
    if (p == nullptr) {
        return UPNP_AV_ERR_INVALID;
    }
    // The state can be idle with no list pending, before the first StartConstruction or after a
    // hand-over, so the state test above is not enough.
    if (m_properties == nullptr) {
        return UPNP_AV_ERR_NOT_INITIALISED;
    }
    return m_properties->Push(p);
}

void UpnpAvObjectBuilder::takePending(UpnpXmlAttributeList** attributes, UpnpAvPropertyList** properties)
{
    *attributes = m_attributes;
    *properties = m_properties;
    // The lists now belong to the receiver; keeping the pointers would let dropPending delete them
    // a second time.
    m_attributes = nullptr;
    m_properties = nullptr;
    m_state = STATE_IDLE;
}

UpnpAvObject* UpnpAvObjectBuilder::finishObject(UpnpAvObject* object)
{
    if (m_state != STATE_BUILDING) {
        delete object;
        return nullptr;
    }
    if (object == nullptr) {
        // No object exists to take the parsed lists, so they are released now.
        dropPending();
        m_state = STATE_IDLE;
        return nullptr;
    }
    UpnpXmlAttributeList* attributes = nullptr;
    UpnpAvPropertyList* properties = nullptr;
    takePending(&attributes, &properties);
    // Both slots of a new object are free: these cannot fail.
    object->setAttributes(attributes);
    object->setProperties(properties);
    return object;
}
