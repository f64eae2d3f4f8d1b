// The expat engine behind PplSaxParser: installs expat's callbacks, decides which
// character data reaches the document handler and maps expat's errors to PplStatus.
#ifndef PPL_SAX_EXPAT_PARSER_H
#define PPL_SAX_EXPAT_PARSER_H

#include <expat.h>

#include "PplSaxAttrListImpl.h"
#include "PplSaxDocumentHandler.h"
#include "PplStatus.h"

// The attributes of one start tag, wrapping expat's array; valid during StartElement only.
class pplSaxExpatAttrList : public PplSaxAttrListImpl
{
  public:
    explicit pplSaxExpatAttrList(const char** pairs) : PplSaxAttrListImpl(pairs) {}
};

class pplSaxExpatUtil
{
  public:
    static PplStatus GetPplStatus(XML_Error error);
};

class pplSaxExpatParser
{
  public:
    pplSaxExpatParser();
    virtual ~pplSaxExpatParser();
    virtual PplStatus Reset();
    virtual void SetUserData(void* userData) { m_userData = userData; }

    bool IsMemoryAllocated() const { return m_parser != nullptr; }
    void SetHandler(PplSaxDocumentHandler* handler) { m_handler = handler; }
    // See PplSaxParser::SetAttributeListReuse.
    void SetAttributeListReuse(bool reuse) { m_reuseAttributes = reuse; }
    // See PplSaxParser::SetDoctypeRefused.
    void SetDoctypeRefused(bool refused) { m_refuseDoctype = refused; }
    PplStatus Parse(const char* buffer, unsigned long length, bool isFinal);
    PplStatus Stop(PplStatus status);

    // Largest piece handed to one XML_Parse call (which takes an int length). Only tests
    // lower it, to exercise the splitting of long inputs on small ones.
    void SetMaxPieceLength(unsigned long length);

  private:
    pplSaxExpatParser(const pplSaxExpatParser&) = delete;
    pplSaxExpatParser& operator=(const pplSaxExpatParser&) = delete;

    static void XMLCALL OnStartElement(void* data, const XML_Char* name, const XML_Char** atts);
    static void XMLCALL OnEndElement(void* data, const XML_Char* name);
    static void XMLCALL OnCharacters(void* data, const XML_Char* text, int length);
    static void XMLCALL OnDefault(void* data, const XML_Char* text, int length);
    static void XMLCALL OnEntityDecl(void* data, const XML_Char* name, int isParameterEntity,
                                     const XML_Char* value, int valueLength, const XML_Char* base,
                                     const XML_Char* systemId, const XML_Char* publicId,
                                     const XML_Char* notationName);
    static void XMLCALL OnStartDoctype(void* data, const XML_Char* name, const XML_Char* systemId,
                                       const XML_Char* publicId, int hasInternalSubset);

    void Abandon(PplStatus status);
    PplStatus Feed(const char* buffer, unsigned long length, bool isFinal);

    XML_Parser m_parser;
    PplSaxDocumentHandler* m_handler; // not owned
    // Owned; exists only during StartElement, or for good once made when reused (then
    // wrapping nothing outside StartElement).
    pplSaxExpatAttrList* m_attributes;
    void* m_userData;
    bool m_inElementText;     // inside an element's text
    bool m_inStartTag;        // a start tag is being reported
    PplStatus m_pendingError; // recorded by a callback, 0 while none
    bool m_parsing;           // inside Parse
    unsigned long m_maxPiece;
    int m_entityDeclarations; // entity declarations of the current document
    bool m_reuseAttributes;
    bool m_refuseDoctype;
};

#endif
