// Fault reading: fault code and string, the UPnPError namespace, the error code and the
// first description.
#include "upnpSoapErrorResponseSchema.h"

#include <cstring>

#include "PplString.h"
#include "UpnpStatus.h"
#include "upnpSoapWireInternal.h"

namespace
{
// Ids start at 1 because 0 in the parent column marks the root row.
enum {
    ID_ENVELOPE = 1,
    ID_BODY,
    ID_FAULT,
    ID_FAULTCODE,
    ID_FAULTSTRING,
    ID_DETAIL,
    ID_UPNPERROR,
    ID_ERRORCODE,
    ID_ERRORDESCRIPTION,
};
typedef VaskXmlSchemaElement E;
} // namespace

// Each row names its parent by id, and the seventh value equals the number of rows below it: 3 for
// Fault, 2 for UPnPError. Adding a row means changing that value, the array size and the count
// given to s_tree.
const VaskXmlSchemaElement::nodeDesc upnpSoapErrorResponseSchema::m_aDesc[9] = {
    {ID_ENVELOPE, 0, "Envelope", E::TYPE_ELEMENT, 1, 1, 1, 0},
    {ID_BODY, ID_ENVELOPE, "Body", E::TYPE_ELEMENT, 1, 1, 1, 0},
    {ID_FAULT, ID_BODY, "Fault", E::TYPE_ELEMENT, 1, 1, 3, 0},
    {ID_FAULTCODE, ID_FAULT, "faultcode", E::TYPE_TEXT, 1, 1, 0, 0},
    {ID_FAULTSTRING, ID_FAULT, "faultstring", E::TYPE_TEXT, 1, 1, 0, 0},
    {ID_DETAIL, ID_FAULT, "detail", E::TYPE_ELEMENT, 1, 1, 1, 0},
    {ID_UPNPERROR, ID_DETAIL, "UPnPError", E::TYPE_ELEMENT, 1, 1, 2, 0},
    {ID_ERRORCODE, ID_UPNPERROR, "errorCode", E::TYPE_TEXT, 1, 1, 0, 0},
    {ID_ERRORDESCRIPTION, ID_UPNPERROR, "errorDescription", E::TYPE_TEXT, 1, 1, 0, 0},
};

namespace
{
// One tree serves all fault readers. It is defined after m_aDesc, which it is built from.
VaskXmlSchemaTree::Shared s_tree(upnpSoapErrorResponseSchema::m_aDesc, 9);
} // namespace

upnpSoapErrorResponseSchema::upnpSoapErrorResponseSchema(upnpSoapErrorResponse* target, unsigned int textSize)
    : upnpSoapSchema(textSize), m_target(target)
{
    SetDesc(s_tree);
}

// Returns 0 even when a check fails; the verdict goes to handleError and is read through GetStatus
// after the parse.
int upnpSoapErrorResponseSchema::EnterElement(int id, const char* name, PplSaxAttrList* attributes)
{
    if (!m_valid || !name) {
        return 0;
    }
    switch (id) {
    case ID_ENVELOPE:
        readEnvelope(name, attributes);
        break;
    case ID_BODY:
    case ID_FAULT:
        requireEnvelopePrefix(name);
        break;
    // Accepts the control namespace under a default or a prefixed declaration, xmlns="..." or
    // xmlns:e="...". No attributes at all counts as malformed.
    case ID_UPNPERROR: {
        bool bound = false;
        const int count = attributes ? attributes->Length() : 0;
        for (int i = 0; i < count && !bound; ++i) {
            PplSaxAttr* attribute = attributes->GetAttribute(i);
            bound = attribute && strncmp(attribute->GetName(), "xmlns", 5) == 0 &&
                    strcmp(attribute->GetValue(), upnpSoapWire::kControlNs) == 0;
        }
        if (!bound) {
            handleError(UPNP_ERR_SOAP_MALFORMED);
        }
        break;
    }
    default:
        break;
    }
    return 0;
}

// Expects a non-null text, which LeaveElement ensures and still owns.
void upnpSoapErrorResponseSchema::readText(int id, const char* text)
{
    const char* prefix = GetEnvelopePrefix();
    switch (id) {
    // The code must use the envelope's own prefix: with prefix "s" only "s:Client" passes. The
    // strncmp match guarantees that text + length lies within the text.
    case ID_FAULTCODE: {
        const size_t length = prefix ? strlen(prefix) : 0;
        if (!prefix || strncmp(text, prefix, length) != 0 || strcmp(text + length, ":Client") != 0) {
            handleError(UPNP_ERR_SOAP_MALFORMED);
        }
        break;
    }
    case ID_FAULTSTRING:
        if (strcmp(text, "UPnPError") != 0) {
            handleError(UPNP_ERR_SOAP_MALFORMED);
        }
        break;
    case ID_ERRORCODE:
        // A code of 0 or more is kept once stored; -1 means none has been read.
        if (m_target && m_target->GetErrorCode() < 0) {
            int32_t code = 0;
            if (PplStrToInt32(text, &code) != PPL_STATUS_OK) {
                handleError(UPNP_ERR_SOAP_MALFORMED);
            } else {
                m_target->SetErrorCode(code);
            }
        }
        break;
    case ID_ERRORDESCRIPTION:
        if (m_target && !m_target->GetErrorDescription()) {
            // Running out of memory here becomes the reader's status, so it is not mistaken for a
            // missing description.
            int status = m_target->SetErrorDescription(text);
            if (status != VASK_OK) {
                handleError(status);
            }
        }
        break;
    default:
        break;
    }
}

int upnpSoapErrorResponseSchema::LeaveElement(int id, const char*, const char* text)
{
    // Every row with a text here is a text row: the buffer is ours.
    if (text) {
        // After an error the text is no longer read, but it must still be released.
        if (m_valid) {
            readText(id, text);
        }
        delete[] text;
    }
    return 0;
}
