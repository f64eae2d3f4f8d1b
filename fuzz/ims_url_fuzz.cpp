// Fuzz target: content URLs as the streaming side receives them. Decodes arbitrary URL text,
// reads the path and the seven fields, encodes them again and checks that decoding the new
// URL gives back the same path and fields.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "VaskImsUrlExt.h"
#include "VaskStatus.h"

namespace
{

// Takes one input through three VaskImsUrlExt objects: url decodes the raw text, again is filled
// with what url returned and encodes it, and back decodes that result. ReadFields reads the first
// and the last in the same order, so SameText can compare them slot by slot. A broken expectation
// aborts, which the fuzzer records as a crash, while refused text simply ends the run.
void Check(bool ok)
{
    if (!ok) {
        abort();
    }
}

// Slot i is later written back through setters[i], so this order and that table must change
// together.
void ReadFields(VaskImsUrlExt& url, const char* (&out)[7])
{
    out[0] = url.GetObjectId();
    out[1] = url.GetProtocolInfo();
    out[2] = url.GetSize();
    out[3] = url.GetBitrate();
    out[4] = url.GetDuration();
    out[5] = url.GetIfoFileURI();
    out[6] = url.GetResolution();
}

bool SameText(const char* a, const char* b)
{
    // Null and empty text count as different, and strcmp runs only when both pointers are
    // non-null.
    return (a == nullptr && b == nullptr) || (a != nullptr && b != nullptr && strcmp(a, b) == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    VaskImsUrlExt url;
    int rc = url.Decode(text.c_str(), "dlna/");
    Check(rc == VASK_OK || rc == VASK_ERR_FAILURE || rc == VASK_ERR_NO_MEMORY);
    if (rc != VASK_OK) {
        return 0;
    }
    Check(url.GetHost() != nullptr && url.GetQuery() != nullptr);
    const char* decodedPath = url.GetPath();
    Check(decodedPath != nullptr);
    std::string path(decodedPath);
    const char* fields[7];
    ReadFields(url, fields);
    for (const char* field : fields) {
        Check(field == nullptr || (field[0] != '\0' && strchr(field, '!') == nullptr));
    }

    VaskImsUrlExt again;
    Check(again.SetParam("192.168.0.1", 50000, path.c_str()) == VASK_OK);
    int (VaskImsUrlExt::*setters[7])(const char*) = {
        &VaskImsUrlExt::SetObjectId,  &VaskImsUrlExt::SetProtocolInfo, &VaskImsUrlExt::SetSize,
        &VaskImsUrlExt::SetBitrate,   &VaskImsUrlExt::SetDuration,     &VaskImsUrlExt::SetIfoFileURI,
        &VaskImsUrlExt::SetResolution};
    for (int i = 0; i < 7; ++i) {
        // An absent field stays unset here, so it has to come back from the second decoding as
        // null too.
        if (fields[i] != nullptr) {
            Check((again.*setters[i])(fields[i]) == VASK_OK);
        }
    }
    const char* encoded = again.Encode();
    Check(encoded != nullptr);
    // A path without a leading slash, such as "a/b", must still encode, but its round trip is not
    // compared.
    if (path.empty() || path[0] != '/') {
        return 0;
    }
    VaskImsUrlExt back;
    Check(back.Decode(encoded, nullptr) == VASK_OK);
    const char* backPath = back.GetPath();
    Check(backPath != nullptr && path == backPath);
    const char* backFields[7];
    ReadFields(back, backFields);
    for (int i = 0; i < 7; ++i) {
        Check(SameText(fields[i], backFields[i]));
    }
    return 0;
}
