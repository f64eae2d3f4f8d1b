// Runs one SAX pass of a whole NUL-terminated document into a VaskXmlSchema reader.
#ifndef VASK_XML_SCHEMA_PARSER_H
#define VASK_XML_SCHEMA_PARSER_H

#include "VaskXmlSchema.h"

class VaskXmlSchemaParser
{
  public:
    VaskXmlSchemaParser() : m_schema(nullptr), m_doctypeRefused(false) {}
    virtual ~VaskXmlSchemaParser() {}

    int SetSchema(VaskXmlSchema* schema); // not owned; 0
    // With true, a document with a document type declaration is refused (2233) before
    // any element reaches the reader. Off by default.
    void SetDoctypeRefused(bool refused) { m_doctypeRefused = refused; }
    // 0; 2002 without a schema or memory; 2003 for a null text; 2200-2235 for XML errors
    // (2234: nested past the reader's depth bound); 2000 otherwise. A reader that aborted
    // makes the result non-zero.
    int Parse(const char* text);

  private:
    VaskXmlSchema* m_schema;
    bool m_doctypeRefused;
};

#endif
