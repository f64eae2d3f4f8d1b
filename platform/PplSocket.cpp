// BSD socket wrappers: every error through the socket error table, close-on-exec
// descriptors, no SIGPIPE, and the EINTR rules callers rely on.
#include "PplSocket.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <unistd.h>

#include "PplNetInternal.h"

namespace
{

// Socket error table (Linux values). Numbers not listed, and any outside 1..115, give
// PPL_STATUS_FAILURE.
struct SocketErrorEntry {
    int error;
    PplStatus status;
};

const SocketErrorEntry kSocketErrors[] = {
    {EBADF, PPL_STATUS_INVALID},
    {EACCES, PPL_STATUS_INVALID},
    {EFAULT, PPL_STATUS_INVALID},
    {EINVAL, PPL_STATUS_INVALID},
    {ENOTSOCK, PPL_STATUS_INVALID},
    {EMSGSIZE, PPL_STATUS_INVALID},
    {ENOPROTOOPT, PPL_STATUS_INVALID},
    {EISCONN, PPL_STATUS_INVALID},
    {EALREADY, PPL_STATUS_INVALID},
    {EPROTONOSUPPORT, PPL_STATUS_NOT_SUPPORTED},
    {EOPNOTSUPP, PPL_STATUS_NOT_SUPPORTED},
    {EAFNOSUPPORT, PPL_STATUS_NOT_SUPPORTED},
    {ENOMEM, PPL_STATUS_NO_MEMORY},
    {ENOBUFS, PPL_STATUS_NO_MEMORY},
    {ENFILE, PPL_STATUS_EXHAUSTED},
    {EMFILE, PPL_STATUS_EXHAUSTED},
    {EIO, PPL_STATUS_END_OF_INPUT},
    {EAGAIN, PPL_STATUS_WOULD_BLOCK},
    {EINTR, PPL_STATUS_INTERRUPTED},
    {ETIMEDOUT, PPL_STATUS_TIMED_OUT},
    {EINPROGRESS, PPL_STATUS_IN_PROGRESS},
    {EPERM, PPL_STATUS_NOT_PERMITTED},
    {EPROTO, PPL_STATUS_NOT_PERMITTED},
    {EADDRINUSE, PPL_STATUS_NOT_PERMITTED},
    {EPIPE, PPL_STATUS_CLOSED},
    {ECONNABORTED, PPL_STATUS_CLOSED},
    {ENOTCONN, PPL_STATUS_CLOSED},
    {ECONNREFUSED, PPL_STATUS_CLOSED},
    {ENETUNREACH, PPL_STATUS_UNREACHABLE},
    {EHOSTUNREACH, PPL_STATUS_UNREACHABLE},
};

const int kSocketErrorMax = 115;

PplStatus LastError()
{
    return pplSocketErrorToStatus(errno);
}

} // namespace

