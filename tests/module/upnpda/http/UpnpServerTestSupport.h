// Helpers of the UPnP server tests: one raw request on loopback (from a chosen source
// address) read to its close, a temporary root directory, and the HTTP server tests'
// raw client and reply record.
#ifndef UPNP_SERVER_TEST_SUPPORT_H
#define UPNP_SERVER_TEST_SUPPORT_H

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <string>

#include "../../../http/NurbHttpServerTestSupport.h"

namespace upnptest
{

using nurbtest::NextPort;
using nurbtest::Reply;

// A client socket bound to source before it connects to address:port.
inline int ConnectFrom(const char* source, const char* address, unsigned short port)
{
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, source, &local.sin_addr);
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(port);
    inet_pton(AF_INET, address, &remote.sin_addr);
    if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        connect(fd, reinterpret_cast<sockaddr*>(&remote), sizeof remote) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Sends request and reads everything up to the server's close (bounded).
inline std::string RawExchange(unsigned short port, const std::string& request,
                               const char* source = "127.0.0.1", int timeoutMs = 10000,
                               const char* address = "127.0.0.1")
{
    int fd = ConnectFrom(source, address, port);
    if (fd < 0) {
        return "";
    }
    size_t off = 0;
    while (off < request.size()) {
        ssize_t n = send(fd, request.data() + off, request.size() - off, MSG_NOSIGNAL);
        if (n <= 0) {
            break;
        }
        off += size_t(n);
    }
    std::string out;
    int64_t deadline = PirlNowMs() + timeoutMs;
    for (;;) {
        int64_t left = deadline - PirlNowMs();
        if (left <= 0) {
            break;
        }
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, int(left)) <= 0) {
            break;
        }
        char chunk[8192];
        ssize_t n = recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0) {
            break;
        }
        out.append(chunk, size_t(n));
    }
    close(fd);
    return out;
}

// The status of a raw response, -1 when there is none.
inline int StatusOf(const std::string& response)
{
    return response.size() >= 12 && response.compare(0, 5, "HTTP/") == 0 ? atoi(response.c_str() + 9) : -1;
}

// The value of a header field of a raw response ("" when absent).
inline std::string FieldOf(const std::string& response, const std::string& name)
{
    size_t end = response.find("\r\n\r\n");
    std::string head = response.substr(0, end);
    size_t pos = head.find("\r\n");
    while (pos != std::string::npos && pos < head.size()) {
        size_t start = pos + 2;
        size_t e = head.find("\r\n", start);
        std::string line = head.substr(start, e == std::string::npos ? std::string::npos : e - start);
        size_t colon = line.find(':');
        if (colon != std::string::npos && strcasecmp(line.substr(0, colon).c_str(), name.c_str()) == 0) {
            size_t v = colon + 1;
            while (v < line.size() && line[v] == ' ') {
                ++v;
            }
            return line.substr(v);
        }
        pos = e;
    }
    return "";
}

inline bool HasField(const std::string& response, const std::string& name)
{
    std::string head = response.substr(0, response.find("\r\n\r\n") + 2);
    std::string lower;
    for (char c : head) {
        lower += (char)tolower((unsigned char)c);
    }
    std::string key = "\r\n";
    for (char c : name) {
        key += (char)tolower((unsigned char)c);
    }
    return lower.find(key + ":") != std::string::npos;
}

inline std::string BodyOf(const std::string& response)
{
    size_t end = response.find("\r\n\r\n");
    return end == std::string::npos ? "" : response.substr(end + 4);
}

// A directory under /tmp, removed with its contents at the end.
class TempDir
{
  public:
    TempDir()
    {
        char name[] = "/tmp/pirl-upnp-XXXXXX";
        path_ = mkdtemp(name) != nullptr ? name : "";
    }
    ~TempDir()
    {
        if (!path_.empty()) {
            std::string command = "rm -rf '" + path_ + "'";
            (void)!system(command.c_str());
        }
    }
    const std::string& Path() const { return path_; }
    void Write(const std::string& relative, const std::string& content) const
    {
        std::ofstream out(path_ + "/" + relative, std::ios::binary);
        out << content;
    }
    void MakeDir(const std::string& relative) const { mkdir((path_ + "/" + relative).c_str(), 0755); }

  private:
    std::string path_;
};

// The number of open descriptors of this process.
inline int OpenDescriptors()
{
    int n = 0;
    DIR* dir = opendir("/proc/self/fd");
    if (dir == nullptr) {
        return -1;
    }
    while (readdir(dir) != nullptr) {
        ++n;
    }
    closedir(dir);
    return n;
}

} // namespace upnptest

#endif
