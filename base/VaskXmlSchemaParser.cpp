// One SAX run of a document into a schema reader.
#include "VaskXmlSchemaParser.h"

#include <cstring>
#include <new>

#include "PplSaxParser.h"
#include "VaskStatus.h"
#include "VaskXmlUtil.h"

int VaskXmlSchemaParser::SetSchema(VaskXmlSchema* schema)
{
    m_schema = schema;
    return VASK_OK;
}

int VaskXmlSchemaParser::Parse(const char* text)
{
    if (!m_schema) {
        return VASK_ERR_NO_MEMORY;
    }
    if (!text) {
        return VASK_ERR_INVALID;
    }
    PplSaxParser* parser = new (std::nothrow) PplSaxParser();
    if (!parser || !parser->IsMemoryAllocated()) {
        delete parser;
        return VASK_ERR_NO_MEMORY;
    }
    parser->SetHandler(m_schema);
    // The reader keeps no attribute list past its callbacks: one list serves every element.
    parser->SetAttributeListReuse(true);
    parser->SetDoctypeRefused(m_doctypeRefused);
    // The schema's Abort stops this parser.
    m_schema->m_saxParser = parser;
    PplStatus status = parser->Parse(text, strlen(text), true);
    m_schema->m_saxParser = nullptr;
    delete parser;
    if (m_schema->GetDocumentError() != VASK_OK) {
        return m_schema->GetDocumentError();
    }
    return VaskXmlUtil::GetStatusCode(status);
}
