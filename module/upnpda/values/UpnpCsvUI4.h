// A CSV list of unsigned 32-bit numbers in decimal text.
#ifndef UPNP_CSV_UI4_H
#define UPNP_CSV_UI4_H

#include "UpnpCsv.h"

class UpnpCsvUI4 : public UpnpCsv
{
  public:
    explicit UpnpCsvUI4(int n) : UpnpCsv(n) {}
    // As the base, except that an empty text gives an empty list, not one empty element.
    explicit UpnpCsvUI4(const char* text);
    ~UpnpCsvUI4() override {}

    int AddElement(unsigned int value); // "%u"
    // 7000 when element i does not exist, else UpnpMmUtilString2UI4 of it.
    int GetElement(int i, unsigned int* out) const;
};

#endif
