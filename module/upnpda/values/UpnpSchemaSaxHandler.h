// SAX handler that walks a schema tree while the events arrive: a start tag is matched by
// local name against the children of the current node, unknown subtrees are skipped with
// their text, and every recognised element or attribute is reported to EnterElement and
// LeaveElement, which readers override.
#ifndef UPNP_SCHEMA_SAX_HANDLER_H
#define UPNP_SCHEMA_SAX_HANDLER_H

#include "PplSaxDocumentHandler.h"
#include "UpnpSchemaElement.h"
#include "VaskString.h"

class UpnpSchemaSaxHandler : public PplSaxDocumentHandler
{
  public:
    enum { MAX_DEPTH = 100 }; // deeper elements are ignored

    explicit UpnpSchemaSaxHandler(unsigned int textSize);
    ~UpnpSchemaSaxHandler() override {}

    PplStatus StartDocument(void* userData) override;
    PplStatus StartElement(void* userData, const char* name, unsigned long nameLength,
                           PplSaxAttrList* attributes) override;
    PplStatus Characters(void* userData, const char* text, int length) override;
    PplStatus EndElement(void* userData, const char* name, unsigned long nameLength) override;
    PplStatus EndDocument(void* userData) override;

    virtual UpnpSchemaElement* GetRoot() = 0;
    // 0, or 7000 after a fatal error or when the reader stopped the reading.
    virtual int Status() const { return m_status; }
    virtual const char* ErrorDescription() const { return m_errorDescription; }
    // A recognised element (with its attributes), or an attribute row (with the tag's list).
    virtual int EnterElement(int id, const char* name, const PplSaxAttrList& attributes);
    // The end of a recognised element (its text for a text row, else null), or an
    // attribute row right after EnterElement (the attribute's value).
    virtual int LeaveElement(int id, const char* name, const char* text);
    virtual UpnpSchemaElement* getCurrentElement() const { return m_current; }
    virtual const char* getCurrentName() const;
    // Reports the attribute rows of the current element found in the list.
    virtual void attributes(PplSaxAttrList& list);
    // The part after the first ':', or the whole name; null for null.
    virtual const char* getLocalName(const char* name) const;

    // Marks the reading failed (7000); not one of the SAX events.
    void fatalError(void* userData, int code);

  protected:
    int m_status;
    const char* m_errorDescription;
    UpnpSchemaElement m_document; // id 0, no name; its only child is the root
    UpnpSchemaElement* m_current;
    VaskString m_text;
    int m_depth;
    int m_maxDepth;
    int m_skipDepth; // open elements inside a skipped subtree
    bool m_stopped;  // set by a reader to end the reading; cleared at the start of a document

  private:
    UpnpSchemaSaxHandler(const UpnpSchemaSaxHandler&) = delete;
    UpnpSchemaSaxHandler& operator=(const UpnpSchemaSaxHandler&) = delete;

    bool matches(const UpnpSchemaElement* row, const char* name) const;
};

#endif