extern "C" {

PplStatus pplSocketErrorToStatus(int error)
{
    if (error < 1 || error > kSocketErrorMax) {
        return PPL_STATUS_FAILURE;
    }
    for (const SocketErrorEntry& e : kSocketErrors) {
        if (e.error == error) {
            return e.status;
        }
    }
    return PPL_STATUS_FAILURE;
}

int pplCloseSocketRetry(int fd)
{
    if (close(fd) == 0) {
        return 1;
    }
    return errno == EINTR;
}

PplStatus PplSocketOpen(int domain, int type, int protocol, int* out)
{
    if (out == nullptr) {
        return PPL_STATUS_INVALID;
    }
    *out = socket(domain, type | SOCK_CLOEXEC, protocol);
    return *out < 0 ? LastError() : PPL_STATUS_OK;
}

PplStatus PplSocketClose(int socket)
{
    shutdown(socket, SHUT_RDWR);
    if (close(socket) == 0 || errno == EINTR) {
        return PPL_STATUS_OK;
    }
    return LastError();
}

PplStatus PplSocketSetNonBlocking(int socket)
{
    int flags = fcntl(socket, F_GETFL);
    if (flags < 0 || fcntl(socket, F_SETFL, flags | O_NONBLOCK) < 0) {
        return errno == EBADF ? PPL_STATUS_INVALID : PPL_STATUS_FAILURE;
    }
    return PPL_STATUS_OK;
}

PplStatus PplConnect(int socket, const struct sockaddr* address, socklen_t length)
{
    return connect(socket, address, length) == 0 ? PPL_STATUS_OK : LastError();
}

PplStatus PplBind(int socket, const struct sockaddr* address, socklen_t length)
{
    return bind(socket, address, length) == 0 ? PPL_STATUS_OK : LastError();
}

PplStatus PplListen(int socket, int backlog)
{
    return listen(socket, backlog) == 0 ? PPL_STATUS_OK : LastError();
}

PplStatus PplAccept(int socket, struct sockaddr* address, socklen_t* length, int* out)
{
    if (out == nullptr) {
        return PPL_STATUS_INVALID;
    }
    int fd;
    do {
        fd = accept4(socket, address, address != nullptr ? length : nullptr, SOCK_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    *out = fd;
    return fd < 0 ? LastError() : PPL_STATUS_OK;
}

PplStatus PplSend(int socket, const void* buffer, size_t length, size_t* sent)
{
    return PplSendTo(socket, buffer, length, nullptr, 0, sent);
}

PplStatus PplSendVector(int socket, const struct iovec* pieces, int count, size_t* sent)
{
    if (sent != nullptr) {
        *sent = 0;
    }
    struct msghdr message = {};
    message.msg_iov = const_cast<struct iovec*>(pieces);
    message.msg_iovlen = count > 0 ? static_cast<size_t>(count) : 0;
    ssize_t n;
    do {
        n = sendmsg(socket, &message, MSG_NOSIGNAL);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        return LastError();
    }
    if (sent != nullptr) {
        *sent = static_cast<size_t>(n);
    }
    return PPL_STATUS_OK;
}

PplStatus PplSendTo(int socket, const void* buffer, size_t length, const struct sockaddr* to,
                    socklen_t toLength, size_t* sent)
{
    if (sent != nullptr) {
        *sent = 0;
    }
    ssize_t n;
    do {
        n = sendto(socket, buffer, length, MSG_NOSIGNAL, to, to != nullptr ? toLength : 0);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        return LastError();
    }
    if (sent != nullptr) {
        *sent = static_cast<size_t>(n);
    }
    return PPL_STATUS_OK;
}

PplStatus PplRecv(int socket, void* buffer, size_t length, size_t* received)
{
    return PplRecvFrom(socket, buffer, length, nullptr, nullptr, received);
}

PplStatus PplRecvFrom(int socket, void* buffer, size_t length, struct sockaddr* from, socklen_t* fromLength,
                      size_t* received)
{
    if (received != nullptr) {
        *received = 0;
    }
    ssize_t n;
    do {
        n = recvfrom(socket, buffer, length, 0, from, from != nullptr ? fromLength : nullptr);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        return LastError();
    }
    if (received != nullptr) {
        *received = static_cast<size_t>(n);
    }
    return PPL_STATUS_OK;
}

PplStatus PplGetSockName(int socket, struct sockaddr* address, socklen_t* length)
{
    return getsockname(socket, address, length) == 0 ? PPL_STATUS_OK : LastError();
}

PplStatus PplGetPeerName(int socket, struct sockaddr* address, socklen_t* length)
{
    return getpeername(socket, address, length) == 0 ? PPL_STATUS_OK : LastError();
}

PplStatus PplGetSockOpt(int socket, int level, int option, void* value, socklen_t* length)
{
    return getsockopt(socket, level, option, value, length) == 0 ? PPL_STATUS_OK : LastError();
}

PplStatus PplSetSockOpt(int socket, int level, int option, const void* value, socklen_t length)
{
    return setsockopt(socket, level, option, value, length) == 0 ? PPL_STATUS_OK : LastError();
}

PplStatus PplPoll(struct pollfd* fds, nfds_t count, int milliseconds)
{
    int n = poll(fds, count, milliseconds < 0 ? -1 : milliseconds);
    if (n > 0) {
        return PPL_STATUS_OK;
    }
    if (n == 0) {
        return PPL_STATUS_TIMED_OUT;
    }
    return LastError();
}

PplStatus PplSocketAddMembership(int socket, const char* group, const char* interfaceAddress)
{
    struct ip_mreq request = {};
    if (group == nullptr || interfaceAddress == nullptr ||
        inet_pton(AF_INET, group, &request.imr_multiaddr) != 1 ||
        inet_pton(AF_INET, interfaceAddress, &request.imr_interface) != 1) {
        return PPL_STATUS_INVALID;
    }
    return PplSetSockOpt(socket, IPPROTO_IP, IP_ADD_MEMBERSHIP, &request, sizeof request);
}

PplStatus PplSocketSetMulticastInterface(int socket, const char* interfaceAddress)
{
    struct in_addr address = {};
    if (interfaceAddress == nullptr || inet_pton(AF_INET, interfaceAddress, &address) != 1) {
        return PPL_STATUS_INVALID;
    }
    if (setsockopt(socket, IPPROTO_IP, IP_MULTICAST_IF, &address, sizeof address) == 0) {
        return PPL_STATUS_OK;
    }
    return errno == ENOPROTOOPT ? PPL_STATUS_NOT_SUPPORTED : LastError();
}

PplStatus PplSocketSetMulticastAll(int socket, int on)
{
#ifdef IP_MULTICAST_ALL
    int value = on ? 1 : 0;
    if (setsockopt(socket, IPPROTO_IP, IP_MULTICAST_ALL, &value, sizeof value) == 0) {
        return PPL_STATUS_OK;
    }
    return errno == ENOPROTOOPT ? PPL_STATUS_NOT_SUPPORTED : LastError();
#else
    (void)socket;
    (void)on;
    return PPL_STATUS_NOT_SUPPORTED;
#endif
}

} // extern "C"
