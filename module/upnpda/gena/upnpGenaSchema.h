// Reader of a received GENA property set into an upnpGenaMessage: the root must be a
// prefixed "propertyset" that declares its own prefix as the event namespace; every property
// element's child becomes one pair. The texts handed to the message are new[] arrays that
// the message's owner releases.
#ifndef UPNP_GENA_SCHEMA_H
#define UPNP_GENA_SCHEMA_H

#include "PplSaxAttr.h"
#include "VaskXmlSchema.h"
#include "upnpGenaMessage.h"

class upnpGenaSchema : public VaskXmlSchema
{
  public:
    static const char* const PROPERTYSET_NS;

    explicit upnpGenaSchema(upnpGenaMessage* target);
    ~upnpGenaSchema() override;

    // Binds the target (not owned) and installs the table.
    int Initialize(upnpGenaMessage* target);
    bool IsValid() const { return m_valid; }

    int EnterElement(int id, const char* name, PplSaxAttrList* attributes) override;
    int LeaveElement(int id, const char* name, const char* text) override;

  private:
    upnpGenaSchema(const upnpGenaSchema&) = delete;
    upnpGenaSchema& operator=(const upnpGenaSchema&) = delete;

    int handlePropertySet(const char* name, PplSaxAttrList* attributes);
    void handleError(int code);

    static const VaskXmlSchemaElement::nodeDesc m_aDesc[3];

    upnpGenaMessage* m_target;
    bool m_valid;
    char* m_prefix; // owned
};

#endif
