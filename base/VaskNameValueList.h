// A parameter list "name=value;name=value" (the fourth protocolInfo field, MIME parameters)
// with quoted values that may hold the separator.
#ifndef VASK_NAME_VALUE_LIST_H
#define VASK_NAME_VALUE_LIST_H

#include "VaskCsvString.h"

class VaskNameValueList : public VaskCsvString
{
  public:
    enum { NV_SEPARATOR = ';', NV_ESCAPE = '"' };

    VaskNameValueList();
    explicit VaskNameValueList(const char* text);
    VaskNameValueList(const VaskNameValueList&) = delete;
    VaskNameValueList& operator=(const VaskNameValueList&) = delete;
    ~VaskNameValueList() override;

    // Splits at ";" outside quoted parts, then each element at its first "=" (none: the
    // value is empty); both parts trimmed of spaces and tabs, and the value stripped of one
    // pair of enclosing double quotes. 0, the parse failure, or VASK_ERR_NO_MEMORY; on
    // failure everything is freed.
    int Parse(const char* text) override;
    // The whole element i as it stood in the list (quotes kept), null when out of range.
    const char* GetElement(int i) override;
    // Not supported: always VASK_ERR_FAILURE.
    int Serialize(char* buffer, unsigned long size) override;
    void clear() override;

    // The value of the first element whose name equals name without regard to case; null
    // when none.
    virtual const char* GetParameter(const char* name);
    virtual const char* GetName(int i);
    virtual const char* GetValue(int i);

  protected:
    int getEscapedLen(const char** position, int* failure) override;
    int deescape(const char** position, char** output) override;

    char** names_;  // owned, one per element
    char** values_; // owned, one per element
};

#endif
