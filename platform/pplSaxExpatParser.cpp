// The expat engine of the SAX layer. Only element, character-data, default and
// entity-declaration handlers are installed: no external-entity handler and no
// parameter-entity parsing, so nothing outside the document is ever read; references to
// internal-DTD entities in content stay literal because a default handler is set.
#include "pplSaxExpatParser.h"

#include <climits>
#include <cstring>
#include <new>

namespace
{
const char kEncoding[] = "UTF-8";

// expat expands entities nested in entities by recursion (in attribute values and their
// defaults), one stack frame per level, and its amplification limit does not see a chain
// of small entities: a long chain overflows the stack. The nesting can be no deeper than
// the number of entities declared, so a document may declare this many at most.
const int kMaxEntityDeclarations = 256;
} // namespace

PplStatus pplSaxExpatUtil::GetPplStatus(XML_Error error)
{
    switch (error) {
    case XML_ERROR_NONE:
        return PPL_STATUS_OK;
    case XML_ERROR_NO_MEMORY:
        return PPL_STATUS_NO_MEMORY;
    case XML_ERROR_SYNTAX:
        return PPL_STATUS_XML_SYNTAX;
    case XML_ERROR_NO_ELEMENTS:
        return PPL_STATUS_XML_NO_ELEMENTS;
    case XML_ERROR_INVALID_TOKEN:
    case XML_ERROR_UNCLOSED_TOKEN:
        return PPL_STATUS_XML_INVALID_TOKEN;
    case XML_ERROR_PARTIAL_CHAR:
        return PPL_STATUS_XML_PARTIAL_CHAR;
    case XML_ERROR_TAG_MISMATCH:
        return PPL_STATUS_XML_TAG_MISMATCH;
    case XML_ERROR_BAD_CHAR_REF:
        return PPL_STATUS_XML_BAD_CHAR_REF;
    case XML_ERROR_UNKNOWN_ENCODING:
    case XML_ERROR_INCORRECT_ENCODING:
        return PPL_STATUS_XML_ENCODING;
    case XML_ERROR_UNCLOSED_CDATA_SECTION:
        return PPL_STATUS_XML_UNCLOSED_CDATA;
    case XML_ERROR_CANT_CHANGE_FEATURE_ONCE_PARSING:
        return PPL_STATUS_XML_NOT_FINAL;
    case XML_ERROR_PUBLICID:
        return PPL_STATUS_XML_PUBLICID;
    default:
        // The remaining errors of 0 to 32, and everything newer (aborted, amplification
        // limit, ...), are plain failures.
        return PPL_STATUS_FAILURE;
    }
}

pplSaxExpatParser::pplSaxExpatParser()
    : m_parser(XML_ParserCreate(kEncoding)), m_handler(nullptr), m_attributes(nullptr), m_userData(nullptr),
      m_inElementText(false), m_inStartTag(false), m_pendingError(PPL_STATUS_OK), m_parsing(false),
      m_maxPiece(INT_MAX), m_entityDeclarations(0), m_reuseAttributes(false), m_refuseDoctype(false)
{
}

pplSaxExpatParser::~pplSaxExpatParser()
{
    delete m_attributes;
    if (m_parser) {
        XML_ParserFree(m_parser);
    }
}

void pplSaxExpatParser::SetMaxPieceLength(unsigned long length)
{
    m_maxPiece = (length == 0 || length > INT_MAX) ? INT_MAX : length;
}

PplStatus pplSaxExpatParser::Reset()
{
    if (!m_parser) {
        return PPL_STATUS_NO_MEMORY;
    }
    if (m_parsing) {
        return PPL_STATUS_INVALID; // expat cannot be reset from inside its own callbacks
    }
    m_inElementText = false;
    m_inStartTag = false;
    m_entityDeclarations = 0;
    if (!XML_ParserReset(m_parser, kEncoding)) {
        return PPL_STATUS_FAILURE;
    }
    return pplSaxExpatUtil::GetPplStatus(XML_GetErrorCode(m_parser));
}

PplStatus pplSaxExpatParser::Stop(PplStatus status)
{
    if (!m_parsing) {
        return PPL_STATUS_INVALID;
    }
    Abandon(status != PPL_STATUS_OK ? status : PPL_STATUS_FAILURE);
    return PPL_STATUS_OK;
}

void pplSaxExpatParser::Abandon(PplStatus status)
{
    if (m_pendingError == PPL_STATUS_OK) {
        m_pendingError = status;
    }
    // Nothing more is reported anyway; stopping spares expat the rest of the input.
    XML_StopParser(m_parser, XML_FALSE);
}

