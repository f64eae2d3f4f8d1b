// Reader of an action request or response into an upnpSoapAction: the envelope, the Body,
// the action element of the expected service type (any version) and its arguments.
#ifndef UPNP_SOAP_ACTION_SCHEMA_H
#define UPNP_SOAP_ACTION_SCHEMA_H

#include "upnpSoapAction.h"
#include "upnpSoapSchema.h"

class upnpSoapActionSchema : public upnpSoapSchema
{
  public:
    // The action element's local name is the action name followed by suffix; 2002 is
    // recorded when it cannot be built. The target and the texts are borrowed for the
    // reader's life. The argument texts given to the target are new[] arrays that its
    // owner releases.
    upnpSoapActionSchema(upnpSoapAction* target, const char* serviceType, const char* actionName,
                         const char* suffix, unsigned int textSize);
    ~upnpSoapActionSchema() override;

    int EnterElement(int id, const char* name, PplSaxAttrList* attributes) override;
    int LeaveElement(int id, const char* name, const char* text) override;

  private:
    void readActionElement(const char* name, PplSaxAttrList* attributes);
    bool isExpectedType(const char* value) const;

    upnpSoapAction* m_target;
    const char* m_serviceType;
    const char* m_actionName;
    char* m_elementName; // owned
    VaskXmlSchemaElement::nodeDesc m_desc[4];
};

#endif
