// The tag/value list of UpdateObject's CurrentTagValue and NewTagValue: a CSV list whose
// elements are XML fragments, one element with its attributes and text each. Entry i is
// tag name i, attribute list i, value i and CSV element i (its fragment).
#ifndef UPNP_CDS_TAG_VALUE_LIST_H
#define UPNP_CDS_TAG_VALUE_LIST_H

#include <cstdint>

#include "UpnpCsvString.h"

class UpnpAttributeList;

class UpnpCdsTagValueList : public UpnpCsvString
{
  public:
    enum {
        FRAGMENT_SIZE = 16384, // one fragment with its terminator
    };

    // Room for n entries; GetCount() is 0 and Add refuses work when the arrays are missing.
    explicit UpnpCdsTagValueList(int n);
    ~UpnpCdsTagValueList() override;

    int GetCount() const override;
    const char* GetElement(int i) const override; // the fragment of entry i

    // Entry i's parts, still the list's; null out of range or when not initialised.
    virtual const char* GetName(int i) const;
    virtual UpnpAttributeList* GetAttributeList(int i) const;
    virtual const char* GetValue(int i) const;
    // Takes the three parts (attributes and value may be null) and adds their fragment.
    // 7005 not initialised; 7000 full; 7004 fragment too long; 2002 no memory. Whenever
    // it refuses, nothing is taken: the parts stay the caller's.
    virtual int Add(char* name, UpnpAttributeList* attributes, char* value);
    // Entry i's fragment at *pos: "" for an empty tag, else <tag attributes>value</tag>,
    // values XML-escaped. 0 while a byte of room is left; 7004; 7005; 7000 bad index.
    virtual int SerializeElement(int i, char** pos, unsigned long* remaining) const;
    // The fragments CSV-escaped and joined by ",".
    virtual int Serialize(char* buf, int len) const;
    using UpnpCsvString::Serialize;

  private:
    static int writeFragment(const char* name, const UpnpAttributeList* attributes, const char* value,
                             char** pos, unsigned long* remaining);

    uint8_t m_initialised;
    char** m_names;                   // owned
    UpnpAttributeList** m_attributes; // owned
    char** m_values;                  // owned
};

#endif
