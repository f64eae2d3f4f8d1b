// Reader of a LastChange document: every InstanceID with a numeric val becomes an instance
// of the target document, every child element with a val one variable of it.
#ifndef UPNP_AV_LAST_CHANGE_SCHEMA_H
#define UPNP_AV_LAST_CHANGE_SCHEMA_H

#include "VaskString.h"
#include "VaskXmlSchema.h"

class UpnpAvLastChange;
class UpnpAvLastChangeInstance;

class upnpAvLastChangeSchema : public VaskXmlSchema
{
  public:
    explicit upnpAvLastChangeSchema(UpnpAvLastChange* target);
    ~upnpAvLastChangeSchema() override;

    int EnterElement(int id, const char* name, PplSaxAttrList* attributes) override;
    int LeaveElement(int id, const char* name, const char* text) override;

  private:
    int noMemory();

    static const VaskXmlSchemaElement::nodeDesc m_aDesc[];

    bool m_initialised;
    UpnpAvLastChange* m_target;          // not owned
    UpnpAvLastChangeInstance* m_reading; // owned until handed to the target
    VaskString m_value;                  // null when the variable has no val
    VaskString m_channel;                // null when it has no channel
};

#endif
