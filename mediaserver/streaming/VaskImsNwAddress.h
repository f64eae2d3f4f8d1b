// One address of the streaming server's listening list, as the launcher state machine
// builds it from the network-interface list.
#ifndef VASK_IMS_NW_ADDRESS_H
#define VASK_IMS_NW_ADDRESS_H

#include <stdint.h>

struct VaskImsNwAddress {
    char* ip;
    char* netmask;
    uint32_t port;
};

#endif
