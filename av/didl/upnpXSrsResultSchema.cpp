// upnpXSrsResultSchema: x_srs properties and objects from the reader's events.
#include "upnpXSrsResultSchema.h"

#include <new>

#include "UpnpAvStatus.h"
#include "UpnpXSrsObjectBuilder.h"
#include "UpnpXSrsResult.h"

const VaskXmlSchemaElement::nodeDesc upnpXSrsResultSchema::m_aXSrsDesc[3] = {
    {NODE_ROOT, 0, "xsrs", VaskXmlSchemaElement::TYPE_ELEMENT, 1, 1, 1, 0},
    {NODE_OBJECT, NODE_ROOT, nullptr, VaskXmlSchemaElement::TYPE_ELEMENT, 0, 1000, 1, 0},
    {NODE_PROPERTY, NODE_OBJECT, nullptr, VaskXmlSchemaElement::TYPE_TEXT, 0, 256, 0, 0},
};

upnpXSrsResultSchema::upnpXSrsResultSchema(UpnpXSrsResult* result)
    : upnpAvResultSchema(result, m_aXSrsDesc, 3, TEXT_BUFFER_SIZE)
{
    setBuilder(new (std::nothrow) UpnpXSrsObjectBuilder());
}

UpnpXmlAttributeList* upnpXSrsResultSchema::createAttributes(const PplSaxAttrList& attributes)
{
    // The SAX list's lookups are not const, though they change nothing the caller sees.
    return new (std::nothrow) UpnpXSrsAttributeListAdapterSax(const_cast<PplSaxAttrList&>(attributes));
}

namespace
{

UpnpAvProperty* createProperty(char* name, UpnpXmlAttributeList* attributes, char* text)
{
    // Every list this reader makes is an UpnpXSrsAttributeList (createAttributes).
    return new (std::nothrow) UpnpXSrsProperty(name, static_cast<UpnpXSrsAttributeList*>(attributes), text);
}

} // namespace

int upnpXSrsResultSchema::LeaveElement(int id, const char* name, const char* text)
{
    return leaveElement(id, name, text, createProperty);
}
