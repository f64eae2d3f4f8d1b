// A ';'-separated parameter list of name=value pairs: names trimmed, values trimmed and
// unquoted. A double-quoted part stays whole, so a quoted value may hold ';'.
#ifndef UPNP_NAME_VALUE_LIST_H
#define UPNP_NAME_VALUE_LIST_H

#include "UpnpCsvString.h"

class UpnpNameValueList : public UpnpCsvString
{
  public:
    UpnpNameValueList();
    explicit UpnpNameValueList(const char* text);
    ~UpnpNameValueList() override;

    // The list parse, then each element split at its first '='. An element without '='
    // has an empty value. 0, the parse error, or 2002.
    int Parse(const char* text) override;
    int Serialize(char* buffer, long size) const override; // not supported: 7000
    const char* GetElement(int i) const override;

    // The value of the first parameter with that name in any letter case; null when none.
    virtual const char* GetParameter(const char* name) const;
    virtual const char* GetName(int i) const;  // null out of range
    virtual const char* GetValue(int i) const; // null out of range

  protected:
    void clear() override;
    int getEscapedLen(const char** position, int* status) const override;
    int deescape(const char** source, char** destination) const override;

    char** m_names;  // owned, one per element, each owned
    char** m_values; // owned, one per element, each owned
};

#endif
