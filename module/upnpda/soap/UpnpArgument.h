// One name/value pair of a SOAP action or a GENA variable, as carried across the C-style
// interfaces of the UPnP layer. The record holds two text pointers; whether they are owned
// is stated by each interface that hands records out.
#ifndef UPNP_ARGUMENT_H
#define UPNP_ARGUMENT_H

struct UpnpArgument {
    char* name;
    char* value;
};

// The spelling used by the device side's action callbacks.
typedef UpnpArgument Arguments;

#endif
