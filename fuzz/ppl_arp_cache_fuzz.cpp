// Fuzzes ARP-cache matching on generated file text: each line on its own, and the whole
// text read as the cache file, checked against a line-by-line model of the reader.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "PplNetInternal.h"
#include "PplNetTestHooks.h"

namespace
{

const size_t kLineMax = 1023;

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Matches one line with an exact-size copy and checks what any answer must look like.
int CheckLine(const std::string& line, const char* target, unsigned int size)
{
    std::unique_ptr<char[]> copy(new char[line.size() + 1]);
    memcpy(copy.get(), line.c_str(), line.size() + 1);
    std::unique_ptr<char[]> out(new char[size > 0 ? size : 1]);
    memset(out.get(), 'q', size > 0 ? size : 1);
    int r = pplArpCacheMatchLine(copy.get(), target, size > 0 ? out.get() : nullptr, size);
    if (r != PPL_ARP_LINE_OTHER && r != PPL_ARP_LINE_UNUSABLE && r != PPL_ARP_LINE_FOUND) {
        abort();
    }
    if (r != PPL_ARP_LINE_OTHER) {
        size_t start = line.find_first_not_of(" \t");
        size_t n = strlen(target);
        if (start == std::string::npos || line.compare(start, n, target) != 0 || !IsBlank(line[start + n])) {
            abort(); // only a line whose first field is the target is about it
        }
    }
    if (r == PPL_ARP_LINE_FOUND && size > 0) {
        size_t n = strnlen(out.get(), size);
        if (n >= size) {
            abort(); // not terminated within the buffer
        }
        for (size_t i = 0; i < n; ++i) {
            char c = out[i];
            if ((c >= 'A' && c <= 'Z') || IsBlank(c) || c == '\n' || c == '\r') {
                abort();
            }
        }
    }
    return r;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // First line: the target address; the rest: the cache text. Out size from the first byte.
    if (size < 2) {
        return 0;
    }
    const unsigned int outSize = data[0] % 24;
    std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
    size_t nl = input.find('\n');
    if (nl == std::string::npos || nl == 0 || nl > 15) {
        return 0;
    }
    std::string target = input.substr(0, nl);
    if (target.find('\0') != std::string::npos) {
        return 0;
    }
    std::string text = input.substr(nl + 1);

    // The model: lines as the reader sees them (NUL ends a line's text, over-long lines are
    // cut), the first line about the target decides.
    int expected = PPL_ARP_LINE_OTHER;
    size_t pos = 0;
    while (pos < text.size() && expected == PPL_ARP_LINE_OTHER) {
        size_t end = text.find('\n', pos);
        size_t stop = end == std::string::npos ? text.size() : end;
        std::string line = text.substr(pos, std::min(stop - pos, kLineMax));
        line = line.substr(0, line.find('\0'));
        expected = CheckLine(line, target.c_str(), outSize);
        pos = end == std::string::npos ? text.size() : end + 1;
    }

    int fd = memfd_create("arp", MFD_CLOEXEC);
    if (fd < 0) {
        return 0;
    }
    if (write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
        close(fd);
        return 0;
    }
    char path[64];
    snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    PplNetTestSetArpCachePath(path);
    std::unique_ptr<char[]> out(new char[outSize > 0 ? outSize : 1]);
    int found = pplReadArpCache(target.c_str(), outSize > 0 ? out.get() : nullptr, outSize);
    PplNetTestSetArpCachePath(nullptr);
    close(fd);
    if ((found != 0) != (expected == PPL_ARP_LINE_FOUND)) {
        abort();
    }
    return 0;
}
