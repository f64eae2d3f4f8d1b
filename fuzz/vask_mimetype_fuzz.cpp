// Fuzz target: MIME types from remote devices and requests, parsed and matched both ways
// against fixed types.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <string>

#include "VaskMimeType.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    text = text.c_str();

    VaskMimeType mime(text.c_str());
    bool parsed = mime.IsValid() && mime.GetPrimaryType() != nullptr;
    if (parsed && mime.GetSubType() == nullptr) {
        abort();
    }
    for (int i = 0; i < mime.GetParamCount(); ++i) {
        if (mime.GetParamName(i) == nullptr || mime.GetParamValue(i) == nullptr) {
            abort();
        }
    }
    const char* fixed[] = {"audio/*", "video/mp4", "image/jpeg;DLNA.PROFILE=JPEG_SM", "*/*"};
    for (const char* f : fixed) {
        mime.Match(f);
        VaskMimeType type(f);
        type.Match(text.c_str());
    }
    // "*" covers every text that parses into a type.
    VaskMimeType any("*");
    if (any.Match(text.c_str()) != (!text.empty() && parsed)) {
        abort();
    }
    // A parsed type matches itself.
    if (parsed && !text.empty() && !mime.Match(text.c_str())) {
        abort();
    }
    return 0;
}
