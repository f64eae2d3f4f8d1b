// SAX document handler driven by a schema tree: matches each start tag against the
// children of the current schema node, skips undescribed subtrees, collects the text of
// text elements and reports matched elements and attributes to the reader through
// EnterElement and LeaveElement.
#ifndef VASK_XML_SCHEMA_HANDLER_H
#define VASK_XML_SCHEMA_HANDLER_H

#include <cstddef>
#include <cstdint>

#include "PplSaxDocumentHandler.h"
#include "VaskString.h"
#include "VaskXmlSchemaElement.h"

class PplSaxAttrListImpl;
class PplSaxParser;
class VaskXmlSchemaParser;

class VaskXmlSchemaHandler : public PplSaxDocumentHandler
{
  public:
    enum {
        MAX_DEPTH = 100,          // a deeper element ends the document with VASK_ERR_XML_TOO_DEEP
        MAX_TEXT_LENGTH = 204800, // characters kept of one element's text
        NS_BOUND = 1,             // the registered prefix is bound to the registered URI
        NS_UNBOUND = 2,           // it is not (another URI, or not declared)
    };

    // Fixed-size stack: Push always counts but stores only while there is room; Poll gives
    // the top entry (the last stored one when the count is above the capacity), 0 when empty.
    class StackBase
    {
      public:
        // One entry per level up to the depth limit, plus the document's namespace state
        // or the scope of an attribute row.
        enum { CAPACITY = MAX_DEPTH + 1 };
        StackBase() : m_count(0) {}
        void Clear() { m_count = 0; }
        int Count() const { return m_count; }

      protected:
        void PushEntry(intptr_t value);
        intptr_t PollEntry() const;
        intptr_t PopEntry();

      private:
        intptr_t m_entries[CAPACITY];
        int m_count;
    };
    class NSStack : public StackBase
    {
      public:
        void Push(int state) { PushEntry(state); }
        int Poll() const { return static_cast<int>(PollEntry()); }
        void Pop(int* state = nullptr);
    };
    class SchemaStack : public StackBase
    {
      public:
        void Push(VaskXmlSchemaElement* node) { PushEntry(reinterpret_cast<intptr_t>(node)); }
        VaskXmlSchemaElement* Poll() const { return reinterpret_cast<VaskXmlSchemaElement*>(PollEntry()); }
        void Pop(VaskXmlSchemaElement** node = nullptr);
    };

    // textSize: the text buffer's first size. Test IsMemoryAllocated() afterwards.
    explicit VaskXmlSchemaHandler(unsigned int textSize);
    ~VaskXmlSchemaHandler() override;

    PplStatus StartDocument(void* userData) override;
    PplStatus StartElement(void* userData, const char* name, unsigned long nameLength,
                           PplSaxAttrList* attributes) override;
    PplStatus Characters(void* userData, const char* text, int length) override;
    PplStatus EndElement(void* userData, const char* name, unsigned long nameLength) override;
    PplStatus EndDocument(void* userData) override;

    virtual VaskXmlSchemaElement* GetRoot() const = 0;
    // A matched element (its attributes that passed the namespace rule; the list is valid
    // during the call only), or a matched attribute (its name and the same list).
    virtual int EnterElement(int id, const char* name, PplSaxAttrList* attributes) = 0;
    // The end of a matched element, or right after EnterElement for an attribute. text is:
    // for a text row, a NUL-terminated new[] buffer that the reader now owns and releases
    // with delete[] ("" when the element had no text); for an attribute row, its value
    // (valid during the call, not to be released); null for other rows.
    virtual int LeaveElement(int id, const char* name, const char* text) = 0;
    virtual VaskXmlSchemaElement* getCurrentElement() const { return m_current; }
    virtual const char* getCurrentName() const;
    virtual const char* getParentName() const;
    virtual void attributes(PplSaxAttrList* list);
    virtual const char* getLocalName(const char* qualifiedName) const;

    // True when the stacks (and the document holder) exist.
    bool IsMemoryAllocated() const;
    // One namespace rule: names with this prefix count only where an "xmlns:<prefix>"
    // attribute on the element or an ancestor binds it to this URI.
    void RegisterNameSpace(const char* prefix, const char* uri);
    // Null for a null name, "" without a colon, else the part before the first colon.
    void getPrefix(const char* qualifiedName, VaskString& out) const;
    bool IsAborted() const { return m_aborted; }
    // What ended the current or last document early (VASK_ERR_XML_TOO_DEEP), else 0.
    // Unlike Abort, it holds for one document only.
    int GetDocumentError() const { return m_documentError; }

  protected:
    // Ends the reading: every later callback does nothing, the status is kept for the
    // schema's GetStatus(), and a parse run by VaskXmlSchemaParser stops with a non-zero
    // result. The first status given is kept.
    void Abort(int status);
    int GetAbortStatus() const { return m_abortStatus; }

  private:
    friend class VaskXmlSchemaParser;

    VaskXmlSchemaHandler(const VaskXmlSchemaHandler&) = delete;
    VaskXmlSchemaHandler& operator=(const VaskXmlSchemaHandler&) = delete;

    // A document name split once: its local part and the length of its prefix.
    struct NameParts {
        const char* name;
        const char* local;
        size_t localLength;
        size_t prefixLength;
    };
    static void splitName(const char* name, size_t length, NameParts* parts);

    bool matchSchema(const VaskXmlSchemaElement* node, const char* name) const;
    bool matchSchema(const VaskXmlSchemaElement* node, const NameParts& name) const;
    bool isValidName(const char* name) const;
    bool isValidName(const NameParts& name) const;
    bool isRegisteredPrefix(const char* name, size_t prefixLength) const;
    int getNameSpaceStatus(PplSaxAttrList* attributes); // 0: none declared here
    bool StartText();
    void AppendText(const char* text, size_t length);
    void FreeText();

    VaskXmlSchemaElement m_holder; // id 0; its only child is the schema root
    VaskXmlSchemaElement* m_current;
    char* m_text; // owned until handed to LeaveElement
    int m_textCapacity;
    size_t m_textLength;
    unsigned int m_textSize;
    int m_depth;
    int m_maxDepth;
    int m_skip; // open unmatched elements
    VaskString m_prefix;
    VaskString m_uri;
    VaskString m_xmlnsName; // "xmlns:" + prefix
    NSStack* m_nsStack;
    SchemaStack* m_schemaStack;
    bool m_aborted;
    int m_abortStatus;
    int m_documentError;            // this document's own stop, cleared by StartDocument
    PplSaxParser* m_saxParser;      // the parser running this handler, set by VaskXmlSchemaParser
    PplSaxAttrListImpl* m_filtered; // the filtered attribute list, refilled for every matched element
};

#endif
