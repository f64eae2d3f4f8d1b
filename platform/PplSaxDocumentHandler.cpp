// Default (empty) callbacks of the SAX document handler.
#include "PplSaxDocumentHandler.h"

// Accepts every parser event without acting on it and reports success, so a derived handler
// overrides only the events it needs and need not call these versions.
PplStatus PplSaxDocumentHandler::StartDocument(void*)
{
    return PPL_STATUS_OK;
}

PplStatus PplSaxDocumentHandler::StartElement(void*, const char*, unsigned long, PplSaxAttrList*)
{
    return PPL_STATUS_OK;
}

PplStatus PplSaxDocumentHandler::Characters(void*, const char*, int)
{
    return PPL_STATUS_OK;
}

PplStatus PplSaxDocumentHandler::EndElement(void*, const char*, unsigned long)
{
    return PPL_STATUS_OK;
}

PplStatus PplSaxDocumentHandler::EndDocument(void*)
{
    return PPL_STATUS_OK;
}
