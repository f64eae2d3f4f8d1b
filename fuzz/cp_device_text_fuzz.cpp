// Fuzz target: the remote device text form and the service text form read from arbitrary
// text. A device that reads writes a form that reads back to the same device text; its
// fields stay within their widths; a service read from the same text never crashes and
// writes its six strings back.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "UpnpCpGenericDevice.h"
#include "UpnpCpService.h"
#include "upnpCpSerializer.h"

namespace
{

std::string FormOf(const UpnpCpGenericDevice& device)
{
    char* text = nullptr;
    unsigned int len = 0;
    if (device.Serialize(1u << 20, &text, &len) != 0 || text == nullptr) {
        abort();
    }
    std::string form(text, len);
    delete[] text;
    return form;
}

void CheckWidth(const char* text, size_t max)
{
    if (text != nullptr && strlen(text) > max) {
        abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    unsigned int len = static_cast<unsigned int>(size);
    UpnpCpGenericDevice device(text, len);
    if (device.IsInitialized() && device.IsMemoryAllocated()) {
        CheckWidth(device.m_location, UpnpCpGenericDevice::LOCATION_MAX);
        CheckWidth(device.m_host, UpnpCpGenericDevice::HOST_MAX);
        CheckWidth(device.m_macAddress, UpnpCpGenericDevice::MAC_MAX);
        CheckWidth(device.m_friendlyName, UpnpCpGenericDevice::FRIENDLY_NAME_MAX);
        CheckWidth(device.m_deviceType, UpnpCpGenericDevice::DEVICE_TYPE_MAX);
        CheckWidth(device.m_UDN, UpnpCpGenericDevice::UDN_MAX);
        std::string form = FormOf(device);
        UpnpCpGenericDevice again(form.c_str(), static_cast<unsigned int>(form.size()));
        if (!again.IsInitialized() || FormOf(again) != form) {
            abort();
        }
        // A cut copy is terminated at exactly its maximum.
        char* cut = nullptr;
        unsigned int cutLen = 0;
        unsigned int max = static_cast<unsigned int>(form.size() / 2);
        device.Serialize(max, &cut, &cutLen);
        if (cut == nullptr || cutLen != max || strlen(cut) != max) {
            abort();
        }
        delete[] cut;
    }

    VaskString input("");
    input.append(text, size);
    if (input.IsNull()) {
        return 0;
    }
    upnpCpSerializer reader(input);
    UpnpCpService service(nullptr, reader);
    if (service.IsMemoryAllocated() && service.GetServiceInfo() != nullptr) {
        upnpCpSerializer out;
        service.Serialize(out);
    }
    return 0;
}
