// UpnpSchemaParser: the whole document in one final SAX call.
#include "UpnpSchemaParser.h"

#include <cstring>

#include "PplSaxParser.h"
#include "UpnpStatus.h"

// Feeds a document string to a new SAX parser with the schema as its handler; the schema is only
// borrowed, so it must outlive each Parse call.
int UpnpSchemaParser::SetSchema(UpnpSchema* schema)
{
    m_schema = schema;
    return UPNP_OK;
}

int UpnpSchemaParser::Parse(const char* document)
{
    if (document == nullptr || *document == '\0') {
        return UPNP_ERR_INVALID;
    }
    if (m_schema == nullptr) {
        return UPNP_ERR_NOT_INITIALISED;
    }
    PplSaxParser parser;
    if (!parser.IsMemoryAllocated()) {
        return VASK_ERR_NO_MEMORY;
    }
    parser.SetHandler(m_schema);
    return parser.Parse(document, strlen(document), true);
}
