// IPv4 address conversion, byte order and host-name resolution.
#include "PplInet.h"

#include <arpa/inet.h>
#include <errno.h>
#include <netdb.h>
#include <string.h>

#include <memory>
#include <new>

namespace
{

// Puts the C library's address and resolver calls behind PplStatus results, checking pointers
// before the calls that can fail. The text conversions fold return values and errno into a few
// statuses. PplGetHostByName resolves into a temporary work buffer of this size and copies out a
// single address.
const size_t kResolverBufferSize = 1024;

} // namespace

extern "C" {

PplStatus PplInetAToN(const char* text, struct in_addr* out)
{
    if (text == nullptr || out == nullptr) {
        return PPL_STATUS_INVALID;
    }
    // inet_aton returns non-zero on success and also takes short forms such as "127.1", which
    // PplInetPToN refuses for IPv4.
    return inet_aton(text, out) != 0 ? PPL_STATUS_OK : PPL_STATUS_INVALID;
}

const char* PplInetNToA(struct in_addr address)
{
    return inet_ntoa(address);
}

PplStatus PplInetNToP(int family, const void* address, char* out, socklen_t size)
{
    if (address == nullptr || out == nullptr) {
        return PPL_STATUS_INVALID;
    }
    if (inet_ntop(family, address, out, size) != nullptr) {
        return PPL_STATUS_OK;
    }
    if (errno == ENOSPC) {
        return PPL_STATUS_INVALID;
    }
    return errno == EAFNOSUPPORT ? PPL_STATUS_NOT_SUPPORTED : PPL_STATUS_FAILURE;
}

PplStatus PplInetPToN(int family, const char* text, void* out)
{
    if (text == nullptr || out == nullptr) {
        return PPL_STATUS_INVALID;
    }
    int rc = inet_pton(family, text, out);
    if (rc == 1) {
        return PPL_STATUS_OK;
    }
    // 0 means malformed text and leaves errno unset; only -1 makes errno meaningful below.
    if (rc == 0) {
        return PPL_STATUS_INVALID;
    }
    return errno == EAFNOSUPPORT ? PPL_STATUS_NOT_SUPPORTED : PPL_STATUS_FAILURE;
}

uint32_t PplInetHToNL(uint32_t value)
{
    return htonl(value);
}
uint32_t PplInetNToHL(uint32_t value)
{
    return ntohl(value);
}
uint16_t PplInetHToNS(uint16_t value)
{
    return htons(value);
}
uint16_t PplInetNToHS(uint16_t value)
{
    return ntohs(value);
}

PplStatus PplGetHostByName(const char* name, uint32_t* out)
{
    if (name == nullptr || out == nullptr) {
        return PPL_STATUS_INVALID;
    }
    std::unique_ptr<char[]> work(new (std::nothrow) char[kResolverBufferSize]);
    if (!work) {
        return PPL_STATUS_NO_MEMORY;
    }
    struct hostent entry;
    struct hostent* result = nullptr;
    int herr = 0;
    // The reentrant form keeps its strings and addresses in work, so result must not be used once
    // this function returns.
    int rc = gethostbyname_r(name, &entry, work.get(), kResolverBufferSize, &result, &herr);
    if (rc == 0 && result != nullptr) {
        // The length check guarantees that the copy below reads exactly the four bytes *out holds.
        if (result->h_addrtype != AF_INET || result->h_length != 4 || result->h_addr_list == nullptr ||
            result->h_addr_list[0] == nullptr) {
            return PPL_STATUS_FAILURE;
        }
        memcpy(out, result->h_addr_list[0], sizeof *out);
        return PPL_STATUS_OK;
    }
    // ERANGE says the answer did not fit the work buffer, so it is settled before herr is
    // consulted.
    if (rc == ERANGE) {
        return PPL_STATUS_FAILURE;
    }
    // Also reached with rc 0 and a null result, which is how an unknown name can be reported.
    switch (herr) {
    case HOST_NOT_FOUND:
    case NO_RECOVERY:
    case NO_DATA:
        return PPL_STATUS_NOT_PERMITTED;
    case TRY_AGAIN:
        return PPL_STATUS_WOULD_BLOCK;
    default:
        return PPL_STATUS_FAILURE;
    }
}

} // extern "C"
