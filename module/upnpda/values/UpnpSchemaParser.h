// Runs one parse of a whole document through an UpnpSchema.
#ifndef UPNP_SCHEMA_PARSER_H
#define UPNP_SCHEMA_PARSER_H

#include "UpnpSchema.h"

class UpnpSchemaParser
{
  public:
    UpnpSchemaParser() : m_schema(nullptr) {}
    virtual ~UpnpSchemaParser() {}

    int SetSchema(UpnpSchema* schema); // borrowed; 0
    // 7000 for an empty document, 7005 without schema, 2002 when the SAX parser cannot be
    // made; else the SAX parser's result. The schema's Status() tells whether the reading
    // was stopped.
    int Parse(const char* document);

  private:
    UpnpSchema* m_schema; // not owned
};

#endif
