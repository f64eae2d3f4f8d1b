// Common part of the SOAP readers: the envelope and Body checks (prefix, namespace and
// encoding style) and the one way a reader gives up on a document.
#ifndef UPNP_SOAP_SCHEMA_H
#define UPNP_SOAP_SCHEMA_H

#include <cstddef>

#include "PplSaxAttr.h"
#include "VaskXmlSchema.h"

class upnpSoapSchema : public VaskXmlSchema
{
  public:
    explicit upnpSoapSchema(unsigned int textSize);
    ~upnpSoapSchema() override;

    bool IsValid() const { return m_valid; }
    const char* GetEnvelopePrefix() const { return m_prefix; }

  protected:
    // Records the code as the status, clears the valid flag and stops the reading.
    void handleError(int code);
    // The envelope: a prefixed name, "xmlns:<prefix>" bound to the envelope namespace and
    // "<prefix>:encodingStyle" naming the SOAP encoding. 4405 otherwise.
    void readEnvelope(const char* name, PplSaxAttrList* attributes);
    // 4405 unless the name is the envelope's prefix, a colon and more.
    void requireEnvelopePrefix(const char* name);
    // The value of the first attribute named exactly first + middle (middleLength
    // characters) + last, or null.
    static const char* findAttribute(PplSaxAttrList* attributes, const char* first, const char* middle,
                                     size_t middleLength, const char* last);

    bool m_valid;

  private:
    char* m_prefix; // owned, null until the envelope is read
};

#endif
