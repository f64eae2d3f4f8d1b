// Action request and response reading.
#include "upnpSoapActionSchema.h"

#include <cstring>
#include <new>

#include "UpnpStatus.h"
#include "VaskUtil.h"

namespace
{
// Reads a SOAP envelope into an action, accepting only the element named by the action name plus
// suffix and a service type that matches up to its version. The constructor completes the
// description table with that name, EnterElement checks the envelope and fills in type and action
// name, and LeaveElement then adds the arguments. Arguments are kept only once both texts are set,
// so an action element that was not accepted leaves the target without any. Once m_valid is false,
// later elements are ignored.
enum { ID_ENVELOPE = 1, ID_BODY = 2, ID_ACTION = 3, ID_ARGUMENT = 4 };
typedef VaskXmlSchemaElement E;
} // namespace

upnpSoapActionSchema::upnpSoapActionSchema(upnpSoapAction* target, const char* serviceType,
                                           const char* actionName, const char* suffix, unsigned int textSize)
    : upnpSoapSchema(textSize), m_target(target), m_serviceType(serviceType), m_actionName(actionName),
      m_elementName(nullptr), m_desc{{ID_ENVELOPE, 0, "Envelope", E::TYPE_ELEMENT, 1, 1, 1, 0},
                                     {ID_BODY, ID_ENVELOPE, "Body", E::TYPE_ELEMENT, 1, 1, 1, 0},
                                     {ID_ACTION, ID_BODY, nullptr, E::TYPE_ELEMENT, 1, 1, 1, 0},
                                     {ID_ARGUMENT, ID_ACTION, nullptr, E::TYPE_TEXT, 0, 32, 0, 0}}
{
    if (actionName && suffix) {
        const size_t actionLength = strlen(actionName);
        const size_t suffixLength = strlen(suffix);
        m_elementName = new (std::nothrow) char[actionLength + suffixLength + 1];
        if (m_elementName) {
            memcpy(m_elementName, actionName, actionLength);
            // The extra character copies the suffix's NUL, so "Play" and "Response" end up as the
            // terminated "PlayResponse".
            memcpy(m_elementName + actionLength, suffix, suffixLength + 1);
        }
    }
    // Without a name the table is not handed to the base: 2003 when an input was null, 2002 when
    // memory was short.
    if (!m_elementName) {
        handleError(actionName && suffix ? VASK_ERR_NO_MEMORY : VASK_ERR_INVALID);
        return;
    }
    // Ids start at 1 and rows at 0, so the action is row 2. Its name differs per reader, which is
    // why the table is a member and not shared.
    m_desc[ID_ACTION - 1].name = m_elementName;
    SetDesc(m_desc, 4);
}

upnpSoapActionSchema::~upnpSoapActionSchema()
{
    delete[] m_elementName;
}

// The attribute's text before its last colon must be the expected type's text before its
// last colon, as whole strings: the version is what may differ.
bool upnpSoapActionSchema::isExpectedType(const char* value) const
{
    const char* colon = strrchr(value, ':');
    // A value without a colon, or with nothing after the last one, has no version and is refused.
    if (!colon || colon[1] == '\0' || !m_serviceType) {
        return false;
    }
    const char* expectedColon = strrchr(m_serviceType, ':');
    if (!expectedColon) {
        return false;
    }
    // With "x:AVTransport:1" expected, "x:AVTransport:2" passes, since the 13 characters before
    // the last colon agree. Comparing the lengths first rejects a type that merely begins like the
    // expected one.
    const size_t length = static_cast<size_t>(colon - value);
    return length == static_cast<size_t>(expectedColon - m_serviceType) &&
           memcmp(value, m_serviceType, length) == 0;
}

void upnpSoapActionSchema::readActionElement(const char* name, PplSaxAttrList* attributes)
{
    const char* colon = strchr(name, ':');
    // An element without a prefix has no xmlns:prefix declaration to look for. The type stays
    // unset and LeaveElement drops the arguments.
    if (!colon || colon == name || !attributes || !m_target) {
        return;
    }
    const size_t prefixLength = static_cast<size_t>(colon - name);
    const int count = attributes->Length();
    for (int i = 0; i < count; ++i) {
        PplSaxAttr* attribute = attributes->GetAttribute(i);
        if (!attribute) {
            continue;
        }
        const char* attrName = attribute->GetName();
        // For u:Play this looks for exactly xmlns:u. The test for the NUL rejects xmlns:ux, and it
        // is reached only after the prefix matched, so the index lies within the string.
        if (strncmp(attrName, "xmlns:", 6) != 0 || strncmp(attrName + 6, name, prefixLength) != 0 ||
            attrName[6 + prefixLength] != '\0' || !isExpectedType(attribute->GetValue())) {
            continue;
        }
        // Stores the type as received, so the target shows the sender's version, while the action
        // name is stored without the suffix.
        int status = m_target->SetServiceType(attribute->GetValue());
        if (status == VASK_OK) {
            status = m_target->SetActionName(m_actionName);
        }
        if (status != VASK_OK) {
            handleError(status);
        }
        return;
    }
}

int upnpSoapActionSchema::EnterElement(int id, const char* name, PplSaxAttrList* attributes)
{
    if (!m_valid || !name) {
        return 0;
    }
    switch (id) {
    case ID_ENVELOPE:
        readEnvelope(name, attributes);
        break;
    case ID_BODY:
        requireEnvelopePrefix(name);
        break;
    case ID_ACTION:
        // The target must arrive empty: if it already had a type or name, the first action element
        // would be taken for a second one.
        if (m_target && (m_target->GetServiceType() || m_target->GetActionName())) {
            m_valid = false; // a second action element: what was read stands
        } else {
            readActionElement(name, attributes);
        }
        break;
    default:
        break;
    }
    return 0;
}

int upnpSoapActionSchema::LeaveElement(int id, const char* name, const char* text)
{
    if (id != ID_ARGUMENT) {
        return 0;
    }
    // A text row's buffer is ours.
    char* value = const_cast<char*>(text);
    if (!m_valid || !m_target || !m_target->GetServiceType() || !m_target->GetActionName() || !name ||
        !value) {
        // A dropped argument's buffer must still be released here, as nobody else holds it.
        delete[] value;
        return 0;
    }
    char* nameCopy = vaskUtilStrDup(name);
    // On success the target's record points at both arrays, to be freed later with
    // RemoveAllArguments(true). On failure it took neither, so both are deleted here.
    int status = nameCopy ? m_target->AddArgument(nameCopy, value) : VASK_ERR_NO_MEMORY;
    if (status != VASK_OK) {
        delete[] nameCopy;
        delete[] value;
        handleError(status);
    }
    return 0;
}
