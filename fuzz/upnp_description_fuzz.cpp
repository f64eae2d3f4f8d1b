// Fuzz target: the device description parser with a fixed base URL. Whatever the status,
// the outputs are checked for a consistent tree and freed, so leaks show under ASan.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <string>

#include "UpnpDescriptionParser.h"

namespace
{

void Check(bool ok)
{
    if (!ok) {
        abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string xml(reinterpret_cast<const char*>(data), size);
    UpnpDescriptionParser parser;
    UpnpDeviceExt* devices = nullptr;
    QrvDDExtInfo* info = nullptr;
    int count = -1;
    (void)parser.ParseQrvDescription("http://192.168.0.2:8080/desc.xml", xml.c_str(), &devices, &info,
                                     &count);
    if (devices != nullptr) {
        Check(count >= 0 && count <= UPNP_DESC_DEVICE_SLOTS && info != nullptr);
        for (int i = 0; i < UPNP_DESC_DEVICE_SLOTS; ++i) {
            Check((devices[i].device != nullptr) == (i < count));
            Check(devices[i].parent >= -1 && devices[i].parent < i);
            for (int c = 0; c < devices[i].childCount; ++c) {
                Check(devices[i].child[c] > i && devices[i].child[c] < count);
                Check(devices[devices[i].child[c]].parent == i);
            }
        }
        Check(info->categoryCount <= info->categoryInfoList->size());
        Check(info->koplCodeCount == info->koplCodeList->size());
    }
    UpnpDescriptionParser::FreeDeviceList(devices);
    UpnpDescriptionParser::FreeQrvInfo(info);
    return 0;
}
