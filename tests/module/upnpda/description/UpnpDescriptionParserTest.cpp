// The device description parser over small documents, one table: the standard rules, the
// device tree, URL resolution, the DLNA prefixes and the maker's extension blocks.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "QrvDDExtInfo.h"
#include "UpnpDescDevice.h"
#include "UpnpDescriptionParser.h"
#include "UpnpStatus.h"

namespace
{

// Feeds XML built in memory to the device description parser and checks status, device count and
// parsed fields. The small builders nest: service, icon and extension strings go into device(),
// doc() adds version and namespaces, and root() adds the outer element. Each row of the main table
// gets its own parser, and its check also runs after an error status, because the parser hands out
// what it had read by then. Device list and info belong to the caller and go back through the
// parser's static free functions.
const char kUrl[] = "http://192.168.0.2:8080/desc.xml";

// The attributes are passed in as text, so a row can bind other namespaces or leave one out.
std::string root(const std::string& inside, const std::string& attributes)
{
    return "<?xml version=\"1.0\"?>\n<root " + attributes + ">" + inside + "</root>";
}

// The default namespace covers the standard elements. The rows on the extension blocks depend on
// both the prefix av and its URI, and two of them change one of the pair.
const std::string kNs =
    "xmlns=\"urn:schemas-upnp-org:device-1-0\" xmlns:dlna=\"urn:schemas-dlna-org:device-1-0\" "
    "xmlns:av=\"urn:schemas-tavo-com:av\"";
// Kept apart from root(), so that a row can leave it out or put in another version.
const std::string kSpec = "<specVersion><major>1</major><minor>0</minor></specVersion>";

// A device with every required element and the given extra content.
std::string device(const std::string& inside, const std::string& udn = "uuid:root")
{
    // The extra content comes after the UDN, so a second UDN passed in is the later one in the
    // document.
    return "<device><deviceType>urn:schemas-upnp-org:device:MediaServer:1</deviceType>"
           "<friendlyName>Shelf</friendlyName><manufacturer>Maker</manufacturer><modelName>Box</modelName>"
           "<UDN>" +
           udn + "</UDN>" + inside + "</device>";
}

// beforeDevice lands between specVersion and device, which is where the rows put URLBase.
std::string doc(const std::string& deviceInside, const std::string& beforeDevice = "")
{
    return root(kSpec + beforeDevice + device(deviceInside), kNs);
}

// Without withControl the controlURL element is missing altogether, not merely empty.
std::string service(const std::string& scpd, bool withControl = true)
{
    return "<service><serviceType>urn:schemas-upnp-org:service:ContentDirectory:1</serviceType>"
           "<serviceId>urn:upnp-org:serviceId:ContentDirectory</serviceId><SCPDURL>" +
           scpd + "</SCPDURL>" + (withControl ? "<controlURL>/ctl</controlURL>" : "") +
           "<eventSubURL>/evt</eventSubURL></service>";
}

std::string icon(bool withDepth = true)
{
    // The first operand has to be a std::string, because a plain literal and the conditional's
    // const char* cannot be added with +.
    return std::string("<icon><mimetype>image/png</mimetype><width>48</width><height>48</height>") +
           (withDepth ? "<depth>24</depth>" : "") + "<url>/icon.png</url></icon>";
}

// Version and media type are written even when empty, so the row without a media type spells out
// its block by hand.
std::string qrvInfo(const std::string& version, const std::string& media, const std::string& more)
{
    return "<av:X_QRV_DeviceInfo><av:X_QRV_Integration_Protocol_Version>" + version +
           "</av:X_QRV_Integration_Protocol_Version><av:X_QRV_MediaTypeCode>" + media +
           "</av:X_QRV_MediaTypeCode>" + more + "</av:X_QRV_DeviceInfo>";
}

// Wraps the function codes in the block that qrvInfo() takes as its last argument.
std::string detail(const std::string& codes)
{
    return "<av:X_QRV_DeviceDetailCapabilities>" + codes + "</av:X_QRV_DeviceDetailCapabilities>";
}

// 1 + n devices: the root and n embedded ones.
std::string embedded(int n)
{
    std::string list = "<deviceList>";
    for (int i = 0; i < n; ++i) {
        // UDNs run from uuid:e0 to uuid:e(n-1), so a check can tell by the number which device was
        // kept.
        list += device("", "uuid:e" + std::to_string(i));
    }
    return list + "</deviceList>";
}

// Keeps an absent element apart from an empty one in comparisons, and avoids building a
// std::string from null, which is undefined.
std::string str(const char* text)
{
    return text != nullptr ? text : "<null>";
}

// Holds the three outputs of one parse but frees nothing; the test does that after the check.
// count starts at -1 so that a 0 written by the parser can be told from no write at all.
struct Result {
    UpnpDeviceExt* devices = nullptr;
    QrvDDExtInfo* info = nullptr;
    int count = -1;
    const UpnpDescDevice* dev(int i) const { return devices[i].device; }
    // Does not look at bounds or null, so it is only for rows whose document has that device and
    // that service.
    UpnpDescService* svc(int d, int s) const { return devices[d].device->serviceList->get(s); }
};

using Check = std::function<void(const Result&)>;

TEST(UpnpDescriptionParserTest, Documents)
{
    struct Case {
        const char* name;
        std::string xml;
        int status;
        int count;
        Check check;
    };
    // Carries a music and a video code but no photo code. That is enough for media type 5 and too
    // little for media type 2, as the rows below show.
    const std::string qrvOk = detail("<av:X_MusicFunctionCode>1</av:X_MusicFunctionCode>"
                                     "<av:X_VideoFunctionCode>1</av:X_VideoFunctionCode>");
    std::string nested; // 100 levels inside the device: 102 in all
    for (int i = 0; i < 100; ++i) {
        nested = "<x>" + nested + "</x>";
    }
    // Status and count come first, then the check, where nullptr means no further look. In these
    // rows 4301 goes with documents that cannot be read or have the wrong structure, 4302 with a
    // missing standard element, 4303 with an element given twice, 4305 with too many devices and
    // 4312 with an incomplete extension block.
    const Case cases[] = {
        // ---- standard rules ----
        {"minimal", doc(""), 0, 1,
         [](const Result& r) {
             // The root has no parent, which is stored as -1 because 0 is the root's own index.
             EXPECT_EQ(-1, r.devices[0].parent);
             EXPECT_EQ(0, r.devices[0].childCount);
             EXPECT_EQ("uuid:root", str(r.dev(0)->UDN));
             EXPECT_EQ("Shelf", str(r.dev(0)->friendlyName));
             EXPECT_EQ(nullptr, r.dev(0)->presentationURL);
             // The entry after the last device has a null device pointer, so the array can be
             // walked without the count.
             EXPECT_EQ(nullptr, r.devices[1].device);
             // The info object exists even when the document has no extension elements; its
             // pointers are null and its counts 0.
             EXPECT_EQ(nullptr, r.info->protocolVersion);
             EXPECT_EQ(0, r.info->koplCodeCount);
             EXPECT_EQ(0, r.info->categoryCount);
         }},
        {"major 2", root("<specVersion><major>2</major><minor>0</minor></specVersion>" + device(""), kNs),
         4301, 0, nullptr},
        {"major untrimmed",
         root("<specVersion><major> 1 </major><minor>0</minor></specVersion>" + device(""), kNs), 4301, 0,
         nullptr},
        {"another root namespace", root(kSpec + device(""), "xmlns=\"urn:schemas-upnp-org:device-2-0\""),
         4301, 0, [](const Result& r) { EXPECT_EQ(nullptr, r.dev(0)); }},
        {"no specVersion", root(device(""), kNs), 4302, 1, nullptr},
        {"no device", root(kSpec, kNs), 4301, 0, nullptr},
        {"two root devices", root(kSpec + device("") + device("", "uuid:2"), kNs), 4301, 1, nullptr},
        {"not well-formed", doc("<UPC>1</UPC"), 4301, 1, nullptr},
        {"nested past the reader's depth bound", doc(nested), 4301, 1, nullptr},
        {"missing manufacturer",
         root(kSpec +
                  "<device><deviceType>t</deviceType><friendlyName>F</friendlyName><modelName>m</modelName>"
                  "<UDN>uuid:1</UDN></device>",
              kNs),
         4302, 1,
         [](const Result& r) {
             // The UDN stands after the gap in the document, so the missing manufacturer did not
             // stop the reading; the device is handed out together with status 4302.
             EXPECT_EQ("uuid:1", str(r.dev(0)->UDN));
             EXPECT_EQ(nullptr, r.dev(0)->manufacturer);
         }},
        {"no friendlyName and no manufacturer",
         root(kSpec + "<device><deviceType>t</deviceType><UDN>uuid:1</UDN></device>", kNs), 0, 1, nullptr},
        {"an icon without depth hides a service without controlURL",
         doc("<iconList>" + icon(false) + "</iconList><serviceList>" + service("/s.xml", false) +
             "</serviceList>"),
         0, 1, [](const Result& r) { EXPECT_EQ(-2, r.dev(0)->iconList->get(0)->depth); }},
        {"a service without controlURL",
         doc("<iconList>" + icon() + "</iconList><serviceList>" + service("/s.xml", false) +
             "</serviceList>"),
         4302, 1, nullptr},
        {"two UDNs", doc("<UDN>uuid:second</UDN>"), 4303, 1,
         [](const Result& r) { EXPECT_EQ("uuid:root", str(r.dev(0)->UDN)); }},
        {"the tree of four devices",
         doc("<deviceList>" + device("", "uuid:a") + device(embedded(1), "uuid:b") + "</deviceList>"), 0, 4,
         [](const Result& r) {
             // Entries stand in document order: the root is 0, uuid:a is 1, uuid:b is 2 and
             // uuid:e0, which sits inside uuid:b, is 3. parent and child hold indexes into this
             // same array.
             EXPECT_EQ(2, r.devices[0].childCount);
             EXPECT_EQ(1, r.devices[0].child[0]);
             EXPECT_EQ(2, r.devices[0].child[1]);
             // The child list ends with -1 after its last index.
             EXPECT_EQ(-1, r.devices[0].child[2]);
             EXPECT_EQ(0, r.devices[1].parent);
             EXPECT_EQ(0, r.devices[1].childCount);
             EXPECT_EQ(0, r.devices[2].parent);
             EXPECT_EQ(1, r.devices[2].childCount);
             // The child of uuid:b has index 3 in the whole array, not 0 within its parent.
             EXPECT_EQ(3, r.devices[2].child[0]);
             EXPECT_EQ(2, r.devices[3].parent);
             EXPECT_EQ("uuid:a", str(r.dev(1)->UDN));
             EXPECT_EQ("uuid:b", str(r.dev(2)->UDN));
             EXPECT_EQ("uuid:e0", str(r.dev(3)->UDN));
         }},
        {"33 devices", doc(embedded(32)), 4305, 32,
         [](const Result& r) {
             // The list takes 32 devices: the root and uuid:e0 to uuid:e30, which makes 31
             // children. uuid:e31 is the 33rd; it is left out and the status becomes 4305.
             EXPECT_EQ(31, r.devices[0].childCount);
             EXPECT_EQ("uuid:e30", str(r.dev(31)->UDN));
         }},
        {"URLs resolved against the description URL",
         doc("<presentationURL>/index.html</presentationURL><iconList>" + icon() +
             "</iconList><serviceList>" + service("/scpd.xml") + service("cds/scpd.xml") + "</serviceList>"),
         0, 1,
         [](const Result& r) {
             // A path that begins with a slash replaces the whole path /desc.xml and keeps scheme,
             // host and port.
             EXPECT_EQ("http://192.168.0.2:8080/scpd.xml", str(r.svc(0, 0)->SCPDURL));
             EXPECT_EQ("http://192.168.0.2:8080/ctl", str(r.svc(0, 0)->controlURL));
             EXPECT_EQ("http://192.168.0.2:8080/evt", str(r.svc(0, 0)->eventSubURL));
             // Without a leading slash the reference goes below the directory of /desc.xml, which
             // is the root, so cds/scpd.xml becomes /cds/scpd.xml.
             EXPECT_EQ("http://192.168.0.2:8080/cds/scpd.xml", str(r.svc(0, 1)->SCPDURL));
             EXPECT_EQ("http://192.168.0.2:8080/icon.png", str(r.dev(0)->iconList->get(0)->url));
             EXPECT_EQ("http://192.168.0.2:8080/index.html", str(r.dev(0)->presentationURL));
             EXPECT_EQ(2, r.dev(0)->serviceCount);
         }},
        {"URLs resolved against URLBase, another host and no port",
         doc("<modelURL>http://maker.example:81/m</modelURL><serviceList>" + service("/scpd.xml") +
                 "</serviceList>",
             "<URLBase>http://192.168.0.9/base/</URLBase>"),
         0, 1,
         [](const Result& r) {
             // URLBase takes the place of the description URL. The leading slash drops /base/ from
             // the path, and the port that the base leaves out is written as :80.
             EXPECT_EQ("http://192.168.0.9:80/scpd.xml", str(r.svc(0, 0)->SCPDURL));
             // A URL that is already absolute keeps its own host and port.
             EXPECT_EQ("http://maker.example:81/m", str(r.dev(0)->modelURL));
         }},
        {"an empty URLBase",
         doc("<serviceList>" + service("s.xml") + "</serviceList>", "<URLBase></URLBase>"), 0, 1,
         [](const Result& r) { EXPECT_EQ("http://192.168.0.2:8080/s.xml", str(r.svc(0, 0)->SCPDURL)); }},
        {"a reference that does not resolve keeps its text",
         doc("<serviceList>" + service("//h:99999/s.xml") + "</serviceList>"), 0, 1,
         [](const Result& r) { EXPECT_EQ("//h:99999/s.xml", str(r.svc(0, 0)->SCPDURL)); }},
        {"X_DLNADOC prefixes",
         doc("<X_DLNADOC>none</X_DLNADOC><upnp:X_DLNADOC xmlns:upnp=\"u\">upnp</upnp:X_DLNADOC>"
             "<dlna:X_DLNADOC>DMS-1.50</dlna:X_DLNADOC><dl:X_DLNADOC xmlns:dl=\"d\">M-DMS-1.50</dl:X_DLNADOC>"
             "<dlna:X_DLNACAP>av-upload</dlna:X_DLNACAP><X_DLNACAP>none</X_DLNACAP>"),
         0, 1,
         [](const Result& r) {
             // Four elements are given and two count. The prefix decides, not the namespace: dl is
             // bound to "d" and is still taken, while the element without a prefix and the one
             // with upnp are passed over.
             EXPECT_EQ(2, r.dev(0)->dlnaDocCount);
             // The single field has the first accepted value; the list has both, so index 1 is the
             // one with the prefix dl.
             EXPECT_EQ("DMS-1.50", str(r.dev(0)->dlnaDoc));
             EXPECT_EQ("M-DMS-1.50", str(r.dev(0)->dlnaDocList->get(1).CStr()));
             EXPECT_EQ("av-upload", str(r.dev(0)->dlnaCap));
         }},
        {"an iconList without icon stops the reading",
         doc("<iconList></iconList><serviceList>" + service("/s.xml") + "</serviceList>"), 4301, 1,
         [](const Result& r) { EXPECT_EQ(0, r.dev(0)->serviceCount); }},
        {"a DTD with an external entity loads nothing",
         "<?xml version=\"1.0\"?><!DOCTYPE root [<!ENTITY ext SYSTEM \"file:///etc/passwd\">]>" +
             root(kSpec + "<device><deviceType>t</deviceType><friendlyName>&ext;</friendlyName>"
                          "<manufacturer>M</manufacturer><modelName>N</modelName><UDN>uuid:1</UDN></device>",
                  kNs),
         4301, 0, [](const Result& r) { EXPECT_EQ(nullptr, r.dev(0)); }},

        // ---- the maker's extension elements ----
        {"version 1.1 without device capabilities",
         doc(qrvInfo("1.1", "5", qrvOk) + "<serviceList>" + service("/s.xml") + "</serviceList>"), 4312, 1,
         [](const Result& r) {
             // The version read before the failure stays available in the info, although the
             // status is 4312.
             EXPECT_EQ("1.1", str(r.info->protocolVersion));
             EXPECT_EQ(0, r.dev(0)->serviceCount); // the rest is not read
         }},
        {"versions 1.0,1.2 without device capabilities", doc(qrvInfo("1.0,1.2", "5", qrvOk)), 4312, 1,
         nullptr},
        {"versions 1.0,1.2 with device capabilities",
         doc(qrvInfo("1.0,1.2", "5", "<av:X_QRV_DeviceCapabilities>3</av:X_QRV_DeviceCapabilities>" + qrvOk)),
         0, 1, [](const Result& r) { EXPECT_EQ("3", str(r.info->deviceCapabilities)); }},
        {"version 1.0", doc(qrvInfo("1.0", "5", qrvOk)), 0, 1,
         [](const Result& r) {
             // Media type 5 passes with a null photo code, while media type 2 with the same codes
             // ends in 4312.
             EXPECT_EQ("5", str(r.info->mediaTypeCode));
             EXPECT_EQ("1", str(r.info->musicFunctionCode));
             EXPECT_EQ(nullptr, r.info->photoFunctionCode);
         }},
        {"media type 2 without the photo code", doc(qrvInfo("1.0", "2", qrvOk)), 4312, 1, nullptr},
        {"media type 0", doc(qrvInfo("1.0", "0", "")), 0, 1, nullptr},
        {"no media type",
         doc("<av:X_QRV_DeviceInfo><av:X_QRV_Integration_Protocol_Version>1.0"
             "</av:X_QRV_Integration_Protocol_Version></av:X_QRV_DeviceInfo>"),
         4312, 1, nullptr},
        {"another prefix for the namespace",
         doc("<x:videoRoot xmlns:x=\"urn:schemas-tavo-com:av\">V</x:videoRoot>" +
             std::string("<x:X_KOPLCodeList xmlns:x=\"urn:schemas-tavo-com:av\"></x:X_KOPLCodeList>")),
         0, 1, [](const Result& r) { EXPECT_EQ(nullptr, r.info->videoRoot); }},
        {"av bound to another namespace",
         root(kSpec + device("<av:videoRoot>V</av:videoRoot><av:X_KOPLCodeList></av:X_KOPLCodeList>"),
              "xmlns=\"urn:schemas-upnp-org:device-1-0\" xmlns:av=\"urn:other\""),
         0, 1, [](const Result& r) { EXPECT_EQ(nullptr, r.info->videoRoot); }},
        {"categories",
         doc("<av:X_KOPL_DeviceInfo><av:X_KOPL_Version>2</av:X_KOPL_Version><av:X_KOPL_CategoryList>"
             "<av:X_KOPL_Category><av:X_CategoryInfo>TV</av:X_CategoryInfo><av:X_BlasterPort>1</"
             "av:X_BlasterPort>"
             "</av:X_KOPL_Category>"
             "<av:X_KOPL_Category></av:X_KOPL_Category>"
             "<av:X_KOPL_Category><av:X_BlasterPort>2</av:X_BlasterPort></av:X_KOPL_Category>"
             "</av:X_KOPL_CategoryList></av:X_KOPL_DeviceInfo>"),
         0, 1,
         [](const Result& r) {
             EXPECT_EQ("2", str(r.info->koplVersion));
             // Three category elements are given, but the one in the middle is empty and does not
             // count.
             ASSERT_EQ(2, r.info->categoryCount);
             // Both lists have one entry per counted category, so the same index in each belongs
             // to the same category.
             ASSERT_EQ(2, r.info->categoryInfoList->size());
             ASSERT_EQ(2, r.info->blasterPortList->size());
             EXPECT_EQ("TV", str(r.info->categoryInfoList->get(0).CStr()));
             EXPECT_EQ("1", str(r.info->blasterPortList->get(0).CStr()));
             // The second counted category has no info. A null entry holds its place, which keeps
             // blaster port "2" at index 1 in the other list.
             EXPECT_TRUE(r.info->categoryInfoList->get(1).IsNull());
             EXPECT_EQ("2", str(r.info->blasterPortList->get(1).CStr()));
         }},
        {"two infos in one category",
         doc("<av:X_KOPL_DeviceInfo><av:X_KOPL_Version>2</av:X_KOPL_Version><av:X_KOPL_CategoryList>"
             "<av:X_KOPL_Category><av:X_CategoryInfo>TV</av:X_CategoryInfo><av:X_CategoryInfo>BD</"
             "av:X_CategoryInfo>"
             "</av:X_KOPL_Category></av:X_KOPL_CategoryList></av:X_KOPL_DeviceInfo>"),
         4303, 1,
         [](const Result& r) {
             // The first info is kept and the repeated one gives 4303; the category still counts
             // as one.
             ASSERT_EQ(1, r.info->categoryCount);
             EXPECT_EQ("TV", str(r.info->categoryInfoList->get(0).CStr()));
         }},
        {"a category list without categories",
         doc("<av:X_KOPL_DeviceInfo><av:X_KOPL_Version>2</av:X_KOPL_Version><av:X_KOPL_CategoryList>"
             "<av:X_KOPL_Category></av:X_KOPL_Category></av:X_KOPL_CategoryList></av:X_KOPL_DeviceInfo>"),
         4312, 1, nullptr},
        {"KOPL info without version",
         doc("<av:X_KOPL_DeviceInfo><av:X_KOPL_CategoryList><av:X_KOPL_Category><av:X_BlasterPort>1"
             "</av:X_BlasterPort></av:X_KOPL_Category></av:X_KOPL_CategoryList></av:X_KOPL_DeviceInfo>"),
         4312, 1, nullptr},
        {"KOPL codes and their commands",
         doc("<av:X_KOPLCodeList><av:X_KOPLCode command=\"Sample\">A1</av:X_KOPLCode><av:X_KOPLCode>B2"
             "</av:X_KOPLCode><av:X_KOPLCode command=\"\">C3</av:X_KOPLCode></av:X_KOPLCodeList>"),
         0, 1,
         [](const Result& r) {
             // A code without the command attribute counts like the others.
             ASSERT_EQ(3, r.info->koplCodeCount);
             EXPECT_EQ("A1", str(r.info->koplCodeList->get(0)->code));
             EXPECT_EQ("Sample", str(r.info->koplCodeList->get(0)->command));
             EXPECT_EQ("B2", str(r.info->koplCodeList->get(1)->code));
             EXPECT_EQ(nullptr, r.info->koplCodeList->get(1)->command); // not carried over
             // An attribute that is present but empty gives an empty string, where a missing one
             // gives null.
             EXPECT_EQ("", str(r.info->koplCodeList->get(2)->command));
         }},
        {"an empty code list",
         doc("<av:X_KOPLCodeList></av:X_KOPLCodeList><serviceList>" + service("/s.xml") + "</serviceList>"),
         4312, 1, [](const Result& r) { EXPECT_EQ(0, r.dev(0)->serviceCount); }},
        {"the music browsing block",
         doc("<av:X_MusicTrovel><av:X_TrovelVersion>1.0</av:X_TrovelVersion><av:X_TrovelMode>a</"
             "av:X_TrovelMode>"
             "<av:X_TrovelMode>b</av:X_TrovelMode></av:X_MusicTrovel><av:X_MaxBGMCount>9</av:X_MaxBGMCount>"
             "<av:standardCDS>1</av:standardCDS><av:standardCDS>2</av:standardCDS>"
             "<av:X_StandardDMR>x</av:X_StandardDMR><av:X_WakeupOnLAN>1</av:X_WakeupOnLAN>"),
         0, 1,
         [](const Result& r) {
             // Version and modes come from the block itself; maxBGMCount and the elements checked
             // after it stand directly in the device.
             EXPECT_EQ("1.0", str(r.info->trovelVersion));
             EXPECT_EQ(2, r.info->trovelModeCount);
             EXPECT_EQ("b", str(r.info->trovelModeList->get(1).CStr()));
             EXPECT_EQ("9", str(r.info->maxBGMCount));
             // A repeated element is no error here: both values are counted, whereas a second
             // videoRoot ends in 4303.
             EXPECT_EQ(2, r.info->standardCDSCount);
             EXPECT_EQ(1, r.info->standardDMRCount);
             EXPECT_EQ("1", str(r.info->wakeupOnLAN));
         }},
        {"a music browsing block without modes",
         doc("<av:X_MusicTrovel><av:X_TrovelVersion>1.0</av:X_TrovelVersion></av:X_MusicTrovel>"), 4312, 1,
         nullptr},
        {"videoRoot in two devices",
         doc("<av:videoRoot>R</av:videoRoot><deviceList>" +
             device("<av:videoRoot>E</av:videoRoot>", "uuid:e") + "</deviceList>"),
         4303, 2, [](const Result& r) { EXPECT_EQ("R", str(r.info->videoRoot)); }},
        {"4312 leaves the URLs as written",
         doc("<serviceList>" + service("/scpd.xml") +
             "</serviceList><av:X_KOPLCodeList></av:X_KOPLCodeList>"),
         4312, 1, [](const Result& r) { EXPECT_EQ("/scpd.xml", str(r.svc(0, 0)->SCPDURL)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new parser for each row, so that no row depends on the one before it.
        UpnpDescriptionParser parser;
        Result r;
        int status = parser.ParseQrvDescription(kUrl, c.xml.c_str(), &r.devices, &r.info, &r.count);
        EXPECT_EQ(c.status, status);
        EXPECT_EQ(c.count, r.count);
        // Both outputs are set even when the document fails, so a caller has something to free
        // after an error status too.
        EXPECT_NE(nullptr, r.devices);
        EXPECT_NE(nullptr, r.info);
        // A null output has already been reported above; without this guard the check would go on
        // to use it.
        if (c.check && r.devices != nullptr && r.info != nullptr) {
            c.check(r);
        }
        // Needed for failing rows as well, since they also receive a list and an info object.
        UpnpDescriptionParser::FreeDeviceList(r.devices);
        UpnpDescriptionParser::FreeQrvInfo(r.info);
    }
}

TEST(UpnpDescriptionParserTest, ArgumentsLeaveTheOutputsAlone)
{
    UpnpDescriptionParser parser;
    // Values that no allocation would return, so the checks at the end can show that nothing was
    // written. The pointers must not be freed.
    UpnpDeviceExt* devices = reinterpret_cast<UpnpDeviceExt*>(1);
    QrvDDExtInfo* info = reinterpret_cast<QrvDDExtInfo*>(1);
    int count = 7;
    EXPECT_EQ(VASK_ERR_INVALID, parser.ParseQrvDescription(nullptr, "<root/>", &devices, &info, &count));
    EXPECT_EQ(VASK_ERR_INVALID, parser.ParseQrvDescription("", "<root/>", &devices, &info, &count));
    EXPECT_EQ(VASK_ERR_INVALID, parser.ParseQrvDescription(kUrl, nullptr, &devices, &info, &count));
    // An empty document counts as a bad description, whereas a null one is a bad argument. Unlike
    // a document that fails during reading, it leaves the outputs as they were.
    EXPECT_EQ(UPNP_ERR_DESC_INVALID, parser.ParseQrvDescription(kUrl, "", &devices, &info, &count));
    // A null output pointer is refused like a null input, and the other two outputs are not
    // touched.
    EXPECT_EQ(VASK_ERR_INVALID, parser.ParseQrvDescription(kUrl, "<root/>", nullptr, &info, &count));
    EXPECT_EQ(reinterpret_cast<UpnpDeviceExt*>(1), devices);
    EXPECT_EQ(reinterpret_cast<QrvDDExtInfo*>(1), info);
    EXPECT_EQ(7, count);
    // The free functions accept null, so cleanup code can call them without a check.
    UpnpDescriptionParser::FreeDeviceList(nullptr);
    UpnpDescriptionParser::FreeQrvInfo(nullptr);
    UpnpDescriptionParser::FreeDevice(nullptr);
}

TEST(UpnpDescriptionParserTest, OneParserServesManyDocuments)
{
    UpnpDescriptionParser parser;
    for (int i = 0; i < 3; ++i) {
        Result r;
        // The second of the three documents has an iconList without an icon and ends in 4301. The
        // third must give 0 again, which shows that a failed parse leaves nothing behind in the
        // parser.
        EXPECT_EQ(i == 1 ? 4301 : 0,
                  parser.ParseQrvDescription(kUrl, (i == 1 ? doc("<iconList/>") : doc("")).c_str(),
                                             &r.devices, &r.info, &r.count));
        // Each parse hands out its own list and info, so they are freed in every round and not
        // with the parser.
        UpnpDescriptionParser::FreeDeviceList(r.devices);
        UpnpDescriptionParser::FreeQrvInfo(r.info);
    }
}

} // namespace
