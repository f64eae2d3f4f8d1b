// Wake-on-LAN sender: one magic packet as a UDP broadcast on an interface's subnet.
#ifndef VASK_WOL_H
#define VASK_WOL_H

class VaskWOL
{
  public:
    enum { PACKET_SIZE = 102, MAC_SIZE = 6 };

    // Sends 6 bytes 0xFF and the MAC address 16 times to port at (address OR NOT netmask) of
    // the interface. The MAC text is read as pairs of hex digits, anything else between them
    // skipped ("00:11:..", "00-11-..", "0011.." are the same); exactly six pairs with no hex
    // digit after them are required. 0 when sent, VASK_ERR_FAILURE on any failure.
    static int Send(const char* interfaceName, const char* macAddress, unsigned short port);
};

#endif
