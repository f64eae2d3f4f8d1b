// A CSV list read as strings; the base of the Filter, the protocolInfo and the parameter
// lists, and of the AV tag-value lists.
#ifndef UPNP_CSV_STRING_H
#define UPNP_CSV_STRING_H

#include "UpnpCsv.h"

class UpnpCsvString : public UpnpCsv
{
  public:
    explicit UpnpCsvString(int n) : UpnpCsv(n) {}
    explicit UpnpCsvString(const char* text) : UpnpCsv(text) {}
    ~UpnpCsvString() override {}

    virtual int AddElement(const char* text) { return AddElementString(text); }
    virtual const char* GetElement(int i) const { return GetElementString(i); }
    virtual bool IsIncluded(const char* text) const { return IsIncludedString(text); }

  protected:
    UpnpCsvString(int separator, int escape) : UpnpCsv(separator, escape) {}
};

#endif
