// Remote device trees without the network: compatibility tables, field limits, the text
// form as outside input, trees built from parsed descriptions and their destruction, the
// child list, the service text form, services cancelled while they are built, and the
// canceller list.
#include <gtest/gtest.h>

#include <limits.h>
#include <stdio.h>
#include <string.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "RemoteTestSupport.h"
#include "UpnpCpDeviceFactory.h"
#include "UpnpCpGenericDevice.h"
#include "UpnpCpGenericDeviceList.h"
#include "UpnpCpService.h"
#include "UpnpCpServiceInfo.h"
#include "UpnpCpStateController.h"
#include "UpnpCpStatus.h"
#include "UpnpGenericCP.h"
#include "upnpCpCanceller.h"
#include "upnpCpCancellerList.h"
#include "upnpCpSerializer.h"
#include "upnpCpSsdp.h"

using namespace remotetest;

namespace
{

// The base that relative URLs are resolved against, and the host that icon and service URLs are
// compared with in the tests below.
const char kLocation[] = "http://127.0.0.1:4000/d.xml";

// The result is handed to a UpnpCpService and not deleted by the caller. The three service URLs
// differ in their last letter, so a mix-up between them would show.
UpnpCpServiceInfo* newServiceInfo()
{
    return new UpnpCpServiceInfo("http://127.0.0.1:1/d.xml", kServiceType, "id", "http://127.0.0.1:1/e",
                                 "http://127.0.0.1:1/c", "http://127.0.0.1:1/s");
}

// Gives a null pointer a text of its own, so that comparisons do not dereference it and a stored
// "" stays distinct from a missing value.
std::string Str(const char* text)
{
    return text != nullptr ? text : "(null)";
}

// A device filled through setInfo with the given texts.
struct Filled {
    std::unique_ptr<UpnpCpGenericDevice> device{new UpnpCpGenericDevice()};
    int rc = 0;
    // The last two arguments, 8 and 3, are read back as the violation code and the slot index. The
    // outcome of setInfo is kept in rc for the test to assert, since a constructor cannot return
    // it.
    Filled(const char* friendlyName, const char* upc, VaskArrayListT<UpnpIcon*>* icons = nullptr)
    {
        rc = device->setInfo(nullptr, 0, nullptr, icons, kLocation, "127.0.0.1", "aabbccddeeff", friendlyName,
                             nullptr, "Maker", nullptr, nullptr, "Box", nullptr, nullptr, nullptr, upc,
                             nullptr, 0, nullptr, nullptr, nullptr,
                             "urn:schemas-upnp-org:device:MediaRenderer:1", "uuid:x", 8, 3);
    }
};

// Serialize allocates the buffer and the caller frees it with delete[]. The copy uses the reported
// length, not the terminator, so a wrong length would show up in the comparisons. The maximum of
// 100000 is far above what these devices need.
std::string FormOf(const UpnpCpGenericDevice& device)
{
    char* text = nullptr;
    unsigned int len = 0;
    EXPECT_EQ(0, device.Serialize(100000, &text, &len));
    std::string form(text != nullptr ? text : "", len);
    delete[] text;
    return form;
}

// The type must be the prefix, a colon and one digit, and the digit must be at least the version
// asked for: ":2" serves 1 and 2 but not 3. A missing digit or a letter fails even for version 0,
// so neither counts as zero.
TEST(UpnpCpGenericDevice, ServiceCompatibility)
{
    const char prefix[] = "urn:schemas-upnp-org:service:AVTransport";
    struct Case {
        const char* type;
        int version;
        bool expected;
    };
    const Case cases[] = {
        {"urn:schemas-upnp-org:service:AVTransport:2", 1, true},
        {"urn:schemas-upnp-org:service:AVTransport:2", 2, true},
        {"urn:schemas-upnp-org:service:AVTransport:2", 3, false},
        {"urn:schemas-upnp-org:service:AVTransport:", 0, false},
        {"urn:schemas-upnp-org:service:AVTransport:x", 0, false},
        {"urn:schemas-upnp-org:service:AVTransportX:2", 1, false},
        {"urn:schemas-upnp-org:service:AVTransport", 1, false},
        {"urn:schemas-upnp-org:service:AVTransport:12", 2, false}, // one digit only
        {nullptr, 1, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected, UpnpCpGenericDevice::IsServiceCompatible(c.type, prefix, c.version))
            << Str(c.type) << " v" << c.version;
    }
}

// The same idea with two differences: the filter may carry a version of its own, and version 0 is
// refused.
TEST(UpnpCpGenericDevice, DeviceTypeValidity)
{
    const char ms[] = "urn:schemas-upnp-org:device:MediaServer";
    struct Case {
        const char* type;
        const char* filter;
        int version;
        bool expected;
    };
    // In the third row the filter ends in ":1" and the version argument is 3. The base names are
    // equal and the device offers 3, so it matches. The last row shows that equal texts are not
    // enough if neither has a version.
    const Case cases[] = {
        {"urn:schemas-upnp-org:device:MediaServer:3", ms, 2, true},
        {"urn:schemas-upnp-org:device:MediaServer:1", ms, 2, false},
        {"urn:schemas-upnp-org:device:MediaServer:3", "urn:schemas-upnp-org:device:MediaServer:1", 3, true},
        {"urn:schemas-upnp-org:device:MediaServer:2", ms, 0, false},
        {"urn:schemas-upnp-org:device:MediaServerX:2", ms, 1, false},
        {"urn:schemas-upnp-org:device:MediaRenderer:2", ms, 1, false},
        {"urn:schemas-upnp-org:device:MediaServer:x", ms, 1, false},
        {"urn:schemas-upnp-org:device:MediaServer", ms, 1, false},
        {"", ms, 1, false},
        {nullptr, ms, 1, false},
        {"urn:a:b", "urn:a:b", 1, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected, upnpCpSsdp::IsDeviceTypeValid(c.type, c.filter, c.version))
            << Str(c.type) << " / " << Str(c.filter) << " v" << c.version;
    }
}

// Texts that are too long are shortened without an error: setInfo and setQrvInfo still return 0. A
// width counts the characters kept, without the terminator.
TEST(UpnpCpGenericDevice, FieldsAreCutToTheirWidths)
{
    std::string name(300, 'n');
    Filled filled(name.c_str(), "12345678901234567890");
    ASSERT_EQ(0, filled.rc);
    UpnpCpGenericDevice& d = *filled.device;
    EXPECT_TRUE(d.IsInitialized());
    // 192 of the 300 characters stay, and 12 of the 20 digits of the UPC.
    EXPECT_EQ(std::string(192, 'n'), Str(d.m_friendlyName));
    EXPECT_EQ("123456789012", Str(d.m_UPC));
    EXPECT_EQ(8, d.GetViolationCode());
    EXPECT_EQ(3, d.GetSlotIndex());

    // The empty initialiser leaves the remaining pointers of the record null, which is what the
    // check on m_standardCDSList depends on.
    QrvDDExtInfo ext = {};
    // Writable arrays, because the members of the record are plain char pointers and a string
    // literal must not be bound to them.
    char wake[] = "true";
    char media[] = "12345678901234";
    ext.wakeupOnLAN = wake;
    ext.mediaTypeCode = media;
    EXPECT_EQ(0, d.setQrvInfo(ext));
    // This field holds a single character, so "true" and "t" read the same afterwards.
    EXPECT_EQ("t", Str(d.m_wakeupOnLAN));
    EXPECT_EQ("1234567890", Str(d.m_mediaTypeCode));
    EXPECT_EQ(nullptr, d.m_standardCDSList); // lists only where the record has them

    // The device has neither services nor children, so index 0 is already out of range. The
    // getters answer with null and do not read beyond the list.
    EXPECT_EQ(nullptr, d.GetService(-1));
    EXPECT_EQ(nullptr, d.GetService(0));
    EXPECT_EQ(nullptr, d.GetChild(0));
    EXPECT_EQ(0, d.GetChildCount());
}

TEST(UpnpCpGenericDevice, TextFormRoundTripAndCuts)
{
    auto* icons = new VaskArrayListT<UpnpIcon*>(2);
    char png[] = "image/png";
    char url[] = "http://127.0.0.1:4000/i.png";
    char other[] = "http://198.18.0.9:4000/i.png";
    UpnpIcon a{png, 48, 48, 24, url};
    // An icon without type and URL is kept, so the restored device has to cope with null texts in
    // the form as well.
    UpnpIcon b{nullptr, 1, 2, 3, nullptr};
    UpnpIcon c{png, 48, 48, 24, other}; // another host: left out
    icons->add(&a);
    icons->add(&b);
    icons->add(&c);
    Filled filled("Friendly", "1", icons);
    // The device keeps a list of its own, so the caller's list can go straight after setInfo.
    delete icons;
    ASSERT_EQ(0, filled.rc);
    // Three icons went in and the one on the other host was dropped, which leaves a and b.
    ASSERT_EQ(2, filled.device->GetIcons()->size());

    std::string form = FormOf(*filled.device);
    UpnpCpGenericDevice restored(form.c_str(), static_cast<unsigned int>(form.size()));
    ASSERT_TRUE(restored.IsInitialized());
    EXPECT_TRUE(restored.IsMemoryAllocated());
    // Comparing the two forms covers each field that is written, without naming them one by one
    // here.
    EXPECT_EQ(form, FormOf(restored));
    EXPECT_EQ("Friendly", Str(restored.m_friendlyName));
    EXPECT_EQ("aabbccddeeff", Str(restored.m_macAddress));
    EXPECT_EQ(nullptr, restored.m_modelName); // not in the form

    // Every cut of the form leaves a device that is not initialised.
    for (size_t cut = 0; cut < form.size(); cut += 7) {
        UpnpCpGenericDevice partial(form.c_str(), static_cast<unsigned int>(cut));
        EXPECT_FALSE(partial.IsInitialized()) << cut;
    }

    // Serialize into a small maximum: exactly that many characters, terminated.
    char* text = nullptr;
    unsigned int len = 0;
    // The error comes with a buffer all the same, so the caller has to free it in this case too.
    EXPECT_EQ(UPNP_ERR_TRUNCATED, filled.device->Serialize(25, &text, &len));
    ASSERT_NE(nullptr, text);
    EXPECT_EQ(25u, len);
    EXPECT_EQ(25u, strlen(text));
    EXPECT_EQ(form.substr(0, 25), text);
    delete[] text;
}

TEST(UpnpCpGenericDevice, IconCountsOfTheTextFormAreChecked)
{
    struct Case {
        long long count;
        bool initialised;
    };
    // A negative count, one that would ask for a huge allocation, and one far above what the short
    // text can hold are each refused. Zero is a valid count and shows that the rest of the form is
    // well made.
    const Case cases[] = {{-1, false}, {INT_MAX, false}, {1000, false}, {0, true}};
    for (const Case& c : cases) {
        upnpCpSerializer out;
        // The values must be written in the order in which the device reads them: a 64-bit number,
        // an int, a flag and then the icon count. With a count of 0 the six strings that follow
        // are read as the texts of the device.
        out << static_cast<int64_t>(0) << 0 << true << static_cast<int>(c.count);
        for (int i = 0; i < 6; ++i) {
            out << "x";
        }
        UpnpCpGenericDevice device(out.CStr(), static_cast<unsigned int>(out.Length()));
        EXPECT_EQ(c.initialised, device.IsInitialized()) << c.count;
    }
    // A length of 10 with no text behind it: the pointer has to be checked before the length is
    // used.
    UpnpCpGenericDevice none(nullptr, 10);
    EXPECT_FALSE(none.IsInitialized());
}

// A tree is built as a whole and freed as a whole. CreateDevice returns the device of the index
// asked for, which need not be the root, and deleting one node takes the others with it.
TEST(UpnpCpGenericDevice, TreeFromADescriptionAndItsDestruction)
{
    ParsedDescription parsed(kLocation, ThreeDevices(), "uuid:root");
    ASSERT_EQ(0, parsed.Status());
    ASSERT_EQ(3, parsed.Info()->count);
    // No control point is needed to build the tree; its services are then not initialised.
    UpnpCpDeviceFactory factory(nullptr);

    // Index 2 is the second embedded device; the tree hangs on it.
    UpnpCpGenericDevice* second = factory.CreateDevice(parsed.Info(), 2);
    ASSERT_NE(nullptr, second);
    EXPECT_EQ("uuid:root-e2", Str(second->m_UDN));
    UpnpCpGenericDevice* root = second->GetParent();
    ASSERT_NE(nullptr, root);
    EXPECT_EQ(nullptr, root->GetParent());
    EXPECT_EQ("uuid:root", Str(root->m_UDN));
    ASSERT_EQ(2, root->GetChildCount());
    EXPECT_EQ("uuid:root-e1", Str(root->GetChild(0)->m_UDN));
    // The very same object, not a copy: the returned device is the second child of its own parent.
    EXPECT_EQ(second, root->GetChild(1));
    EXPECT_EQ(nullptr, root->GetChild(2));
    EXPECT_EQ(nullptr, root->GetChild(-1));
    EXPECT_EQ(nullptr, root->GetChildren()->GetEntityElement(2));
    EXPECT_EQ("127.0.0.1", Str(root->m_host));
    EXPECT_EQ(1, root->GetNumOfServices());
    EXPECT_EQ(nullptr, root->GetService(1));
    ASSERT_NE(nullptr, root->GetService("urn:schemas-upnp-org:service:RenderingControl", 1));
    // The service is of version 1, so a request for version 2 finds nothing. The version follows
    // the rule of IsServiceCompatible.
    EXPECT_EQ(nullptr, root->GetService("urn:schemas-upnp-org:service:RenderingControl", 2));
    // The URL comes back absolute, with the host and port of the location.
    EXPECT_EQ("http://127.0.0.1:4000/ctl", Str(root->GetService(0)->GetControlURL()));
    EXPECT_EQ(0, root->GetViolationCode());
    // The slot index is the index of the device in the parsed record, here the 2 given to
    // CreateDevice.
    EXPECT_EQ(2, second->GetSlotIndex());

    // The MAC reaches the root and its direct children.
    root->SetMacAddress("001122334455");
    EXPECT_EQ("001122334455", Str(second->m_macAddress));

    // Deleting an embedded device deletes every device of the tree once (ASan/LSan).
    delete root->GetChild(0);

    // Every index of the tree works; indexes outside it build nothing.
    for (int index : {0, 1}) {
        // Each call builds a separate tree from the same record, which is only read. Deleting the
        // returned device is therefore complete, for the root (0) as for an embedded device (1).
        UpnpCpGenericDevice* device = factory.CreateDevice(parsed.Info(), index);
        ASSERT_NE(nullptr, device) << index;
        delete device;
    }
    EXPECT_EQ(nullptr, factory.CreateDevice(parsed.Info(), 3));
    EXPECT_EQ(nullptr, factory.CreateDevice(parsed.Info(), -1));
}

// The links between parsed devices are plain indexes. The factory must check them before it
// follows them, and must build nothing at all rather than part of a tree.
TEST(UpnpCpGenericDevice, StaleIndexesOfAParseBuildNothing)
{
    ParsedDescription parsed(kLocation, ThreeDevices(), "uuid:root");
    ASSERT_EQ(0, parsed.Status());
    UpnpCpDeviceFactory factory(nullptr);
    // Points into the parsed record itself, so a change made here is what the factory reads.
    UpnpDeviceExt* slots = parsed.Info()->devices;
    struct Case {
        const char* name;
        int slot;
        int field; // 0 parent, 1 first child, 2 child count
        int value;
    };
    // "Child twice" sets the root's first child to slot 2, which is already its second child. One
    // device in two places of the tree would be deleted twice.
    const Case cases[] = {
        {"parent beyond", 1, 0, 7},       {"child beyond", 0, 1, 9},    {"child twice", 0, 1, 2},
        {"child count beyond", 0, 2, 40}, {"negative child", 0, 1, -3},
    };
    for (const Case& c : cases) {
        // The whole slot is saved and put back after the call, so a row sees one wrong value and
        // nothing left from the row before.
        UpnpDeviceExt saved = slots[c.slot];
        if (c.field == 0) {
            slots[c.slot].parent = c.value;
        } else if (c.field == 1) {
            slots[c.slot].child[0] = c.value;
        } else {
            slots[c.slot].childCount = c.value;
        }
        EXPECT_EQ(nullptr, factory.CreateDevice(parsed.Info(), 0)) << c.name;
        slots[c.slot] = saved;
    }
    // With the slots restored the same call succeeds, which shows that the nulls above came from
    // the changed values and not from the description.
    UpnpCpGenericDevice* device = factory.CreateDevice(parsed.Info(), 0);
    EXPECT_NE(nullptr, device);
    delete device;
}

// The code is a set of bits: 1 for the event URL, 2 for the control URL and 4 for the SCPD URL.
// Hosts are compared as text without regard to case and without a lookup, so LOCALHOST does not
// equal 127.0.0.1. A different port on the same host is no violation.
TEST(UpnpCpGenericDevice, ServiceUrlsOnOtherHostsAndRelativeUrlsSetViolationBits)
{
    struct Case {
        const char* name;
        std::string service;
        long bits;
        // False in each row, including the one without a violation, because the factory has no
        // control point.
        bool initialised;
    };
    const Case cases[] = {
        {"all absolute", Service(), 0, false},
        {"relative event URL", Service("/scpd.xml", "/ctl", "//h:99999/e"), 1, false},
        {"relative SCPD URL", Service("//h:99999/s.xml"), 4, false},
        {"control URL on another host", Service("/scpd.xml", "http://198.18.0.7:4000/ctl"), 2, false},
        {"SCPD URL on another host, case of the host ignored", Service("http://LOCALHOST:4000/s.xml"), 4,
         false},
        {"event URL on another port", Service("/scpd.xml", "/ctl", "http://127.0.0.1:5000/e"), 0, false},
    };
    UpnpCpDeviceFactory factory(nullptr);
    for (const Case& c : cases) {
        ParsedDescription parsed(
            kLocation,
            Description(Device("uuid:s", std::string(kExt) + "<serviceList>" + c.service + "</serviceList>")),
            "uuid:s");
        ASSERT_EQ(0, parsed.Status()) << c.name;
        std::unique_ptr<UpnpCpGenericDevice> device(factory.CreateDevice(parsed.Info(), 0));
        ASSERT_NE(nullptr, device) << c.name;
        EXPECT_EQ(c.bits, device->GetViolationCode()) << c.name;
        ASSERT_EQ(1, device->GetNumOfServices());
        EXPECT_EQ(c.initialised, device->GetService(0)->IsInitialized()) << c.name; // no control point
    }
    // A refused URL is stored as "": the service makes no SCPD.
    ParsedDescription parsed(
        kLocation,
        Description(
            Device("uuid:s", "<serviceList>" + Service("http://198.18.0.7/s.xml") + "</serviceList>")),
        "uuid:s");
    std::unique_ptr<UpnpCpGenericDevice> device(factory.CreateDevice(parsed.Info(), 0));
    ASSERT_NE(nullptr, device);
    // Str would give "(null)" for a missing text, so this shows that the URL is present and empty.
    EXPECT_EQ("", Str(device->GetService(0)->GetScpdURL()));
    EXPECT_EQ(nullptr, device->GetService(0)->GetScpd());
}

// The child list exists even if it is empty, so callers can use GetChildren without a null check.
// The form does not bring back a tree, just the one device.
TEST(UpnpCpGenericDevice, RestoredDeviceHasAnEmptyChildList)
{
    Filled filled("F", "1");
    std::string form = FormOf(*filled.device);
    UpnpCpDeviceFactory factory(nullptr);
    std::unique_ptr<UpnpCpGenericDevice> device(
        factory.CreateDevice(form.c_str(), static_cast<unsigned>(form.size())));
    ASSERT_NE(nullptr, device);
    EXPECT_EQ(0, device->GetChildCount());
    EXPECT_NE(nullptr, device->GetChildren());
    // One character short. The constructor would leave a device that is not initialised; the
    // factory returns null instead, so its callers need a single check.
    EXPECT_EQ(nullptr, factory.CreateDevice(form.c_str(), static_cast<unsigned>(form.size() - 1)));
}

TEST(UpnpCpGenericDeviceList, ViewsAndBounds)
{
    // The array is allocated because it is handed to the list and not freed here. The two devices
    // are on the stack, so a list that deleted its elements would crash at the end of the test.
    auto** array = new UpnpCpGenericDevice*[2];
    UpnpCpGenericDevice a;
    UpnpCpGenericDevice b;
    array[0] = &a;
    array[1] = &b;
    UpnpCpGenericDeviceList view(2, array, true); // shows them, owns none
    EXPECT_TRUE(view.IsMemoryAllocated());
    EXPECT_EQ(2, view.GetCount());
    // The view shows two devices but owns no entity, so GetEntityElement(0) is null while
    // GetElement works for both.
    EXPECT_EQ(0, view.GetEntityCount());
    EXPECT_EQ(&b, view.GetElement(1));
    EXPECT_EQ(nullptr, view.GetElement(2));
    EXPECT_EQ(nullptr, view.GetElement(-1));
    EXPECT_EQ(nullptr, view.GetEntityElement(0));

    UpnpCpGenericDeviceList empty(4);
    EXPECT_TRUE(empty.IsMemoryAllocated());
    // The number given is room, not content: the count stays 0 and the capacity is 4.
    EXPECT_EQ(0, empty.GetCount());
    EXPECT_EQ(4, empty.GetCapacity());
}

TEST(UpnpCpService, TextFormAndHelpers)
{
    UpnpCpService service(nullptr, newServiceInfo());
    EXPECT_FALSE(service.IsInitialized()); // no control point
    // The SCPD object depends on the URLs, not on the control point, so it exists although the
    // service is not initialised.
    EXPECT_NE(nullptr, service.GetScpd());
    EXPECT_EQ(0u, service.GetSoapID());
    upnpCpSerializer out;
    EXPECT_EQ(0, service.Serialize(out));

    // Reads from a copy, so the text in out is still whole for the cut version below.
    upnpCpSerializer in(out);
    UpnpCpService restored(nullptr, in);
    EXPECT_TRUE(restored.IsMemoryAllocated());
    EXPECT_EQ(std::string(kServiceType), Str(restored.GetServiceType()));
    EXPECT_EQ("http://127.0.0.1:1/c", Str(restored.GetControlURL()));

    VaskString cut(out.CStr());
    VaskString shortText;
    // Three characters short at the very end. The service then keeps nothing, not even its type,
    // so a caller cannot take half a record for a full one.
    shortText.append(cut.CStr(), cut.Length() - 3);
    upnpCpSerializer shortIn(shortText);
    UpnpCpService broken(nullptr, shortIn);
    EXPECT_FALSE(broken.IsMemoryAllocated());
    EXPECT_EQ(nullptr, broken.GetServiceType());

    // A value that no call would return, so that an untouched error can be told from one that was
    // set to 0.
    int error = 1234;
    UpnpCpActionParam param{1, nullptr, nullptr};
    EXPECT_EQ(nullptr, service.CreateAction("GetVolume", param, &error));
    EXPECT_EQ(1234, error); // not initialised: untouched

    // The out direction maps 7000 to 7522, while the in direction leaves it as it is. Zero and
    // codes such as 2002 pass unchanged, so a success stays a success.
    EXPECT_EQ(7522, UpnpCpService::convertActionOutArgError(7000));
    EXPECT_EQ(0, UpnpCpService::convertActionOutArgError(0));
    EXPECT_EQ(2002, UpnpCpService::convertActionOutArgError(2002));
    EXPECT_EQ(7000, UpnpCpService::convertActionInArgError(7000));

    char* name = nullptr;
    char* version = nullptr;
    // The name is the part before the last colon and the version the part after it. Both come back
    // as new arrays that the caller frees with delete[].
    EXPECT_EQ(0, UpnpCpService::parseServiceType(kServiceType, &name, &version));
    EXPECT_EQ("RenderingControl", Str(name));
    EXPECT_EQ("1", Str(version));
    delete[] name;
    delete[] version;
    EXPECT_EQ(UPNP_CP_ERR_SERVICE_TYPE, UpnpCpService::parseServiceType("nocolon", &name, &version));
    // A single colon is not enough: the name needs a colon on either side.
    EXPECT_EQ(UPNP_CP_ERR_SERVICE_TYPE, UpnpCpService::parseServiceType("one:colon", &name, &version));

    char* copy = nullptr;
    // The copy is made even if it is cut, so it has to be freed after UPNP_ERR_TRUNCATED too. The
    // limit of 3 counts characters without the terminator.
    EXPECT_EQ(UPNP_ERR_TRUNCATED, UpnpCpServiceInfo::copyNewString(&copy, "abcdef", 3));
    EXPECT_EQ("abc", Str(copy));
    delete[] copy;
    // Null becomes an allocated "", so the result can be used as text and freed like the others.
    EXPECT_EQ(0, UpnpCpServiceInfo::copyNewString(&copy, nullptr, 3));
    EXPECT_EQ("", Str(copy));
    delete[] copy;
}

// A control point that stops while an alive on another thread still builds a device's
// services: the stop reaches every service listed by then, through its canceller, and the
// thread sanitizer build sees whether each was complete when it was listed.
TEST(UpnpCpService, CancelledWhileServicesAreBuilt)
{
    UpnpGenericCP cp(false);
    ASSERT_TRUE(cp.IsMemoryAllocated());
    upnpCpCancellerList* cancellers = cp.GetCancellerList();
    upnpCpSerializer form;
    {
        // Used just to produce the text form. Without a control point it adds nothing to the
        // canceller list, so the count below is not affected.
        UpnpCpService model(nullptr, newServiceInfo());
        ASSERT_EQ(0, model.Serialize(form));
    }
    const int kServices = 200;
    // The only thing that both threads touch directly besides the control point. The vector
    // belongs to the builder until the join.
    std::atomic<bool> built{false};
    std::vector<std::unique_ptr<UpnpCpService>> services;
    std::thread builder([&] {
        for (int i = 0; i < kServices; ++i) {
            // A fresh copy for each round, so that reading one service does not move the position
            // for the next.
            upnpCpSerializer in(form);
            // Even rounds build from an info and odd ones from the text form, so both constructors
            // run against the cancelling thread.
            services.emplace_back(i % 2 == 0 ? new UpnpCpService(&cp, newServiceInfo())
                                             : new UpnpCpService(&cp, in));
        }
        built = true;
    });
    while (!built) {
        // Lifted again at once, so that services do not stay cancelled. One that is listed between
        // the two calls gets an Uncancel without a Cancel, which must do no harm.
        cancellers->CancelAll();
        cancellers->UncancelAll();
    }
    builder.join();
    // One entry for each service, so none was lost or listed twice while the other thread walked
    // the list.
    EXPECT_EQ(kServices, cancellers->GetCount());
    for (const std::unique_ptr<UpnpCpService>& service : services) {
        EXPECT_TRUE(service->IsMemoryAllocated());
        EXPECT_NE(nullptr, service->GetScpd());
    }
    // A service takes itself off the list when it is destroyed, which the count of 0 shows. The
    // control point has to be alive for this.
    services.clear();
    EXPECT_EQ(0, cancellers->GetCount());
}

// Counts the calls and does nothing else, so the test can tell which of the three notifications
// reached which entry.
class CountingCanceller : public upnpCpCanceller
{
  public:
    void Cancel() override { ++cancels; }
    void Uncancel() override { ++uncancels; }
    void InvalidateNotify() override { ++invalidations; }
    int cancels = 0;
    int uncancels = 0;
    int invalidations = 0;
};

TEST(upnpCpCancellerList, AddRemoveAndInvalidate)
{
    // The list stores pointers and owns nothing. It outlives a and b here, which is harmless
    // because it is empty by the end of the test.
    upnpCpCancellerList list;
    CountingCanceller a;
    CountingCanceller b;
    EXPECT_EQ(0, list.Add(&a));
    EXPECT_EQ(0, list.Add(&b));
    list.CancelAll();
    list.UncancelAll();
    EXPECT_EQ(1, a.cancels);
    EXPECT_EQ(1, b.uncancels);
    EXPECT_EQ(0, list.Remove(&a));
    // The second removal finds no entry and reports that, rather than passing as done.
    EXPECT_EQ(UPNP_ERR_INVALID, list.Remove(&a));
    list.InvalidateAll();
    EXPECT_EQ(1, b.invalidations);
    // Entry a was removed before InvalidateAll and must not be called, since its owner may be gone
    // by then.
    EXPECT_EQ(0, a.invalidations);
    EXPECT_EQ(0, list.GetCount());
    EXPECT_EQ(UPNP_ERR_INVALID, list.Remove(&b)); // detached by InvalidateAll
}

TEST(UpnpCpStateController, WithoutInstance)
{
    UpnpCpStateController controller;
    EXPECT_FALSE(controller.IsInstanceValid());
    // Finish reports that nothing is running, whereas Enable and DisableAll report a missing
    // instance. Callers have to expect two different codes.
    EXPECT_EQ(UPNP_CP_ERR_RUNNING, controller.Finish());
    EXPECT_EQ(UPNP_ERR_NOT_INITIALISED, controller.Enable("lo"));
    EXPECT_EQ(UPNP_ERR_NOT_INITIALISED, controller.DisableAll());
}

} // namespace
