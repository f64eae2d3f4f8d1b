// Base of the schema-driven readers of AV documents: children of the root are objects,
// their children properties. It keeps the attributes of the open property and hands the
// parts to the dialect's object builder; an "av" name counts only where "av" is bound to
// the maker's namespace.
#ifndef UPNP_AV_RESULT_SCHEMA_H
#define UPNP_AV_RESULT_SCHEMA_H

#include "PplSaxAttr.h"
#include "UpnpAvObjectBuilder.h"
#include "UpnpAvResult.h"
#include "VaskXmlSchema.h"

class upnpAvResultSchema : public VaskXmlSchema
{
  public:
    enum {
        NODE_ROOT = 1,     // the document element
        NODE_OBJECT = 2,   // any child of the root
        NODE_PROPERTY = 3, // any child of an object; its text is collected
    };
    static const char* const AV_NAMESPACE;

    // result is not owned; the table's rows use the node ids above.
    upnpAvResultSchema(UpnpAvResult* result, const VaskXmlSchemaElement::nodeDesc* table,
                       unsigned int tableSize, unsigned int textBufferSize);
    ~upnpAvResultSchema() override; // the builder and any pending attributes

    int EnterElement(int id, const char* name, PplSaxAttrList* attributes) override;
    int LeaveElement(int id, const char* name, const char* text) override = 0;
    // A new list of the element's attributes (copies), or null.
    virtual UpnpXmlAttributeList* createAttributes(const PplSaxAttrList& attributes) = 0;

    // One read of the whole text into the result: 0, 2002 (no memory, or the read aborted),
    // 2003 or 22xx. An aborted read gives the reader's status whatever the parser made of it.
    int Read(const char* text);

  protected:
    // The builder is owned from here on; null leaves the reader uninitialised and aborted.
    void setBuilder(UpnpAvObjectBuilder* builder);
    // An object's end tag: the built object into the result (the first ones that fit), or
    // the read aborted with 2002 when no object was started for it.
    void leaveObject();
    // A property's end tag: the dialect's property made by create from a copy of the name,
    // the pending attributes and the text (all taken), handed to the builder. The read is
    // aborted with 2002 when memory runs out, so that no object is passed off with a
    // property missing.
    typedef UpnpAvProperty* (*PropertyFactory)(char* name, UpnpXmlAttributeList* attributes, char* text);
    void leaveProperty(const char* name, char* text, PropertyFactory create);
    // The dialects' whole end-tag step: an object or a property (made by create) finished, the
    // text of a property row taken; UPNP_AV_ERR_INVALID, freeing the text, when uninitialised.
    int leaveElement(int id, const char* name, const char* text, PropertyFactory create);
    // The pending attributes of the open property, handed over (the reader forgets them).
    UpnpXmlAttributeList* takePendingAttributes();

    bool m_initialised;
    UpnpAvResult* m_result;
    UpnpAvObjectBuilder* m_builder;
    UpnpXmlAttributeList* m_pendingAttributes;
};

#endif
