// Addresses of local network interfaces through the kernel's interface ioctls, each query
// replaceable by a handler (installed by tests, or by a host that knows better).
#include "PplNetIf.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <atomic>

#include "PplInet.h"
#include "PplSocket.h"

namespace
{

// Looks up IPv4 addresses, MAC addresses and netmasks as text in a caller's buffer. The queries by
// interface name check their arguments, then let the handler in their atomic slot answer, and only
// without one go to the kernel through QueryInterface. The lookup by address consults no handler
// and walks the system's interface list instead. The three slots are the only state shared between
// calls, so queries need no lock and no set-up order.
std::atomic<PplNetIfHandler> gIpHandler{nullptr};
std::atomic<PplNetIfHandler> gMacHandler{nullptr};
std::atomic<PplNetIfHandler> gNetmaskHandler{nullptr};

const char kLoopbackAddress[] = "127.0.0.1";

// A name the kernel can take: not null, at most 15 characters.
bool ValidName(const char* name)
{
    // The bound of 16 keeps the scan from running past a longer name: 15 characters give 15 and
    // pass, 16 or more give 16 and fail.
    return name != nullptr && strnlen(name, PPL_NETIF_NAME_MAX + 1) <= PPL_NETIF_NAME_MAX;
}

void CopyCut(char* out, unsigned int size, const char* text)
{
    if (size == 0) {
        return;
    }
    size_t n = strnlen(text, size - 1);
    memcpy(out, text, n);
    out[n] = '\0';
}

void PrepareRequest(struct ifreq* request, const char* name)
{
    memset(request, 0, sizeof *request);
    // At most 15 bytes go into the zeroed 16-byte field, so the name stays terminated.
    memcpy(request->ifr_name, name, strnlen(name, PPL_NETIF_NAME_MAX));
}

// Asks the handler installed in slot, if any, for the query; false when none is installed.
bool AskHandler(const std::atomic<PplNetIfHandler>& slot, const char* name, char* out, unsigned int size,
                PplStatus* status)
{
    // The slot is read once, so a handler removed by another thread between the test and the call
    // cannot turn the call into one through null.
    PplNetIfHandler handler = slot.load();
    if (handler == nullptr) {
        return false;
    }
    *status = handler(name, out, size);
    // Ends the text even if the handler filled the whole buffer; callers must have ruled out a
    // size of 0, which would make this index wrap.
    out[size - 1] = '\0';
    return true;
}

// Runs one interface ioctl on a throw-away socket and leaves its answer in request. With requireUp
// an interface that is not up fails first; queryFailure is the status when the query itself fails.
PplStatus QueryInterface(const char* name, bool requireUp, unsigned long query, PplStatus queryFailure,
                         struct ifreq* request)
{
    int fd = -1;
    PplStatus status = PplSocketOpen(AF_INET, SOCK_DGRAM, 0, &fd);
    if (status != PPL_STATUS_OK) {
        return status;
    }
    if (requireUp) {
        PrepareRequest(request, name);
        if (ioctl(fd, SIOCGIFFLAGS, request) != 0 || (request->ifr_flags & IFF_UP) == 0) {
            PplSocketClose(fd);
            return PPL_STATUS_FAILURE;
        }
    }
    // The flags answer shares a union with the fields of the other queries, so the request is
    // rebuilt to keep old flags out of the next one.
    PrepareRequest(request, name);
    if (ioctl(fd, query, request) != 0) {
        PplSocketClose(fd);
        return queryFailure;
    }
    // The status of the close becomes the result, so callers use the answer only when the close
    // succeeded too.
    return PplSocketClose(fd);
}

} // namespace

