// One interface of the UPnP layer: an IPv4 address text and a port (-1: any port).
// Used by the SSDP control point and device, the GENA control point and the device stack.
#ifndef UPNP_ADDRESS_H
#define UPNP_ADDRESS_H

struct UpnpAddress {
    const char* ipAddress; // dotted IPv4 text; who owns it is stated per interface
    int port;              // 80, 1024 to 65535, or -1 for any port
};

#endif
