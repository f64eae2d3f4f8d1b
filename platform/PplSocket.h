// BSD socket wrappers of the operating-system layer: TCP for HTTP, UDP with multicast for
// SSDP, and PplPoll, the one readiness wait of the library. Every descriptor is opened
// close-on-exec and no call raises SIGPIPE.
#ifndef PPL_SOCKET_H
#define PPL_SOCKET_H

#include <poll.h>
#include <stddef.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <sys/uio.h>

#include "PplStatus.h"

#ifdef __cplusplus
extern "C" {
#endif

// Every error goes through the socket error table. PplAccept and the send and receive calls
// are repeated after EINTR; the other calls report it as PPL_STATUS_INTERRUPTED, except the
// close: Linux has released the descriptor when close reports EINTR, so it counts as closed
// (closing again could hit a descriptor another thread has just been given).

// *out receives the descriptor, or -1 on failure.
PplStatus PplSocketOpen(int domain, int type, int protocol, int* out);
// Shuts both directions down (result ignored), then closes.
PplStatus PplSocketClose(int socket);
// PPL_STATUS_INVALID for a bad descriptor, else PPL_STATUS_FAILURE on failure.
PplStatus PplSocketSetNonBlocking(int socket);

// A non-blocking socket reports PPL_STATUS_IN_PROGRESS while the connection is being made.
PplStatus PplConnect(int socket, const struct sockaddr* address, socklen_t length);
PplStatus PplBind(int socket, const struct sockaddr* address, socklen_t length);
PplStatus PplListen(int socket, int backlog);
// address may be null. *out receives the new descriptor, or -1.
PplStatus PplAccept(int socket, struct sockaddr* address, socklen_t* length, int* out);

// One send / receive each; the count is 0 after a failure. PplRecv and PplRecvFrom also give
// status 0 with a count of 0 when the peer closed the connection.
PplStatus PplSend(int socket, const void* buffer, size_t length, size_t* sent);
// One gathering send of count pieces (sendmsg, no SIGPIPE); *sent is what went out.
PplStatus PplSendVector(int socket, const struct iovec* pieces, int count, size_t* sent);
PplStatus PplSendTo(int socket, const void* buffer, size_t length, const struct sockaddr* to,
                    socklen_t toLength, size_t* sent);
PplStatus PplRecv(int socket, void* buffer, size_t length, size_t* received);
PplStatus PplRecvFrom(int socket, void* buffer, size_t length, struct sockaddr* from, socklen_t* fromLength,
                      size_t* received);

PplStatus PplGetSockName(int socket, struct sockaddr* address, socklen_t* length);
PplStatus PplGetPeerName(int socket, struct sockaddr* address, socklen_t* length);
PplStatus PplGetSockOpt(int socket, int level, int option, void* value, socklen_t* length);
PplStatus PplSetSockOpt(int socket, int level, int option, const void* value, socklen_t length);

// Waits until one of the descriptors is ready (poll(2) semantics for events/revents).
// A negative time waits without limit. 0 when at least one descriptor is ready,
// PPL_STATUS_TIMED_OUT when the time ran out, PPL_STATUS_INTERRUPTED after a signal (not
// repeated: the caller decides), else the mapped error.
PplStatus PplPoll(struct pollfd* fds, nfds_t count, int milliseconds);

// Joins the IPv4 multicast group on the interface with the given address (IP_ADD_MEMBERSHIP).
// PPL_STATUS_INVALID, without touching the socket, when either text is not an IPv4 address.
PplStatus PplSocketAddMembership(int socket, const char* group, const char* interfaceAddress);

// The interface of the socket's multicast sends (IP_MULTICAST_IF), by its IPv4 address text.
// PPL_STATUS_NOT_SUPPORTED where the kernel does not know the option (some emulators): Linux
// then sends multicast from a socket bound to an interface address on that interface.
PplStatus PplSocketSetMulticastInterface(int socket, const char* interfaceAddress);
// Whether the socket also receives the groups joined by other sockets on other interfaces
// (IP_MULTICAST_ALL). PPL_STATUS_NOT_SUPPORTED where the system lacks the option.
PplStatus PplSocketSetMulticastAll(int socket, int on);

#ifdef __cplusplus
}
#endif

#endif