extern "C" {

void PplSetLocalIpAddressHandler(PplNetIfHandler handler)
{
    // A query that has already loaded the previous handler still calls it, so that handler must
    // remain callable for a while after being replaced.
    gIpHandler.store(handler);
}
void PplSetLocalMacAddressHandler(PplNetIfHandler handler)
{
    gMacHandler.store(handler);
}
void PplSetLocalNetmaskHandler(PplNetIfHandler handler)
{
    gNetmaskHandler.store(handler);
}

PplStatus PplGetLocalIpAddress(const char* interfaceName, char* out, unsigned int size)
{
    if (!ValidName(interfaceName) || out == nullptr || size == 0) {
        return PPL_STATUS_INVALID;
    }
    PplStatus status = PPL_STATUS_OK;
    if (AskHandler(gIpHandler, interfaceName, out, size, &status)) {
        // Only a successful answer is tested, and the refused text stays in out.
        if (status == PPL_STATUS_OK && strcasecmp(out, "0.0.0.0") == 0) {
            return PPL_STATUS_INVALID;
        }
        return status;
    }
    // The loop-back address stays in the buffer after every failure below.
    CopyCut(out, size, kLoopbackAddress);

    struct ifreq request;
    status = QueryInterface(interfaceName, true, SIOCGIFADDR, PPL_STATUS_FAILURE, &request);
    if (status != PPL_STATUS_OK) {
        return status;
    }
    if (request.ifr_addr.sa_family != AF_INET) {
        return PPL_STATUS_FAILURE;
    }
    // Copied out as a whole, since the request holds the address as a generic sockaddr of the same
    // size.
    struct sockaddr_in address;
    memcpy(&address, &request.ifr_addr, sizeof address);
    return PplInetNToP(AF_INET, &address.sin_addr, out, static_cast<socklen_t>(size));
}

PplStatus PplGetLocalMacAddress(const char* interfaceName, char* out, unsigned int size)
{
    if (!ValidName(interfaceName) || out == nullptr || size == 0) {
        return PPL_STATUS_INVALID;
    }
    PplStatus status = PPL_STATUS_OK;
    if (AskHandler(gMacHandler, interfaceName, out, size, &status)) {
        return status;
    }
    // Tested after the handler, which may therefore still answer for this name.
    if (strcasecmp(interfaceName, "lo") == 0) {
        return PPL_STATUS_NOT_SUPPORTED; // the loop-back interface has no MAC address
    }
    struct ifreq request;
    // An interface that is down gives PPL_STATUS_FAILURE here; only a failing hardware address
    // query gives PPL_STATUS_NOT_SUPPORTED.
    status = QueryInterface(interfaceName, true, SIOCGIFHWADDR, PPL_STATUS_NOT_SUPPORTED, &request);
    if (status != PPL_STATUS_OK) {
        return status;
    }
    // Read as unsigned bytes, because a negative char would be widened with its sign and 0xab
    // would print as "ffffffab".
    const unsigned char* mac = reinterpret_cast<const unsigned char*>(request.ifr_hwaddr.sa_data);
    // The full text takes 18 bytes with its terminator; a size of 9 leaves the first three pairs,
    // such as "02:00:5e".
    snprintf(out, size, "%02x:%02x:%02x:%02x:%02x:%02x", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
    out[size - 1] = '\0';
    return PPL_STATUS_OK;
}

PplStatus PplGetLocalNetmask(const char* interfaceName, char* out, unsigned int size)
{
    if (!ValidName(interfaceName) || out == nullptr || size == 0) {
        return PPL_STATUS_INVALID;
    }
    PplStatus status = PPL_STATUS_OK;
    if (AskHandler(gNetmaskHandler, interfaceName, out, size, &status)) {
        return status;
    }
    struct ifreq request;
    status = QueryInterface(interfaceName, false, SIOCGIFNETMASK, PPL_STATUS_FAILURE, &request);
    if (status != PPL_STATUS_OK) {
        return status;
    }
    struct sockaddr_in mask;
    memcpy(&mask, &request.ifr_netmask, sizeof mask);
    // inet_ntop into a local buffer rather than the C library's shared one.
    char text[INET_ADDRSTRLEN];
    if (inet_ntop(AF_INET, &mask.sin_addr, text, sizeof text) == nullptr) {
        return PPL_STATUS_FAILURE;
    }
    CopyCut(out, size, text);
    return PPL_STATUS_OK;
}

PplStatus PplGetNetmaskOfAddress(const char* ipAddress, char* out, unsigned int size)
{
    struct in_addr wanted;
    // The null tests come first because inet_pton would read the text; its result is 1 only for a
    // valid dotted address.
    if (ipAddress == nullptr || out == nullptr || size == 0 || inet_pton(AF_INET, ipAddress, &wanted) != 1) {
        return PPL_STATUS_INVALID;
    }
    struct ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        return PPL_STATUS_FAILURE;
    }
    // Stands as the answer when the loop ends without a match.
    PplStatus status = PPL_STATUS_FAILURE;
    for (struct ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        // An entry may come without an address, so the pointer is tested before its family is
        // read.
        if (entry->ifa_addr == nullptr || entry->ifa_netmask == nullptr ||
            entry->ifa_addr->sa_family != AF_INET) {
            continue;
        }
        struct sockaddr_in address;
        struct sockaddr_in mask;
        memcpy(&address, entry->ifa_addr, sizeof address);
        memcpy(&mask, entry->ifa_netmask, sizeof mask);
        // Both sides are in network byte order, so they compare without conversion.
        if (address.sin_addr.s_addr != wanted.s_addr) {
            continue;
        }
        char text[INET_ADDRSTRLEN];
        if (inet_ntop(AF_INET, &mask.sin_addr, text, sizeof text) != nullptr) {
            CopyCut(out, size, text);
            status = PPL_STATUS_OK;
        }
        // The first match ends the search, even when its mask could not be turned into text.
        break;
    }
    freeifaddrs(list);
    return status;
}

} // extern "C"
