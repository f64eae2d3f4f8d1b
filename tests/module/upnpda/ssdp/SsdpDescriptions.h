// Root descriptions shared by the SSDP device tests.
#ifndef SSDP_DESCRIPTIONS_H
#define SSDP_DESCRIPTIONS_H

#include <string>

namespace ssdptest
{

inline std::string Service(const std::string& type)
{
    return "<service><serviceType>" + type +
           "</serviceType><serviceId>urn:upnp-org:serviceId:x</serviceId>"
           "<SCPDURL>/x.xml</SCPDURL></service>";
}

// A root media server with two services and one embedded device with one service:
// 1 + 2 x 2 + 3 = 8 messages per set.
inline std::string ExampleRoot(const std::string& rootVersion = "1")
{
    return "<?xml version=\"1.0\"?><root xmlns=\"urn:schemas-upnp-org:device-1-0\"><device>"
           "<deviceType>urn:schemas-upnp-org:device:MediaServer:" +
           rootVersion + "</deviceType><friendlyName>Test</friendlyName><UDN>uuid:root-1</UDN><serviceList>" +
           Service("urn:schemas-upnp-org:service:ContentDirectory:1") +
           Service("urn:schemas-upnp-org:service:ConnectionManager:2") +
           "</serviceList><deviceList><device><deviceType>urn:schemas-upnp-org:device:Embedded:1</deviceType>"
           "<UDN>uuid:embedded-1</UDN><serviceList>" +
           Service("urn:schemas-upnp-org:service:Other:1") +
           "</serviceList></device></deviceList></device></root>";
}

// A root device with the given number of services: 3 + services messages per set.
inline std::string RootWithServices(int services)
{
    std::string list;
    for (int i = 0; i < services; ++i) {
        list += Service("urn:schemas-upnp-org:service:S" + std::to_string(i) + ":1");
    }
    return "<root><device><deviceType>urn:schemas-upnp-org:device:Big:1</deviceType><UDN>uuid:big</UDN>"
           "<serviceList>" +
           list + "</serviceList></device></root>";
}

} // namespace ssdptest

#endif
