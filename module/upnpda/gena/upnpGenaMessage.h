// The GENA property set in memory: an ordered list of {name, value} pairs with its writer.
// The pair records belong to the message; the texts do not (see each user). Used by the GENA
// device to write events and by the control point's reader as its target.
#ifndef UPNP_GENA_MESSAGE_H
#define UPNP_GENA_MESSAGE_H

#include "VaskArray.h"

class upnpGenaMessage : public VaskArray
{
  public:
    struct Pair {
        char* name;
        char* value;
    };

    static constexpr unsigned int m_MAX_PAIRS = 32;
    static constexpr unsigned long m_MAX_LENGTH = 204800; // the limit every caller passes
    static const char* const XML_DECLARATION;
    static const char* const PROPERTYSET_START;
    static const char* const PROPERTY_START;
    static const char* const PROPERTY_END;
    static const char* const PROPERTYSET_END;

    upnpGenaMessage();
    ~upnpGenaMessage() override; // frees the pair records, not the texts

    // 4524 when 32 pairs are held (tested first), 2003 for a null text, 2002; else appends.
    int AddStateVariable(char* name, char* value);
    const Pair* GetStateVariable(unsigned int i) const;
    unsigned int GetStateVariableNum() const { return GetSize(); }
    // 30 + 2 x name length + value length; 0 for a missing pair.
    unsigned long getSerializedStateVariableLength(unsigned int i) const;

    // The property set into a new array (delete[] by the caller). The length is stored
    // first; 2005 when it is above limit (nothing allocated); 2003 for null outputs; 2002.
    // Names and values go in unchanged: the caller passes XML-safe texts.
    int Serialize(unsigned long limit, char** text, unsigned long* length) const;

  private:
    upnpGenaMessage(const upnpGenaMessage&) = delete;
    upnpGenaMessage& operator=(const upnpGenaMessage&) = delete;
};

#endif
