// IPv4 address conversion between text and numeric form, byte-order helpers and host-name
// resolution for the rest of the library (only AF_INET is used).
#ifndef PPL_INET_H
#define PPL_INET_H

#include <netinet/in.h>
#include <stdint.h>
#include <sys/socket.h>

#include "PplStatus.h"

#ifdef __cplusplus
extern "C" {
#endif

// Dotted text to the numeric form; PPL_STATUS_INVALID when the text is not an address.
PplStatus PplInetAToN(const char* text, struct in_addr* out);
// Dotted text in a buffer owned by the C library, overwritten by the next call on this thread.
const char* PplInetNToA(struct in_addr address);
// Numeric to text: PPL_STATUS_INVALID when the buffer is too small, PPL_STATUS_NOT_SUPPORTED for
// an unknown family, else PPL_STATUS_FAILURE on failure.
PplStatus PplInetNToP(int family, const void* address, char* out, socklen_t size);
// Text to numeric: PPL_STATUS_INVALID when the text is not an address of the family (for IPv4
// only the four-part dotted-decimal form), PPL_STATUS_NOT_SUPPORTED for an unknown family.
PplStatus PplInetPToN(int family, const char* text, void* out);

uint32_t PplInetHToNL(uint32_t value);
uint32_t PplInetNToHL(uint32_t value);
uint16_t PplInetHToNS(uint16_t value);
uint16_t PplInetNToHS(uint16_t value);

// First IPv4 address of the name, in network order. PPL_STATUS_NO_MEMORY when the work buffer
// cannot be allocated; not found / no recovery / no data give PPL_STATUS_NOT_PERMITTED, a
// temporary failure PPL_STATUS_WOULD_BLOCK, anything else PPL_STATUS_FAILURE.
PplStatus PplGetHostByName(const char* name, uint32_t* out);

#ifdef __cplusplus
}
#endif

#endif
