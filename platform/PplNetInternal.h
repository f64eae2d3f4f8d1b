// Internal pieces of the socket and interface-address modules, shared with their tests and
// fuzz targets: the socket error table and the pure checks of ARP-cache lines and ARP replies.
#ifndef PPL_NET_INTERNAL_H
#define PPL_NET_INTERNAL_H

#include <stddef.h>
#include <stdint.h>

#include "PplStatus.h"

#ifdef __cplusplus
extern "C" {
#endif

// Socket error table: error numbers 1..115; anything else gives PPL_STATUS_FAILURE.
PplStatus pplSocketErrorToStatus(int error);

// Closes a descriptor; true on success. EINTR counts as closed (Linux releases the descriptor
// before reporting it, so a second close could hit a descriptor another thread just opened).
int pplCloseSocketRetry(int fd);

// Result of matching one line of the ARP cache against a target address.
enum {
    PPL_ARP_LINE_OTHER = -1,   // the line is not about the target
    PPL_ARP_LINE_UNUSABLE = 0, // about the target, but incomplete (flags 0x0) or cut short
    PPL_ARP_LINE_FOUND = 1,    // complete entry: the MAC text was copied
};
// A line is about the target when its first field is exactly the target text. The line ends
// at a NUL, line feed or carriage return. On PPL_ARP_LINE_FOUND the MAC text (from two
// characters before the first colon after the address to the next blank) is copied
// lower-cased, at most size - 1 characters and terminated (nothing when size is 0).
int pplArpCacheMatchLine(const char* line, const char* target, char* out, unsigned int size);

// Reads the ARP cache (see PplNetTestHooks.h for the path) and copies the MAC of the first
// line about target when that entry is complete. True when copied.
int pplReadArpCache(const char* target, char* out, unsigned int size);

// Size of an ARP request or reply for Ethernet and IPv4.
#define PPL_ARP_FRAME_SIZE 28

// Checks a received link-layer payload: at least 28 bytes, hardware type 1, protocol 0x0800,
// lengths 6 and 4, operation 2 (reply), and the sender's protocol address written as
// "%d.%d.%d.%d" equal to target. On success the sender's MAC is written to macOut as
// lower-case "xx:xx:xx:xx:xx:xx" cut to macSize (terminated when macSize > 0). True on success.
int pplArpCheckReply(const uint8_t* frame, size_t length, const char* target, char* macOut,
                     unsigned int macSize);

#ifdef __cplusplus
}
#endif

#endif
