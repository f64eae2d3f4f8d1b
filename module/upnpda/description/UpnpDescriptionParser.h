// Reads a device description into the 32-slot device array and the extension record.
// The device factory is its caller; it frees both outputs whatever the status.
#ifndef UPNP_DESCRIPTION_PARSER_H
#define UPNP_DESCRIPTION_PARSER_H

#include "QrvDDExtInfo.h"
#include "UpnpDescDevice.h"
#include "VaskXmlSchemaParser.h"

class UpnpDescriptionParser
{
  public:
    UpnpDescriptionParser();
    virtual ~UpnpDescriptionParser();

    // url: where xml was fetched (the base of relative URLs without URLBase). 2003 for a
    // null or empty url, a null xml or a null out-pointer, 4301 for an empty xml, 2002:
    // the outputs are untouched, or null and 0. Otherwise *devices (32 slots) and *info are
    // set, and the status is 0 or 4301-4305, 4312 or 2002.
    int ParseQrvDescription(const char* url, const char* xml, UpnpDeviceExt** devices, QrvDDExtInfo** info,
                            int* count);

    static void FreeDeviceList(UpnpDeviceExt* devices); // null allowed
    static void FreeDevice(UpnpDescDevice* device);     // null allowed
    static void FreeQrvInfo(QrvDDExtInfo* info);        // null allowed

  private:
    UpnpDescriptionParser(const UpnpDescriptionParser&) = delete;
    UpnpDescriptionParser& operator=(const UpnpDescriptionParser&) = delete;

    VaskXmlSchemaParser m_parser;
};

#endif
