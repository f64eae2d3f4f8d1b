// One address of the media server's servers: IPv4 address and netmask texts and the port.
#ifndef VASK_IMS_NW_ADDRESS_H
#define VASK_IMS_NW_ADDRESS_H

#include <stdint.h>

enum { VASK_IMS_ADDRESS_SIZE = 16 }; // dotted IPv4 text and its terminator

// A plain record: whoever holds an array of them frees both texts of each (null when absent).
struct VaskImsNwAddress {
    char* ipAddress; // VASK_IMS_ADDRESS_SIZE bytes
    char* netmask;   // VASK_IMS_ADDRESS_SIZE bytes
    uint32_t port;
};

#endif
