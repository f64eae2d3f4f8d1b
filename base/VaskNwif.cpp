// IPv4 and MAC address text of a network interface, over the platform's interface queries.
#include "VaskNwif.h"

#include "PplNetIf.h"

extern "C" {

// The buffer's size is assumed, not passed: it must hold VASK_NWIF_IP_SIZE bytes. Every platform
// error becomes -1.
int VaskNwifGetIpAddressIF(const char* interfaceName, char* buffer)
{
    return PplGetLocalIpAddress(interfaceName, buffer, VASK_NWIF_IP_SIZE) == PPL_STATUS_OK ? 0 : -1;
}

int VaskNwifGetIpAddress(char* buffer)
{
    return VaskNwifGetIpAddressIF(PPL_DEFAULT_NETIF_NAME, buffer);
}

int VaskNwifGetHwAddressIF(const char* interfaceName, char* buffer)
{
    return PplGetLocalMacAddress(interfaceName, buffer, VASK_NWIF_MAC_SIZE) == PPL_STATUS_OK ? 0 : -1;
}

int VaskNwifGetHwAddress(char* buffer)
{
    return VaskNwifGetHwAddressIF(PPL_DEFAULT_NETIF_NAME, buffer);
}

// Needs the full 18 bytes although the result takes 13, because the text with colons is read into
// the same buffer first.
int VaskNwifGetHwAddressShortIF(const char* interfaceName, char* buffer)
{
    if (VaskNwifGetHwAddressIF(interfaceName, buffer) != 0) {
        return -1;
    }
    char* to = buffer;
    // Compacts in place: "00:1a:2b:3c:4d:5e" becomes "001a2b3c4d5e". The write position never
    // passes the read position, so no unread character is lost.
    for (const char* from = buffer; *from != '\0'; ++from) {
        if (*from != ':') {
            *to++ = *from;
        }
    }
    *to = '\0';
    return 0;
}

int VaskNwifGetHwAddressShort(char* buffer)
{
    return VaskNwifGetHwAddressShortIF(PPL_DEFAULT_NETIF_NAME, buffer);
}

} // extern "C"
