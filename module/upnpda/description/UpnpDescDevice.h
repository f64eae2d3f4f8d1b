// The records a device description is read into: one device with its icons and services,
// and the 32-slot array that holds a document's device tree in pre-order. Every text is an
// owned new[] copy (null when the element was absent) unless marked borrowed; the records
// are released with UpnpDescriptionParser::FreeDeviceList / FreeDevice.
#ifndef UPNP_DESC_DEVICE_H
#define UPNP_DESC_DEVICE_H

#include <stdint.h>

#include "VaskArrayListT.h"
#include "VaskString.h"

enum {
    UPNP_DESC_DEVICE_SLOTS = 32, // devices of one document, and children of one device
    UPNP_DESC_ICON_UNSET = -2,   // width, height or depth not read
};

struct UpnpIcon {
    char* mimeType;
    int32_t width;
    int32_t height;
    int32_t depth;
    char* url; // absolute, with an explicit port, after a complete parse
};

// The three URLs are absolute, with an explicit port, after a complete parse.
struct UpnpDescService {
    char* serviceType;
    char* serviceId;
    char* SCPDURL;
    char* controlURL;
    char* eventSubURL;
};

struct UpnpDescDevice {
    char* dlnaCap;                   // dlna:X_DLNACAP
    const char* xAvPhysicalUnitInfo; // borrowed; null from the parser, set by the device factory
    const char* xAvServerInfo;       // borrowed; as above
    const char* dlnaDoc;             // borrowed from dlnaDocList: its first value
    VaskArrayListT<VaskString>* dlnaDocList;
    int32_t dlnaDocCount;
    int32_t serviceCount;
    char* UDN;
    char* deviceType;
    char* friendlyName;
    char* presentationURL; // resolved, as the two URLs below
    char* manufacturer;
    char* manufacturerURL;
    char* modelDescription;
    char* modelName;
    char* modelNumber;
    char* modelURL;
    char* serialNumber;
    char* UPC;
    VaskArrayListT<UpnpIcon*>* iconList;
    VaskArrayListT<UpnpDescService*>* serviceList;
};

// One slot of the device array; slot 0 is the root device.
struct UpnpDeviceExt {
    UpnpDescDevice* device; // null for an empty slot
    int32_t childCount;
    int32_t child[UPNP_DESC_DEVICE_SLOTS]; // slot indices of the direct embedded devices; -1 unused
    int32_t parent;                        // -1 for the root device
};

#endif
