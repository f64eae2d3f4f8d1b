// Fuzz target: absolute URLs and request paths. Parses the text as a URL and normalises both
// the text and the URL's path; a normalised path is never longer than its input, fits a
// buffer of the input's length plus one, and does not change when normalised again.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "VaskStatus.h"
#include "VaskURL.h"

namespace
{

void Check(bool ok)
{
    if (!ok) {
        abort();
    }
}

void Normalize(const char* path, size_t smallSize)
{
    size_t length = strlen(path);
    std::vector<char> out(length + 1);
    int rc = VaskURL::NormalizePath(path, out.data(), static_cast<long>(out.size()));
    Check(rc == VASK_OK || rc == VASK_ERR_FAILURE);
    if (rc != VASK_OK) {
        Check(out[0] == '\0');
        return;
    }
    std::string once(out.data());
    Check(once.size() <= length);
    std::vector<char> again(once.size() + 1);
    Check(VaskURL::NormalizePath(once.c_str(), again.data(), static_cast<long>(again.size())) == VASK_OK);
    Check(once == again.data());

    // A short buffer holds a terminated prefix of the result and nothing is written past it.
    if (smallSize == 0) {
        return;
    }
    std::vector<char> small(smallSize + 8, 'x');
    rc = VaskURL::NormalizePath(path, small.data(), static_cast<long>(smallSize));
    Check(rc == (once.size() + 1 <= smallSize ? VASK_OK : VASK_ERR_BUFFER_TOO_SMALL));
    Check(strlen(small.data()) < smallSize && once.compare(0, strlen(small.data()), small.data()) == 0);
    for (size_t i = smallSize; i < small.size(); ++i) {
        Check(small[i] == 'x');
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) {
        return 0;
    }
    size_t smallSize = data[0] % 64;
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    const char* input = text.c_str(); // a NUL inside the data ends the text

    int rc = -1;
    std::unique_ptr<VaskURL> url(VaskURL::Parse(input, &rc));
    if (url) {
        Check(rc == VASK_OK);
        Check(url->GetScheme() != nullptr && *url->GetScheme() != '\0');
        Check(url->GetHost() != nullptr && *url->GetHost() != '\0');
        Check(url->GetPath() != nullptr && *url->GetPath() != '\0');
        Check(url->GetPort() >= -1 && url->GetPort() <= 65535);
        Normalize(url->GetPath(), smallSize);
    } else {
        Check(rc == VASK_ERR_INVALID);
    }
    Normalize(input, smallSize);
    return 0;
}