PplStatus pplSaxExpatParser::Feed(const char* buffer, unsigned long length, bool isFinal)
{
    // XML_Parse takes an int length: longer input goes in pieces, only the last one final.
    while (length > m_maxPiece) {
        if (XML_Parse(m_parser, buffer, static_cast<int>(m_maxPiece), XML_FALSE) == XML_STATUS_ERROR) {
            return pplSaxExpatUtil::GetPplStatus(XML_GetErrorCode(m_parser));
        }
        buffer += m_maxPiece;
        length -= m_maxPiece;
    }
    if (XML_Parse(m_parser, buffer, static_cast<int>(length), isFinal ? XML_TRUE : XML_FALSE) ==
        XML_STATUS_ERROR) {
        return pplSaxExpatUtil::GetPplStatus(XML_GetErrorCode(m_parser));
    }
    return isFinal ? PPL_STATUS_OK : PPL_STATUS_XML_NOT_FINAL;
}

PplStatus pplSaxExpatParser::Parse(const char* buffer, unsigned long length, bool isFinal)
{
    if (!m_parser) {
        return PPL_STATUS_NO_MEMORY;
    }
    if (m_parsing || (!buffer && length != 0)) {
        return PPL_STATUS_INVALID;
    }
    m_pendingError = PPL_STATUS_OK;
    PplStatus result;
    if (!m_handler) {
        result = PPL_STATUS_XML_NO_HANDLER;
    } else {
        m_parsing = true;
        // A reset clears expat's handlers and user data, so they are installed every time.
        XML_SetUserData(m_parser, this);
        XML_SetElementHandler(m_parser, OnStartElement, OnEndElement);
        XML_SetCharacterDataHandler(m_parser, OnCharacters);
        XML_SetDefaultHandler(m_parser, OnDefault);
        XML_SetEntityDeclHandler(m_parser, OnEntityDecl);
        XML_SetStartDoctypeDeclHandler(m_parser, m_refuseDoctype ? OnStartDoctype : nullptr);
        m_handler->StartDocument(m_userData);
        result = Feed(buffer, length, isFinal);
        if (m_pendingError != PPL_STATUS_OK) {
            result = m_pendingError;
        }
        m_handler->EndDocument(m_userData);
        m_parsing = false;
    }
    if (isFinal) {
        Reset();
    }
    return result;
}

void XMLCALL pplSaxExpatParser::OnStartElement(void* data, const XML_Char* name, const XML_Char** atts)
{
    pplSaxExpatParser* self = static_cast<pplSaxExpatParser*>(data);
    if (self->m_pendingError != PPL_STATUS_OK) {
        return;
    }
    self->m_inElementText = true;
    self->m_inStartTag = true;
    if (self->m_reuseAttributes && self->m_attributes) {
        self->m_attributes->Wrap(atts);
    } else {
        delete self->m_attributes;
        self->m_attributes = new (std::nothrow) pplSaxExpatAttrList(atts);
    }
    if (!self->m_attributes) {
        self->m_inStartTag = false;
        self->Abandon(PPL_STATUS_NO_MEMORY);
        return;
    }
    self->m_handler->StartElement(self->m_userData, name, strlen(name), self->m_attributes);
    // expat's array is gone once this callback returns.
    if (self->m_reuseAttributes) {
        self->m_attributes->Wrap(nullptr);
    } else {
        delete self->m_attributes;
        self->m_attributes = nullptr;
    }
    self->m_inStartTag = false;
}

void XMLCALL pplSaxExpatParser::OnEndElement(void* data, const XML_Char* name)
{
    pplSaxExpatParser* self = static_cast<pplSaxExpatParser*>(data);
    if (self->m_pendingError != PPL_STATUS_OK) {
        return;
    }
    self->m_inElementText = false;
    self->m_handler->EndElement(self->m_userData, name, strlen(name));
}

void XMLCALL pplSaxExpatParser::OnCharacters(void* data, const XML_Char* text, int length)
{
    pplSaxExpatParser* self = static_cast<pplSaxExpatParser*>(data);
    if (self->m_pendingError != PPL_STATUS_OK || !self->m_inElementText || self->m_inStartTag) {
        return;
    }
    self->m_handler->Characters(self->m_userData, text, length);
}

void XMLCALL pplSaxExpatParser::OnDefault(void* data, const XML_Char* text, int length)
{
    // Only entity references are passed on (literally); comments, processing instructions
    // and declarations are dropped.
    if (length > 0 && text[0] == '&') {
        OnCharacters(data, text, length);
    }
}

void XMLCALL pplSaxExpatParser::OnEntityDecl(void* data, const XML_Char*, int, const XML_Char*, int,
                                             const XML_Char*, const XML_Char*, const XML_Char*,
                                             const XML_Char*)
{
    pplSaxExpatParser* self = static_cast<pplSaxExpatParser*>(data);
    if (++self->m_entityDeclarations > kMaxEntityDeclarations) {
        self->Abandon(PPL_STATUS_FAILURE);
    }
}

void XMLCALL pplSaxExpatParser::OnStartDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*,
                                               int)
{
    static_cast<pplSaxExpatParser*>(data)->Abandon(PPL_STATUS_XML_DOCTYPE);
}
