// Receiver of the SAX parser's callbacks. Every operation does nothing and returns 0;
// readers derive from it and override what they need. Results are not used by the parser.
#ifndef PPL_SAX_DOCUMENT_HANDLER_H
#define PPL_SAX_DOCUMENT_HANDLER_H

#include "PplSaxAttr.h"
#include "PplStatus.h"

class PplSaxDocumentHandler
{
  public:
    virtual ~PplSaxDocumentHandler() {}
    virtual PplStatus StartDocument(void* userData);
    // The attribute list is valid only during this call.
    virtual PplStatus StartElement(void* userData, const char* name, unsigned long nameLength,
                                   PplSaxAttrList* attributes);
    // The text is not NUL-terminated; one run of text may arrive in several calls.
    virtual PplStatus Characters(void* userData, const char* text, int length);
    virtual PplStatus EndElement(void* userData, const char* name, unsigned long nameLength);
    virtual PplStatus EndDocument(void* userData);
};

#endif
