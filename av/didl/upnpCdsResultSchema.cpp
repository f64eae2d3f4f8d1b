// upnpCdsResultSchema: ContentDirectory properties and objects from the reader's events.
#include "upnpCdsResultSchema.h"

#include <new>

#include "UpnpAttributeList.h"
#include "UpnpAvStatus.h"
#include "UpnpCdsObjectBuilder.h"
#include "UpnpCdsResult.h"

const VaskXmlSchemaElement::nodeDesc upnpCdsResultSchema::m_aCdsDesc[3] = {
    {NODE_ROOT, 0, "DIDL-Lite", VaskXmlSchemaElement::TYPE_ELEMENT, 1, 1, 1, 0},
    {NODE_OBJECT, NODE_ROOT, nullptr, VaskXmlSchemaElement::TYPE_ELEMENT, 0, 1000, 1, 0},
    {NODE_PROPERTY, NODE_OBJECT, nullptr, VaskXmlSchemaElement::TYPE_TEXT, 0, 256, 0, 0},
};

upnpCdsResultSchema::upnpCdsResultSchema(UpnpCdsResult* result, unsigned int textBufferSize)
    : upnpAvResultSchema(result, m_aCdsDesc, 3, textBufferSize)
{
    setBuilder(new (std::nothrow) UpnpCdsObjectBuilder());
}

UpnpXmlAttributeList* upnpCdsResultSchema::createAttributes(const PplSaxAttrList& attributes)
{
    // The SAX list's lookups are not const, though they change nothing the caller sees.
    return new (std::nothrow) UpnpAttributeListAdapterSax(const_cast<PplSaxAttrList&>(attributes));
}

namespace
{

UpnpAvProperty* createProperty(char* name, UpnpXmlAttributeList* attributes, char* text)
{
    // Every list this reader makes is an UpnpAttributeList (createAttributes).
    return new (std::nothrow) UpnpCdsProperty(name, static_cast<UpnpAttributeList*>(attributes), text);
}

} // namespace

int upnpCdsResultSchema::LeaveElement(int id, const char* name, const char* text)
{
    return leaveElement(id, name, text, createProperty);
}
