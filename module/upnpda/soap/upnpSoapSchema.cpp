// Envelope and Body checks shared by the SOAP readers.
#include "upnpSoapSchema.h"

#include <cstring>

#include "UpnpStatus.h"
#include "VaskUtil.h"
#include "upnpSoapWireInternal.h"

namespace
{
// An attribute present without a value passes, as one naming the expected URI does.
bool IsValueOrEmpty(const char* value, const char* expected)
{
    return value[0] == '\0' || strcmp(value, expected) == 0;
}
} // namespace

upnpSoapSchema::upnpSoapSchema(unsigned int textSize)
    : VaskXmlSchema(textSize), m_valid(true), m_prefix(nullptr)
{
}

upnpSoapSchema::~upnpSoapSchema()
{
    delete[] m_prefix;
}

void upnpSoapSchema::handleError(int code)
{
    m_valid = false;
    Abort(code);
}

const char* upnpSoapSchema::findAttribute(PplSaxAttrList* attributes, const char* first, const char* middle,
                                          size_t middleLength, const char* last)
{
    if (!attributes) {
        return nullptr;
    }
    // The middle part is not terminated at its end, hence the explicit length. With first
    // "xmlns:", middle "s:Envelope" of length 1 and an empty last part, the attribute "xmlns:s"
    // matches and "xmlns:soap" does not, since strcmp demands that the name ends there. Each later
    // comparison runs only once the earlier part matched, so the offsets stay inside the name.
    const size_t firstLength = strlen(first);
    const int count = attributes->Length();
    for (int i = 0; i < count; ++i) {
        PplSaxAttr* attribute = attributes->GetAttribute(i);
        if (!attribute) {
            continue;
        }
        const char* name = attribute->GetName();
        if (strncmp(name, first, firstLength) == 0 &&
            strncmp(name + firstLength, middle, middleLength) == 0 &&
            strcmp(name + firstLength + middleLength, last) == 0) {
            return attribute->GetValue();
        }
    }
    return nullptr;
}

void upnpSoapSchema::readEnvelope(const char* name, PplSaxAttrList* attributes)
{
    const char* colon = strchr(name, ':');
    // Both "Envelope" and ":Envelope" are refused, since neither has a prefix to bind.
    if (!colon || colon == name) {
        handleError(UPNP_ERR_SOAP_MALFORMED);
        return;
    }
    const size_t prefixLength = static_cast<size_t>(colon - name);
    // Frees the prefix of an earlier envelope, so a second call does not leak it.
    delete[] m_prefix;
    m_prefix = vaskUtilStrDup(name, prefixLength);
    if (!m_prefix) {
        handleError(VASK_ERR_NO_MEMORY);
        return;
    }
    const char* ns = findAttribute(attributes, "xmlns:", name, prefixLength, "");
    const char* style = findAttribute(attributes, "", name, prefixLength, ":encodingStyle");
    // Null means that the attribute is missing and fails here, before IsValueOrEmpty would
    // dereference it.
    if (!ns || !style || !IsValueOrEmpty(ns, upnpSoapWire::kEnvelopeNs) ||
        !IsValueOrEmpty(style, upnpSoapWire::kEncodingNs)) {
        handleError(UPNP_ERR_SOAP_MALFORMED);
    }
}

void upnpSoapSchema::requireEnvelopePrefix(const char* name)
{
    const size_t length = m_prefix ? strlen(m_prefix) : 0;
    // The colon test keeps a longer prefix from passing: with "s" stored, "s:Body" is accepted,
    // while "soap:Body" has 'o' at index 1 and fails. The part after the colon is left to the
    // caller.
    if (!m_prefix || strncmp(name, m_prefix, length) != 0 || name[length] != ':') {
        handleError(UPNP_ERR_SOAP_MALFORMED);
    }
}
