// UpnpSchemaSaxHandler: the schema walk over SAX events, with the depth limit and the
// skip count of unknown subtrees.
#include "UpnpSchemaSaxHandler.h"

#include <cstring>

#include "PplSaxAttrListImpl.h"
#include "UpnpStatus.h"

// Follows SAX events through a schema tree, with m_current as the node of the innermost recognised
// open element. StartDocument sets it to m_document, a matched start tag moves it to a child, and
// the matching end tag moves it back to the parent. m_depth counts open tags and m_skipDepth those
// inside an unknown subtree; start and end events must change them in step, or later end tags
// would close the wrong node. Readers get their data through EnterElement and LeaveElement.
UpnpSchemaSaxHandler::UpnpSchemaSaxHandler(unsigned int textSize)
    : m_status(UPNP_OK), m_errorDescription(nullptr),
      m_document(0, nullptr, UpnpSchemaElement::TYPE_ELEMENT, 0, 0, 1, 0), m_current(nullptr),
      m_text(textSize), m_depth(0), m_maxDepth(MAX_DEPTH), m_skipDepth(0), m_stopped(false)
{
}

void UpnpSchemaSaxHandler::fatalError(void*, int)
{
    m_status = UPNP_ERR_INVALID;
}

int UpnpSchemaSaxHandler::EnterElement(int, const char*, const PplSaxAttrList&)
{
    return 0;
}

int UpnpSchemaSaxHandler::LeaveElement(int, const char*, const char*)
{
    return 0;
}

const char* UpnpSchemaSaxHandler::getCurrentName() const
{
    return m_current != nullptr ? m_current->GetName() : nullptr;
}

const char* UpnpSchemaSaxHandler::getLocalName(const char* name) const
{
    if (name == nullptr) {
        return nullptr;
    }
    const char* colon = strchr(name, ':');
    return colon != nullptr ? colon + 1 : name;
}

// Prefixes are dropped on both sides, so a row named title accepts dc:title. An empty row name
// accepts anything.
bool UpnpSchemaSaxHandler::matches(const UpnpSchemaElement* row, const char* name) const
{
    const char* rowName = row->GetName();
    if (rowName == nullptr) {
        return false;
    }
    return *rowName == '\0' || strcmp(getLocalName(rowName), getLocalName(name)) == 0;
}

PplStatus UpnpSchemaSaxHandler::StartDocument(void*)
{
    m_status = UPNP_OK;
    m_stopped = false;
    m_depth = 0;
    m_skipDepth = 0;
    // Linked here because GetRoot is pure virtual and cannot serve the base constructor. The count
    // test keeps a second document from adding the root again.
    if (m_document.GetCount() == 0 && GetRoot() != nullptr) {
        m_document.AddChildSchema(GetRoot());
    }
    m_current = &m_document;
    return 0;
}

PplStatus UpnpSchemaSaxHandler::StartElement(void*, const char* name, unsigned long,
                                             PplSaxAttrList* tagAttributes)
{
    if (m_stopped || m_current == nullptr) {
        return 0;
    }
    // Counted before the skip test, so that EndElement can undo it first. With the limit 100, tag
    // 101 raises m_depth to 101 and is ignored, and its end tag sees 101 > 100 and is ignored too.
    if (++m_depth > m_maxDepth) {
        return 0;
    }
    if (m_skipDepth > 0) {
        ++m_skipDepth;
        return 0;
    }
    UpnpSchemaElement* found = nullptr;
    for (unsigned int i = 0; i < m_current->GetCount() && found == nullptr; ++i) {
        UpnpSchemaElement* child = m_current->GetChildSchema(i);
        if (child != nullptr && matches(child, name)) {
            found = child;
        }
    }
    if (found == nullptr) {
        // m_current stays on the parent, so its other children can still match once the skip count
        // is back at 0.
        m_skipDepth = 1;
        return 0;
    }
    m_current = found;
    const char* none[] = {nullptr};
    PplSaxAttrListImpl empty(none);
    PplSaxAttrList& list = tagAttributes != nullptr ? *tagAttributes : empty;
    EnterElement(found->GetID(), name, list);
    attributes(list);
    if (found->GetType() == UpnpSchemaElement::TYPE_TEXT) {
        // One buffer serves all text rows, so it starts empty at each; Characters then appends, as
        // SAX may deliver a text in pieces.
        m_text = "";
    }
    return 0;
}

PplStatus UpnpSchemaSaxHandler::Characters(void*, const char* text, int length)
{
    if (m_stopped || m_depth > m_maxDepth || m_skipDepth > 0 || m_current == nullptr || length <= 0 ||
        m_current->GetType() != UpnpSchemaElement::TYPE_TEXT) {
        return 0;
    }
    m_text.append(text, static_cast<size_t>(length));
    return 0;
}

PplStatus UpnpSchemaSaxHandler::EndElement(void*, const char* name, unsigned long)
{
    if (m_stopped) {
        return 0;
    }
    if (m_depth-- > m_maxDepth) {
        return 0;
    }
    if (m_skipDepth > 0) {
        --m_skipDepth;
        return 0;
    }
    if (m_current == nullptr || m_current == &m_document) {
        return 0;
    }
    const char* rowName = m_current->GetName();
    if (rowName != nullptr && *rowName != '\0' && strcmp(getLocalName(rowName), getLocalName(name)) != 0) {
        return 0;
    }
    const char* text = nullptr;
    if (m_current->GetType() == UpnpSchemaElement::TYPE_TEXT) {
        text = m_text.CStr() != nullptr ? m_text.CStr() : "";
    }
    UpnpSchemaElement* ending = m_current;
    // Moved before the callback, so getCurrentElement() in LeaveElement already gives the parent,
    // while in EnterElement it gives the element itself.
    m_current = ending->GetParent();
    LeaveElement(ending->GetID(), name, text);
    return 0;
}

PplStatus UpnpSchemaSaxHandler::EndDocument(void*)
{
    m_status = m_stopped ? UPNP_ERR_INVALID : UPNP_OK;
    return 0;
}

void UpnpSchemaSaxHandler::attributes(PplSaxAttrList& list)
{
    if (m_current == nullptr) {
        return;
    }
    // Runs over the rows, not the tag's list, so attributes are reported in schema order whatever
    // their order in the tag, with the first match for each row.
    for (unsigned int i = 0; i < m_current->GetCount(); ++i) {
        UpnpSchemaElement* row = m_current->GetChildSchema(i);
        if (row == nullptr || row->GetType() != UpnpSchemaElement::TYPE_ATTRIBUTE ||
            row->GetName() == nullptr) {
            continue;
        }
        const char* wanted = getLocalName(row->GetName());
        for (int k = 0; k < list.Length(); ++k) {
            PplSaxAttr* attribute = list.GetAttribute(k);
            if (attribute == nullptr || attribute->GetName() == nullptr) {
                continue;
            }
            if (strcmp(getLocalName(attribute->GetName()), wanted) == 0) {
                const char* attributeName = attribute->GetName();
                const char* value = attribute->GetValue();
                EnterElement(row->GetID(), attributeName, list);
                LeaveElement(row->GetID(), attributeName, value);
                break;
            }
        }
    }
}
