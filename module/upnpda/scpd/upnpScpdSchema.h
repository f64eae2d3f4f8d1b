// Reader of an SCPD document into an UpnpScpd. Elements are matched by local name (any
// prefix), the namespace is not compared, and the capacity limits drop the excess silently.
#ifndef UPNP_SCPD_SCHEMA_H
#define UPNP_SCPD_SCHEMA_H

#include "VaskXmlSchema.h"

class UpnpScpd;
class UpnpScpdAction;
class UpnpScpdActionArgument;
class UpnpScpdStateVariable;
class UpnpScpdAllowedValueRange;

class upnpScpdSchema : public VaskXmlSchema
{
  public:
    explicit upnpScpdSchema(UpnpScpd* target); // borrowed
    ~upnpScpdSchema() override;                // deletes what is still pending

    int EnterElement(int id, const char* name, PplSaxAttrList* attributes) override;
    int LeaveElement(int id, const char* name, const char* text) override;

    static const VaskXmlSchemaElement::nodeDesc m_aDesc[25];

  private:
    upnpScpdSchema(const upnpScpdSchema&) = delete;
    upnpScpdSchema& operator=(const upnpScpdSchema&) = delete;

    void setText(int id, const char* text);
    void check(int status); // a memory failure of a setter stops the reading

    UpnpScpd* m_target;
    // Each owned until handed to its parent.
    UpnpScpdAction* m_action;
    UpnpScpdActionArgument* m_argument;
    UpnpScpdStateVariable* m_variable;
    UpnpScpdAllowedValueRange* m_range;
};

#endif
