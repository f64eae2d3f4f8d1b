// LastChange reader over the table-driven schema handler. No namespace is registered, so
// the Event element is read whatever its namespace.
#include "upnpAvLastChangeSchema.h"

#include <new>

#include "PplString.h"
#include "UpnpAvLastChange.h"
#include "UpnpAvStatus.h"

namespace
{
enum {
    ROW_EVENT = 1,
    ROW_INSTANCE = 2,
    ROW_INSTANCE_VAL = 3,
    ROW_VARIABLE = 4,
    ROW_VAL = 5,
    ROW_CHANNEL = 6
};

const unsigned int TEXT_SIZE = 31;
const unsigned int READ_CAPACITY = 64; // variables of one instance read

char* dupOrNull(const char* text)
{
    return text != nullptr ? PplStrDup(text) : nullptr;
}
} // namespace

const VaskXmlSchemaElement::nodeDesc upnpAvLastChangeSchema::m_aDesc[] = {
    {ROW_EVENT, 0, "Event", VaskXmlSchemaElement::TYPE_ELEMENT, 1, 1, 1, 0},
    {ROW_INSTANCE, ROW_EVENT, "InstanceID", VaskXmlSchemaElement::TYPE_ELEMENT, 0, 0, 2, 32},
    {ROW_INSTANCE_VAL, ROW_INSTANCE, "val", VaskXmlSchemaElement::TYPE_ATTRIBUTE, 1, 1, 0, 0},
    {ROW_VARIABLE, ROW_INSTANCE, nullptr, VaskXmlSchemaElement::TYPE_EMPTY, 0, 0, 2, 64},
    {ROW_VAL, ROW_VARIABLE, "val", VaskXmlSchemaElement::TYPE_ATTRIBUTE, 1, 1, 0, 0},
    {ROW_CHANNEL, ROW_VARIABLE, "channel", VaskXmlSchemaElement::TYPE_ATTRIBUTE, 1, 1, 0, 0},
};

upnpAvLastChangeSchema::upnpAvLastChangeSchema(UpnpAvLastChange* target)
    : VaskXmlSchema(m_aDesc, sizeof m_aDesc / sizeof m_aDesc[0], TEXT_SIZE), m_initialised(true),
      m_target(target), m_reading(nullptr), m_value(VaskString::NONE), m_channel(VaskString::NONE)
{
}

upnpAvLastChangeSchema::~upnpAvLastChangeSchema()
{
    delete m_reading;
}

int upnpAvLastChangeSchema::noMemory()
{
    // A document read without one of its parts would pass for the whole one: end the read.
    Abort(VASK_ERR_NO_MEMORY);
    return VASK_ERR_NO_MEMORY;
}

int upnpAvLastChangeSchema::EnterElement(int, const char*, PplSaxAttrList*)
{
    return UPNP_OK;
}

int upnpAvLastChangeSchema::LeaveElement(int id, const char* name, const char* text)
{
    if (!m_initialised || m_target == nullptr) {
        return UPNP_ERR_INVALID;
    }
    switch (id) {
    case ROW_INSTANCE_VAL: {
        // A stale instance cannot be here (each InstanceID hands its own over), but a
        // second val on one element must not leak the first.
        delete m_reading;
        m_reading = nullptr;
        uint32_t instanceID = 0;
        if (text == nullptr || PplStrToUInt32(text, &instanceID) != PPL_STATUS_OK) {
            return UPNP_ERR_INVALID;
        }
        m_reading = new (std::nothrow) UpnpAvLastChangeInstance(instanceID, READ_CAPACITY);
        if (m_reading == nullptr || !m_reading->IsMemoryAllocated()) {
            delete m_reading;
            m_reading = nullptr;
            return noMemory();
        }
        return UPNP_OK;
    }
    case ROW_VAL:
        m_value = text;
        return text != nullptr && m_value.IsNull() ? noMemory() : static_cast<int>(UPNP_OK);
    case ROW_CHANNEL:
        m_channel = text;
        return text != nullptr && m_channel.IsNull() ? noMemory() : static_cast<int>(UPNP_OK);
    case ROW_VARIABLE: {
        // The remembered texts belong to this element alone, also when no instance is
        // being read: a later variable without val must not pick them up.
        VaskString value(m_value);
        VaskString channel(m_channel);
        m_value = VaskString::NONE;
        m_channel = VaskString::NONE;
        if (m_reading == nullptr) {
            return UPNP_OK;
        }
        if (value.IsNull()) {
            return VASK_ERR_NO_MEMORY; // dropped: a variable needs its val
        }
        char* nameCopy = dupOrNull(name);
        char* valueCopy = dupOrNull(value.CStr());
        char* channelCopy = dupOrNull(channel.CStr());
        bool copied =
            nameCopy != nullptr && valueCopy != nullptr && (channel.IsNull() || channelCopy != nullptr);
        int rc = copied ? m_reading->AddStateVariable(nameCopy, valueCopy, channelCopy) : noMemory();
        if (rc != UPNP_OK) {
            delete[] nameCopy;
            delete[] valueCopy;
            delete[] channelCopy;
        }
        return rc;
    }
    case ROW_INSTANCE: {
        UpnpAvLastChangeInstance* instance = m_reading;
        m_reading = nullptr;
        if (instance != nullptr && m_target->AddLastChangeInstance(instance) != UPNP_OK) {
            delete instance;
        }
        return UPNP_OK;
    }
    default:
        return UPNP_OK;
    }
}
