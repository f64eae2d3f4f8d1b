// Parses per second of a device description of about 20 KB (the fetch bound) with icons,
// services, embedded devices and the maker's extension blocks: every alive of a supported
// device leads to one fetch and one such parse.
#include <benchmark/benchmark.h>

#include <string>

#include "UpnpDescriptionParser.h"

namespace
{

std::string device(int n, bool withEmbedded)
{
    std::string id = std::to_string(n);
    std::string d =
        "<device><deviceType>urn:schemas-upnp-org:device:MediaServer:1</deviceType>"
        "<friendlyName>Living room shelf " +
        id +
        "</friendlyName><manufacturer>Maker</manufacturer>"
        "<manufacturerURL>http://maker.example/</manufacturerURL><modelName>Box</modelName>"
        "<modelNumber>12</modelNumber><modelDescription>A media server</modelDescription>"
        "<serialNumber>000" +
        id + "</serialNumber><UDN>uuid:4d696e69-444c-164e-9d41-00000000000" + id +
        "</UDN><dlna:X_DLNADOC>DMS-1.50</dlna:X_DLNADOC><dlna:X_DLNADOC>M-DMS-1.50</dlna:X_DLNADOC>";
    // The extension record is one per document: its blocks sit in the root device only.
    if (withEmbedded) {
        d += "<av:X_QRV_DeviceInfo><av:X_QRV_Integration_Protocol_Version>1.0,1.2"
             "</av:X_QRV_Integration_Protocol_Version><av:X_QRV_MediaTypeCode>7</av:X_QRV_MediaTypeCode>"
             "<av:X_QRV_DeviceCapabilities>3</av:X_QRV_DeviceCapabilities>"
             "<av:X_QRV_DeviceDetailCapabilities><av:X_MusicFunctionCode>1</av:X_MusicFunctionCode>"
             "<av:X_PhotoFunctionCode>1</av:X_PhotoFunctionCode><av:X_VideoFunctionCode>1"
             "</av:X_VideoFunctionCode></av:X_QRV_DeviceDetailCapabilities></av:X_QRV_DeviceInfo>"
             "<av:X_KOPLCodeList><av:X_KOPLCode command=\"power\">A1</av:X_KOPLCode>"
             "<av:X_KOPLCode>B2</av:X_KOPLCode></av:X_KOPLCodeList>"
             "<av:standardCDS>1</av:standardCDS>";
    }
    d += "<iconList>";
    for (int i = 0; i < 4; ++i) {
        d += "<icon><mimetype>image/png</mimetype><width>120</width><height>120</height><depth>24</depth>"
             "<url>/icons/" +
             id + "-" + std::to_string(i) + ".png</url></icon>";
    }
    d += "</iconList><serviceList>";
    const char* services[] = {"ContentDirectory", "ConnectionManager", "X_MS_MediaReceiverRegistrar"};
    for (const char* s : services) {
        d += std::string("<service><serviceType>urn:schemas-upnp-org:service:") + s +
             ":1</serviceType><serviceId>urn:upnp-org:serviceId:" + s + "</serviceId><SCPDURL>" + s + "/" +
             id + "/scpd.xml</SCPDURL><controlURL>/" + s + "/" + id + "/control</controlURL><eventSubURL>/" +
             s + "/" + id + "/event</eventSubURL></service>";
    }
    d += "</serviceList>";
    if (withEmbedded) {
        d += "<deviceList>";
        for (int i = 1; i <= 8; ++i) {
            d += device(n * 10 + i, false);
        }
        d += "</deviceList>";
    }
    return d + "<presentationURL>/index.html</presentationURL></device>";
}

std::string description()
{
    std::string doc =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root xmlns=\"urn:schemas-upnp-org:device-1-0\" "
        "xmlns:dlna=\"urn:schemas-dlna-org:device-1-0\" xmlns:av=\"urn:schemas-tavo-com:av\">"
        "<specVersion><major>1</major><minor>0</minor></specVersion>" +
        device(1, true) + "</root>";
    return doc;
}

// The smallest usual description: one device, one service, no icons.
std::string smallDescription()
{
    return "<?xml version=\"1.0\"?>\n<root xmlns=\"urn:schemas-upnp-org:device-1-0\">"
           "<specVersion><major>1</major><minor>0</minor></specVersion><device>"
           "<deviceType>urn:schemas-upnp-org:device:BinaryLight:1</deviceType><friendlyName>Lamp</"
           "friendlyName>"
           "<manufacturer>Maker</manufacturer><modelName>L1</modelName>"
           "<UDN>uuid:4d696e69-444c-164e-9d41-000000000001</UDN><serviceList><service>"
           "<serviceType>urn:schemas-upnp-org:service:SwitchPower:1</serviceType>"
           "<serviceId>urn:upnp-org:serviceId:SwitchPower</serviceId><SCPDURL>/scpd.xml</SCPDURL>"
           "<controlURL>/control</controlURL><eventSubURL>/event</eventSubURL></service></serviceList>"
           "<presentationURL>/</presentationURL></device></root>";
}

void parseEach(benchmark::State& state, const std::string& xml, int devicesExpected)
{
    UpnpDescriptionParser parser;
    for (auto _ : state) {
        UpnpDeviceExt* devices = nullptr;
        QrvDDExtInfo* info = nullptr;
        int count = 0;
        int status = parser.ParseQrvDescription("http://192.168.0.2:8080/desc.xml", xml.c_str(), &devices,
                                                &info, &count);
        if (status != 0 || count != devicesExpected) {
            state.SkipWithError("the description did not parse");
        }
        UpnpDescriptionParser::FreeDeviceList(devices);
        UpnpDescriptionParser::FreeQrvInfo(info);
    }
    // items_per_second: parses per second.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(xml.size()));
    state.counters["bytes"] = static_cast<double>(xml.size());
}

// Baseline, before the schema tree was shared by every reader of a table (the 65 rows were
// made into a tree for every document), against after, on the development machine (15 shared,
// busy cores: best of 6 runs of 4 repetitions; instructions per parse counted by valgrind):
//   BM_ParseDescription       before 323 us, 3.10 k parses/s, 2.78 M instructions
//                             after  313 us, 3.20 k parses/s, 2.66 M instructions
//   BM_ParseSmallDescription  before 30.4 us, 32.8 k parses/s, 246 k instructions
//                             after  16.9 us, 59.3 k parses/s, 121 k instructions
void BM_ParseDescription(benchmark::State& state)
{
    parseEach(state, description(), 9);
}
BENCHMARK(BM_ParseDescription);

void BM_ParseSmallDescription(benchmark::State& state)
{
    parseEach(state, smallDescription(), 1);
}
BENCHMARK(BM_ParseSmallDescription);

} // namespace
