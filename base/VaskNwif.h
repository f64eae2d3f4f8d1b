// IPv4 and MAC address of a network interface as text, for the base library and above;
// without an interface name the platform's default interface is asked.
#ifndef VASK_NWIF_H
#define VASK_NWIF_H

#ifdef __cplusplus
extern "C" {
#endif

// Buffer sizes the callers provide.
#define VASK_NWIF_IP_SIZE 16
#define VASK_NWIF_MAC_SIZE 18

// Each returns 0, or -1 when the platform query fails.
int VaskNwifGetIpAddressIF(const char* interfaceName, char* buffer); // dotted IPv4, 16 bytes
int VaskNwifGetIpAddress(char* buffer);
int VaskNwifGetHwAddressIF(const char* interfaceName, char* buffer); // "xx:xx:xx:xx:xx:xx", 18 bytes
int VaskNwifGetHwAddress(char* buffer);
int VaskNwifGetHwAddressShortIF(const char* interfaceName, char* buffer); // 12 hex digits, 18 bytes
int VaskNwifGetHwAddressShort(char* buffer);

#ifdef __cplusplus
}
#endif

#endif
