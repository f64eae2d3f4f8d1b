// GENA property-set reader. Names are matched by local name; the variable names reach the
// target as written (prefix included).
#include "upnpGenaSchema.h"

#include <cstring>
#include <new>

#include "UpnpStatus.h"
#include "VaskUtil.h"

// Turns the parser's element events into pairs of a upnpGenaMessage. EnterElement checks the
// root's prefix and namespace through handlePropertySet, and LeaveElement then hands each
// variable's name and text to the target. The first error clears m_valid, which nothing here sets
// again, so later events add nothing and only release their text.
const char* const upnpGenaSchema::PROPERTYSET_NS = "urn:schemas-upnp-org:event-1-0";

// The ids 1 and 3 are tested by number in EnterElement and LeaveElement, so renumbering a row
// means changing those tests too. The last row has no name because variable names are free.
const VaskXmlSchemaElement::nodeDesc upnpGenaSchema::m_aDesc[3] = {
    {1, 0, "propertyset", VaskXmlSchemaElement::TYPE_ELEMENT, 1, 1, 1, 0},
    {2, 1, "property", VaskXmlSchemaElement::TYPE_ELEMENT, 0, 32, 1, 0},
    {3, 2, nullptr, VaskXmlSchemaElement::TYPE_TEXT, 0, 0, 0, 0},
};

upnpGenaSchema::upnpGenaSchema(upnpGenaMessage* target)
    : VaskXmlSchema(31), m_target(nullptr), m_valid(true), m_prefix(nullptr)
{
    Initialize(target);
}

upnpGenaSchema::~upnpGenaSchema()
{
    delete[] m_prefix;
}

int upnpGenaSchema::Initialize(upnpGenaMessage* target)
{
    m_target = target;
    return SetDesc(m_aDesc, 3);
}

void upnpGenaSchema::handleError(int code)
{
    m_valid = false;
    Abort(code);
}

int upnpGenaSchema::EnterElement(int id, const char* name, PplSaxAttrList* attributes)
{
    if (!m_valid) {
        return VASK_ERR_FAILURE;
    }
    if (id == 1) {
        return handlePropertySet(name, attributes);
    }
    return VASK_OK;
}

int upnpGenaSchema::handlePropertySet(const char* name, PplSaxAttrList* attributes)
{
    const char* colon = name != nullptr ? strchr(name, ':') : nullptr;
    // Both an unprefixed root and an empty prefix are refused: "propertyset" and ":propertyset"
    // fail, while "e:propertyset" gives the prefix "e".
    if (colon == nullptr || colon == name) {
        handleError(UPNP_ERR_GENA_NOTIFY_REFUSED);
        return VASK_ERR_FAILURE;
    }
    // Releases the prefix of an earlier root, so a second call does not leak it.
    delete[] m_prefix;
    m_prefix = vaskUtilStrDup(name, (size_t)(colon - name));
    if (m_prefix == nullptr) {
        handleError(VASK_ERR_NO_MEMORY);
        return VASK_ERR_FAILURE;
    }
    const size_t prefixLength = strlen(m_prefix);
    bool found = false;
    const int count = attributes != nullptr ? attributes->Length() : 0;
    for (int i = 0; i < count; ++i) {
        PplSaxAttr* attribute = attributes->GetAttribute(i);
        if (attribute == nullptr || attribute->GetName() == nullptr) {
            handleError(UPNP_ERR_GENA_NOTIFY_REFUSED);
            return VASK_ERR_FAILURE;
        }
        const char* attributeName = attribute->GetName();
        // The NUL test makes the prefix match whole. With prefix "e", "xmlns:e" ends at index 7
        // and matches, while "xmlns:ex" has "x" there and does not. The two comparisons before it
        // ensure that this index lies within the name.
        if (strncmp(attributeName, "xmlns:", 6) == 0 &&
            strncmp(attributeName + 6, m_prefix, prefixLength) == 0 &&
            attributeName[6 + prefixLength] == '\0') {
            found = true;
            const char* value = attribute->GetValue();
            if (value == nullptr || strcmp(value, PROPERTYSET_NS) != 0) {
                handleError(UPNP_ERR_GENA_NOTIFY_REFUSED);
                return VASK_ERR_FAILURE;
            }
        }
    }
    if (!found) {
        handleError(UPNP_ERR_GENA_NOTIFY_REFUSED);
        return VASK_ERR_FAILURE;
    }
    return VASK_OK;
}

int upnpGenaSchema::LeaveElement(int id, const char* name, const char* text)
{
    // A text row's buffer is ours from here on (see VaskXmlSchemaHandler::LeaveElement).
    char* owned = id == 3 ? const_cast<char*>(text) : nullptr;
    // The text has to be released even after an error, since ownership has already passed to this
    // method.
    if (!m_valid) {
        delete[] owned;
        return VASK_ERR_FAILURE;
    }
    if (id != 3) {
        return VASK_OK;
    }
    if (owned == nullptr) {
        return VASK_OK;
    }
    char* copy = name != nullptr ? vaskUtilStrDup(name) : nullptr;
    if (copy == nullptr || m_target == nullptr) {
        delete[] copy;
        delete[] owned;
        handleError(VASK_ERR_NO_MEMORY);
        return VASK_OK;
    }
    // On success the message holds both arrays and they must not be freed here. On failure it has
    // kept neither, so both are released below; a 33rd variable takes that path.
    int result = m_target->AddStateVariable(copy, owned);
    if (result != VASK_OK) {
        delete[] copy;
        delete[] owned;
        handleError(result);
    }
    return VASK_OK;
}
