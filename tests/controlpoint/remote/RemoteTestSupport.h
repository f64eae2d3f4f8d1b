// Documents for the remote-device tests: device descriptions with embedded devices and
// services, SCPDs and SOAP answers, and a tree built from a parsed description without
// the network.
#ifndef REMOTE_TEST_SUPPORT_H
#define REMOTE_TEST_SUPPORT_H

#include <string>

#include "PirlRoutePeer.h"
#include "UpnpCpDeviceFactory.h"
#include "UpnpDescriptionParser.h"
#include "upnpCpDiscovery.h"

namespace remotetest
{

// Builds the XML and HTTP texts that remote-device tests serve or parse. The helpers nest: Service
// goes into Device, Device into Description, and SoapBody into the answers that are wrapped as
// HTTP responses. ParsedDescription runs such a description through the real parser and holds the
// result in the form used for building a device tree. Arguments are pasted in as they are, so
// markup can be passed but special characters must already be escaped.
const char kNs[] = "xmlns=\"urn:schemas-upnp-org:device-1-0\" xmlns:dlna=\"urn:schemas-dlna-org:device-1-0\" "
                   "xmlns:av=\"urn:schemas-tavo-com:av\"";
const char kServiceType[] = "urn:schemas-upnp-org:service:RenderingControl:1";
// Uses the av prefix, which is declared in kNs, so it parses only inside a root made by
// Description.
const char kExt[] =
    "<av:X_QRV_DeviceInfo><av:X_QRV_Integration_Protocol_Version>1.0</"
    "av:X_QRV_Integration_Protocol_Version><av:X_QRV_MediaTypeCode>5</av:X_QRV_MediaTypeCode>"
    "<av:X_QRV_DeviceCapabilities>3</av:X_QRV_DeviceCapabilities><av:X_QRV_DeviceDetailCapabilities>"
    "<av:X_MusicFunctionCode>1</av:X_MusicFunctionCode><av:X_VideoFunctionCode>1"
    "</av:X_VideoFunctionCode></av:X_QRV_DeviceDetailCapabilities></av:X_QRV_DeviceInfo>";

// The default URLs are relative and get their host from the description's location. The serviceId
// is fixed, so two services in one device share it.
inline std::string Service(const std::string& scpd = "/scpd.xml", const std::string& control = "/ctl",
                           const std::string& event = "/evt", const std::string& type = kServiceType)
{
    return "<service><serviceType>" + type +
           "</serviceType><serviceId>urn:upnp-org:serviceId:RC</serviceId>"
           "<SCPDURL>" +
           scpd + "</SCPDURL><controlURL>" + control + "</controlURL><eventSubURL>" + event +
           "</eventSubURL></service>";
}

// The inside text follows the UDN and can hold a serviceList, a deviceList or extension elements.
// Passing withModel as false leaves out modelName, which UPnP requires.
inline std::string Device(const std::string& udn, const std::string& inside, bool withModel = true,
                          const std::string& type = "urn:schemas-upnp-org:device:MediaRenderer:1")
{
    return "<device><deviceType>" + type + "</deviceType><friendlyName>Name " + udn +
           "</friendlyName><manufacturer>Maker</manufacturer>" +
           (withModel ? "<modelName>Box</modelName>" : "") + "<UDN>" + udn + "</UDN>" + inside + "</device>";
}

inline std::string Description(const std::string& rootDevice)
{
    return std::string("<?xml version=\"1.0\"?>\n<root ") + kNs +
           "><specVersion><major>1</major><minor>0</minor></specVersion>" + rootDevice + "</root>";
}

// A root with one service and two embedded devices.
inline std::string ThreeDevices(const std::string& root = "uuid:root", bool ext = true)
{
    // For "uuid:root" the embedded devices are "uuid:root-e1" with one service and "uuid:root-e2"
    // with none. With ext false, the root lacks the extension block.
    return Description(Device(root, std::string(ext ? kExt : "") + "<serviceList>" + Service() +
                                        "</serviceList><deviceList>" +
                                        Device(root + "-e1", "<serviceList>" + Service() + "</serviceList>") +
                                        Device(root + "-e2", "") + "</deviceList>"));
}

// One action SetVolume(in Channel, in DesiredVolume) and GetVolume(in Channel, out CurrentVolume).
inline std::string Scpd()
{
    // The arguments of GetVolume name their state variables, so those names must match the entries
    // in serviceStateTable. Only Volume sends events.
    return "<?xml version=\"1.0\"?><scpd "
           "xmlns=\"urn:schemas-upnp-org:service-1-0\"><specVersion><major>1</major>"
           "<minor>0</minor></specVersion><actionList>"
           "<action><name>GetVolume</name><argumentList>"
           "<argument><name>Channel</name><direction>in</direction><relatedStateVariable>A_ARG_TYPE_Channel"
           "</relatedStateVariable></argument>"
           "<argument><name>CurrentVolume</name><direction>out</direction><relatedStateVariable>Volume"
           "</relatedStateVariable></argument></argumentList></action>"
           "</actionList><serviceStateTable>"
           "<stateVariable sendEvents=\"no\"><name>A_ARG_TYPE_Channel</name><dataType>string</dataType>"
           "</stateVariable><stateVariable sendEvents=\"yes\"><name>Volume</name><dataType>ui2</dataType>"
           "</stateVariable></serviceStateTable></scpd>";
}

inline std::string SoapBody(const std::string& inside)
{
    return "<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
           "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"><s:Body>" +
           inside + "</s:Body></s:Envelope>";
}

// The args text holds the output arguments as elements, for example
// <CurrentVolume>5</CurrentVolume>. An empty string gives a response without arguments.
inline std::string VolumeResponse(const std::string& args)
{
    return PirlRoutePeer::Ok(SoapBody(std::string("<u:GetVolumeResponse xmlns:u=\"") + kServiceType + "\">" +
                                      args + "</u:GetVolumeResponse>"));
}

// An empty text drops the errorDescription element altogether, so a fault with only a code can be
// tested.
inline std::string Fault(int code, const std::string& text)
{
    std::string detail = "<UPnPError xmlns=\"urn:schemas-upnp-org:control-1-0\"><errorCode>" +
                         std::to_string(code) + "</errorCode>" +
                         (text.empty() ? "" : "<errorDescription>" + text + "</errorDescription>") +
                         "</UPnPError>";
    // SOAP 1.1 over HTTP sends faults with status 500; the UPnP code itself is in the detail
    // element.
    return PirlRoutePeer::Status(500, "Internal Server Error",
                                 SoapBody("<s:Fault><faultcode>s:Client</faultcode><faultstring>UPnPError"
                                          "</faultstring><detail>" +
                                          detail + "</detail></s:Fault>"));
}

// A parsed description as the factory's fetch would hand it over; frees itself.
class ParsedDescription
{
  public:
    // The parse result is only stored, so a test should check Status() before it uses Info().
    ParsedDescription(const std::string& location, const std::string& xml, const std::string& udn)
    {
        m_record.SetInfo(udn.c_str(), "urn:schemas-upnp-org:device:MediaRenderer:1", nullptr,
                         location.c_str(), 1800, nullptr);
        m_status = m_parser.ParseQrvDescription(location.c_str(), xml.c_str(), &m_info.devices, &m_info.ext,
                                                &m_info.count);
        // Points at this object's own record, so the info is valid only while this object lives.
        m_info.discovery = &m_record;
        m_info.flags = 0;
    }
    ~ParsedDescription()
    {
        // Runs after a failed parse too; the pointers start out null in m_info.
        UpnpDescriptionParser::FreeDeviceList(m_info.devices);
        UpnpDescriptionParser::FreeQrvInfo(m_info.ext);
    }
    // A copy would free the same lists twice, and its discovery pointer would still refer to the
    // other object's record.
    ParsedDescription(const ParsedDescription&) = delete;
    ParsedDescription& operator=(const ParsedDescription&) = delete;

    int Status() const { return m_status; }
    // Ownership stays here; the caller must not free the lists.
    upnpCpDeviceInfo* Info() { return &m_info; }

  private:
    UpnpDescriptionParser m_parser;
    upnpCpDiscovery m_record;
    upnpCpDeviceInfo m_info{nullptr, nullptr, 0, 0, nullptr};
    int m_status = 0;
};

} // namespace remotetest

#endif
