// VaskWOL: the magic packet and its broadcast on the subnet of one interface.
#include "VaskWOL.h"

#include <netinet/in.h>
#include <string.h>
#include <sys/socket.h>

#include "PplInet.h"
#include "PplNetIf.h"
#include "PplSocket.h"
#include "VaskStatus.h"
#include "VaskUtil.h"

namespace
{

// Length limit handed to both interface lookups. An IPv4 address in dotted form takes at most 15
// characters and a NUL, so either text fits.
const unsigned int kAddressBufferSize = 30;

// Six bytes from pairs of hex digits; characters that do not start a pair are skipped. The
// scan stops after six pairs, and a hex digit after them means the text held more.
bool parseMac(const char* text, unsigned char mac[VaskWOL::MAC_SIZE])
{
    int count = 0;
    const char* p = text;
    while (*p != '\0' && count < VaskWOL::MAC_SIZE) {
        int hi = vaskUtilHexValue(p[0]);
        // p[1] is looked at only when p[0] is a hex digit, so the read goes no further than the
        // terminating NUL.
        int lo = hi >= 0 ? vaskUtilHexValue(p[1]) : -1;
        // A lone digit is dropped rather than read as a small byte: "0:11:22:33:44:55" yields five
        // pairs and is refused.
        if (lo < 0) {
            ++p;
            continue;
        }
        // "ab" becomes 10 * 16 + 11 = 171, that is 0xAB.
        mac[count++] = static_cast<unsigned char>(hi * 16 + lo);
        p += 2;
    }
    if (count != VaskWOL::MAC_SIZE) {
        return false;
    }
    for (; *p != '\0'; ++p) {
        if (vaskUtilHexValue(*p) >= 0) {
            return false;
        }
    }
    return true;
}

int buildPacket(const char* macAddress, unsigned char packet[VaskWOL::PACKET_SIZE])
{
    unsigned char mac[VaskWOL::MAC_SIZE];
    // The text is parsed into a local array first, so a bad address leaves the packet untouched.
    if (macAddress == nullptr || !parseMac(macAddress, mac)) {
        return VASK_ERR_FAILURE;
    }
    memset(packet, 0xff, VaskWOL::MAC_SIZE);
    // Copy i starts at offset i * 6, after the six 0xFF bytes: the first at 6, the last at 96,
    // ending at 102, which is PACKET_SIZE.
    for (int i = 1; i <= 16; ++i) {
        memcpy(packet + i * VaskWOL::MAC_SIZE, mac, VaskWOL::MAC_SIZE);
    }
    return VASK_OK;
}

} // namespace

int VaskWOL::Send(const char* interfaceName, const char* macAddress, unsigned short port)
{
    unsigned char packet[PACKET_SIZE];
    if (interfaceName == nullptr || buildPacket(macAddress, packet) != VASK_OK) {
        return VASK_ERR_FAILURE;
    }
    char netmaskText[kAddressBufferSize];
    char addressText[kAddressBufferSize];
    in_addr netmask, address;
    if (PplGetLocalNetmask(interfaceName, netmaskText, sizeof netmaskText) != PPL_STATUS_OK ||
        PplGetLocalIpAddress(interfaceName, addressText, sizeof addressText) != PPL_STATUS_OK ||
        PplInetAToN(netmaskText, &netmask) != PPL_STATUS_OK ||
        PplInetAToN(addressText, &address) != PPL_STATUS_OK) {
        return VASK_ERR_FAILURE;
    }
    sockaddr_in to;
    memset(&to, 0, sizeof to);
    to.sin_family = AF_INET;
    to.sin_port = PplInetHToNS(port);
    to.sin_addr.s_addr = address.s_addr | ~netmask.s_addr;

    int sock = -1;
    if (PplSocketOpen(AF_INET, SOCK_DGRAM, 0, &sock) != PPL_STATUS_OK) {
        return VASK_ERR_FAILURE;
    }
    int on = 1;
    size_t sent = 0;
    int rc = VASK_ERR_FAILURE;
    // Sockets refuse a broadcast destination until SO_BROADCAST is set, so this precedes the send.
    // A partial send counts as a failure.
    if (PplSetSockOpt(sock, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) == PPL_STATUS_OK &&
        PplSendTo(sock, packet, sizeof packet, reinterpret_cast<const sockaddr*>(&to), sizeof to, &sent) ==
            PPL_STATUS_OK &&
        sent == sizeof packet) {
        rc = VASK_OK;
    }
    PplSocketClose(sock);
    return rc;
}
