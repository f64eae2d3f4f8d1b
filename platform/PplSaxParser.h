// SAX parser facade: feeds documents, in one or more chunks, to a PplSaxDocumentHandler.
// Every document is read as UTF-8, whatever its XML declaration says; external entities
// are never loaded.
#ifndef PPL_SAX_PARSER_H
#define PPL_SAX_PARSER_H

#include "PplSaxDocumentHandler.h"
#include "PplStatus.h"

class pplSaxExpatParser;

class PplSaxParser
{
  public:
    PplSaxParser();
    ~PplSaxParser();

    // False when the engine or its expat parser could not be created.
    bool IsMemoryAllocated() const;

    void SetHandler(PplSaxDocumentHandler* handler); // not owned
    void SetUserData(void* userData);                // passed first to every handler call

    // Parses one chunk between StartDocument and EndDocument calls: 0 for a good final
    // chunk, PPL_STATUS_XML_NOT_FINAL for a good non-final one, PPL_STATUS_XML_NO_HANDLER
    // without a handler, else the mapped error. After a final chunk (whatever the outcome)
    // the parser is ready for a new document.
    PplStatus Parse(const char* buffer, unsigned long length, bool isFinal);

    // With true, one attribute list (made at the first start tag) is re-pointed at every
    // start tag's attributes instead of a new list per start tag, so that a start tag costs
    // no allocation. For handlers that keep no list past StartElement (the contract of the
    // list in any case); off by default, where each start tag's list can fail to be
    // allocated on its own (10004).
    void SetAttributeListReuse(bool reuse);

    // With true, a document type declaration ends the parse with PPL_STATUS_XML_DOCTYPE
    // as soon as it begins, before any element: for documents that may not carry one (a
    // SOAP envelope), so that no entity it declares is ever looked at. Off by default.
    void SetDoctypeRefused(bool refused);

    // Starts a new document.
    PplStatus Reset();

    // From inside a handler callback: no further callback reaches the handler and the
    // running Parse returns the given status (PPL_STATUS_FAILURE for 0). PPL_STATUS_INVALID
    // outside a Parse call.
    PplStatus Stop(PplStatus status = PPL_STATUS_FAILURE);

  private:
    PplSaxParser(const PplSaxParser&) = delete;
    PplSaxParser& operator=(const PplSaxParser&) = delete;

    pplSaxExpatParser* m_engine; // owned
};

#endif
