// upnpAvResultSchema: attributes and object hand-over common to the AV document readers.
#include "upnpAvResultSchema.h"

#include <memory>
#include <new>

#include "PplString.h"
#include "UpnpAvStatus.h"
#include "VaskXmlSchemaParser.h"

// Turns a parser's element events into finished AV objects in a result document. Read runs the
// parser; EnterElement copies an element's attributes, which go to the builder at once for an
// object but wait in m_pendingAttributes until a property's end tag. leaveElement passes finished
// properties to the builder and, when the object closes, moves it into the result. A derived class
// has to call setBuilder first, because both event steps refuse work until then.
const char* const upnpAvResultSchema::AV_NAMESPACE = "urn:schemas-tavo-com:av";

upnpAvResultSchema::upnpAvResultSchema(UpnpAvResult* result, const VaskXmlSchemaElement::nodeDesc* table,
                                       unsigned int tableSize, unsigned int textBufferSize)
    : VaskXmlSchema(table, tableSize, textBufferSize), m_initialised(false), m_result(result),
      m_builder(nullptr), m_pendingAttributes(nullptr)
{
    RegisterNameSpace("av", AV_NAMESPACE);
}

upnpAvResultSchema::~upnpAvResultSchema()
{
    delete m_builder;
    delete m_pendingAttributes;
}

// Frees the earlier builder, so the one already set must not be passed again. With null, the abort
// makes a later Read return before it parses anything.
void upnpAvResultSchema::setBuilder(UpnpAvObjectBuilder* builder)
{
    delete m_builder;
    m_builder = builder;
    m_initialised = builder != nullptr;
    if (builder == nullptr) {
        Abort(UPNP_AV_ERR_NO_MEMORY);
    }
}

UpnpXmlAttributeList* upnpAvResultSchema::takePendingAttributes()
{
    UpnpXmlAttributeList* list = m_pendingAttributes;
    m_pendingAttributes = nullptr;
    return list;
}

int upnpAvResultSchema::EnterElement(int id, const char* /*name*/, PplSaxAttrList* attributes)
{
    if (!m_initialised) {
        return UPNP_AV_ERR_INVALID;
    }
    if (id == NODE_PROPERTY) {
        // A list left by an earlier property never moves to this one.
        delete takePendingAttributes();
    }
    UpnpXmlAttributeList* list = nullptr;
    // An element without attributes keeps list null, which is no error. A null from
    // createAttributes is one, and so is a list whose own storage is missing.
    if (attributes != nullptr && attributes->Length() > 0) {
        list = createAttributes(*attributes);
        if (list == nullptr || !list->IsMemoryAllocated()) {
            // Dropping them would pass a damaged object off as read.
            delete list;
            Abort(UPNP_AV_ERR_NO_MEMORY);
            return UPNP_AV_ERR_NO_MEMORY;
        }
    }
    switch (id) {
    case NODE_PROPERTY:
        m_pendingAttributes = list;
        break;
    case NODE_OBJECT:
        m_builder->StartConstruction();
        // Once accepted, the list belongs to the builder; when refused it is still ours to free.
        if (list != nullptr && m_builder->SetObjectAttribute(list) != UPNP_AV_OK) {
            delete list;
            Abort(UPNP_AV_ERR_NO_MEMORY);
        }
        break;
    default:
        delete list;
        break;
    }
    return UPNP_AV_OK;
}

// The object fetched from the builder is owned here until AddObject accepts it, so a refused one
// is deleted, not left behind.
void upnpAvResultSchema::leaveObject()
{
    UpnpAvObject* object = m_builder->GetObject();
    if (object == nullptr) {
        Abort(UPNP_AV_ERR_NO_MEMORY);
        return;
    }
    // A full document keeps the first objects of the text and reads on.
    if (m_result == nullptr || m_result->AddObject(object) != UPNP_AV_OK) {
        delete object;
    }
}

void upnpAvResultSchema::leaveProperty(const char* name, char* text, PropertyFactory create)
{
    UpnpXmlAttributeList* attributes = takePendingAttributes();
    char* nameCopy = name != nullptr ? PplStrDup(name) : nullptr;
    UpnpAvProperty* property = nameCopy != nullptr ? create(nameCopy, attributes, text) : nullptr;
    // Until create succeeds, the name, attributes and text are separate allocations and are freed
    // one by one. Afterwards the property holds them, so the later failure deletes just the
    // property.
    if (property == nullptr) {
        delete[] nameCopy;
        delete[] text;
        delete attributes;
        Abort(UPNP_AV_ERR_NO_MEMORY);
        return;
    }
    if (m_builder->SetProperty(property) != UPNP_AV_OK) {
        delete property;
        Abort(UPNP_AV_ERR_NO_MEMORY);
    }
}

int upnpAvResultSchema::leaveElement(int id, const char* name, const char* text, PropertyFactory create)
{
    // A text row's buffer is ours from here on; other rows pass none.
    char* owned = id == NODE_PROPERTY ? const_cast<char*>(text) : nullptr;
    if (!m_initialised) {
        delete[] owned;
        return UPNP_AV_ERR_INVALID;
    }
    if (id == NODE_OBJECT) {
        leaveObject();
    } else if (id == NODE_PROPERTY) {
        leaveProperty(name, owned, create);
    }
    return UPNP_AV_OK;
}

int upnpAvResultSchema::Read(const char* text)
{
    if (!IsMemoryAllocated()) {
        return UPNP_AV_ERR_NO_MEMORY;
    }
    if (IsAborted()) {
        return GetStatus();
    }
    std::unique_ptr<VaskXmlSchemaParser> parser(new (std::nothrow) VaskXmlSchemaParser());
    if (parser == nullptr) {
        return UPNP_AV_ERR_NO_MEMORY;
    }
    parser->SetSchema(this);
    int status = parser->Parse(text);
    // An aborted read is the reader's status, whatever the parser made of the stop.
    if (IsAborted() || status == UPNP_AV_OK) {
        // A successful parse also ends in GetStatus(), so a code recorded by the reader is not
        // lost. Other parser errors pass through unchanged.
        status = GetStatus();
    }
    return status;
}
