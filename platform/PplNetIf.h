// Addresses of the local network interfaces (IPv4 address, MAC address, netmask), each
// replaceable by a handler, and the MAC address of another host on an interface's subnet,
// taken from the kernel's ARP cache or learnt with an ARP request.
#ifndef PPL_NET_IF_H
#define PPL_NET_IF_H

#include "PplStatus.h"

#ifdef __cplusplus
extern "C" {
#endif

// The interface the library asks when the caller names none.
#define PPL_DEFAULT_NETIF_NAME "eth0"

// Interface names are at most 15 characters (16 bytes with the terminator).
#define PPL_NETIF_NAME_MAX 15

// An interface-address handler: fills out (size bytes) for the named interface.
typedef PplStatus (*PplNetIfHandler)(const char* interfaceName, char* out, unsigned int size);

// Dotted IPv4 address. After a failure of the kernel path out holds "127.0.0.1".
// PPL_STATUS_INVALID for a null name or buffer, a size of 0, a name of 16 characters or more,
// or a handler answer of "0.0.0.0"; PPL_STATUS_FAILURE when the interface is down or has no address.
PplStatus PplGetLocalIpAddress(const char* interfaceName, char* out, unsigned int size);
// Lower-case "xx:xx:xx:xx:xx:xx" (cut to size). PPL_STATUS_NOT_SUPPORTED for "lo" or an
// interface without a hardware address; PPL_STATUS_INVALID for bad arguments as above.
PplStatus PplGetLocalMacAddress(const char* interfaceName, char* out, unsigned int size);
// Dotted netmask; the interface need not be up.
PplStatus PplGetLocalNetmask(const char* interfaceName, char* out, unsigned int size);

// Dotted netmask of the interface that holds the IPv4 address ipAddress (its first such
// address). PPL_STATUS_INVALID for a null or non-IPv4 text, a null buffer or a size of 0;
// PPL_STATUS_FAILURE when no interface holds the address or the list cannot be read.
PplStatus PplGetNetmaskOfAddress(const char* ipAddress, char* out, unsigned int size);

// Install (or, with null, remove) the handler of the matching query. Safe while other threads query.
void PplSetLocalIpAddressHandler(PplNetIfHandler handler);
void PplSetLocalMacAddressHandler(PplNetIfHandler handler);
void PplSetLocalNetmaskHandler(PplNetIfHandler handler);

// MAC address of the host with the IPv4 literal target on the interface's subnet, as lower-case
// "xx:xx:xx:xx:xx:xx" (cut to outSize). timeoutMs is the wait per ARP request, repeats the
// number of further requests. 0 when found; PPL_STATUS_NOT_SUPPORTED when target is the
// interface's own address; PPL_STATUS_UNREACHABLE when target is not an IPv4 literal or lies
// outside the subnet (or the interface's address or netmask cannot be read);
// PPL_STATUS_TIMED_OUT when no answer came; PPL_STATUS_NOT_PERMITTED for a bad interface name
// and every failure of the socket, ioctl and link-layer calls; PPL_STATUS_INVALID for a null
// out buffer or a size of 0.
PplStatus PplGetMacAddress(const char* interfaceName, const char* target, char* out, unsigned int outSize,
                           unsigned int timeoutMs, unsigned int repeats);

#ifdef __cplusplus
}
#endif

#endif
