// The registry of hosted services by URL, and the parts of a service that need no running
// device stack: construction limits, argument building and the default action.
#include "UpnpServiceRegistry.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "DeviceTestSupport.h"

using namespace devtest;

namespace
{

// Opens the slots of the registry to the tests, since the lookups by URL do not show in which
// order services are stored.
class InspectableRegistry : public UpnpServiceRegistry
{
  public:
    // Slots past the count read as null. The index must not be negative, as only the upper end is
    // checked.
    const UpnpService* At(int i) const { return i < m_count ? m_services[i] : nullptr; }
};

// Outside a device stack: not ready, but with its URLs.
class PlainService : public UpnpService
{
  public:
    // Literals passed here become temporary strings that end with the constructor call, so later
    // lookups by URL rely on the base class keeping its own copies.
    PlainService(const std::string& control, const std::string& event)
        : UpnpService(kServiceType, control.c_str(), event.c_str(), OnAction, OnSubscribe)
    {
    }
};

TEST(UpnpServiceRegistryTest, LimitsDuplicatesAndOrder)
{
    // Five services with distinct URLs, one more than the registry holds.
    PlainService a("/a/control", "/a/event"), b("/b/control", "/b/event"), c("/c/control", "/c/event"),
        d("/d/control", "/d/event"), e("/e/control", "/e/event");
    PlainService sameEvent("/x/control", "/a/event"), sameControl("/a/control", "/x/event");
    InspectableRegistry registry;
    struct Case {
        const char* what;
        const UpnpService* service;
        int rc;
    };
    // The cases build on each other. The three refusals after the first must not use up a slot, or
    // the fourth service would no longer fit.
    const Case cases[] = {
        {"first", &a, 0},
        {"duplicate event URL", &sameEvent, UPNP_ERR_INVALID},
        {"duplicate control URL", &sameControl, UPNP_ERR_INVALID},
        {"null", nullptr, UPNP_ERR_INVALID},
        {"second", &b, 0},
        {"third", &c, 0},
        {"fourth", &d, 0},
        {"fifth", &e, UPNP_ERR_TRUNCATED},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(k.rc, registry.RegisterService(k.service)) << k.what;
    }
    EXPECT_EQ(4, registry.GetCount());
    EXPECT_EQ(&c, registry.GetServiceFromControlUrl("/c/control"));
    EXPECT_EQ(&d, registry.GetServiceFromEventSubUrl("/d/event"));
    // URLs are compared exactly: a trailing slash or a different letter case finds nothing.
    EXPECT_EQ(nullptr, registry.GetServiceFromControlUrl("/c/control/"));
    EXPECT_EQ(nullptr, registry.GetServiceFromControlUrl("/C/control"));
    EXPECT_EQ(nullptr, registry.GetServiceFromEventSubUrl(nullptr));

    ASSERT_EQ(0, registry.UnregisterService(&b));
    EXPECT_EQ(3, registry.GetCount());
    // Removing the second of four closes the gap and keeps the order, so c and d each move down
    // one slot.
    EXPECT_EQ(&a, registry.At(0));
    EXPECT_EQ(&c, registry.At(1));
    EXPECT_EQ(&d, registry.At(2));
    EXPECT_EQ(UPNP_ERR_INVALID, registry.UnregisterService(&b));
    EXPECT_EQ(UPNP_ERR_INVALID, registry.UnregisterService(&sameEvent)); // one URL alone does not match
    // The service refused as the fifth now fits, because the removal gave its slot back.
    EXPECT_EQ(0, registry.RegisterService(&e));
    for (const UpnpService* s : {&a, &c, &d, &e}) {
        EXPECT_EQ(0, registry.UnregisterService(s));
    }
    EXPECT_EQ(UPNP_ERR_INVALID, registry.UnregisterService(&a)); // empty
}

TEST(UpnpServiceTest, ConstructionLimitsAndArguments)
{
    // The slash counts as well: 1 + 1022 is the longest URL that fits, and the next string is one
    // character over.
    const std::string url1023 = "/" + std::string(1022, 'u');
    const std::string url1024 = "/" + std::string(1023, 'u');
    PlainService fits(url1023, "/e");
    EXPECT_EQ(url1023, fits.GetControlUrl());
    EXPECT_FALSE(fits.IsReady()); // no device stack to bind to
    ASSERT_NE(nullptr, fits.GetStateVariable());
    PlainService tooLong(url1024, "/e");
    EXPECT_FALSE(tooLong.IsReady());
    EXPECT_EQ(UPNP_ERR_NOT_INITIALISED, tooLong.HandleActionRequest(url1024.c_str(), "Echo", 0, nullptr));
    // Sending needs a ready service, but building arguments does not, so the cases below can use
    // this one.
    EXPECT_EQ(UPNP_ERR_NOT_INITIALISED, fits.NotifyVariable("A", "1"));

    // Escaped exactly once, sized from the escaped length.
    std::string big;
    for (int i = 0; i < 7000; i++) {
        big += "<a&b"[i % 4];
    }
    std::string bigEscaped;
    for (char ch : big) {
        bigEscaped += ch == '<' ? "&lt;" : ch == '&' ? "&amp;" : std::string(1, ch);
    }
    // Makes sure the case really crosses the boundary: 7000 raw characters would fit into 8192
    // bytes, their 19250 escaped ones do not.
    ASSERT_GT(bigEscaped.size(), 8192u);
    const std::string name63(63, 'n'), name64(64, 'n');
    struct Case {
        const char* what;
        std::string name, value;
        int rc;
        std::string nameOut, valueOut;
    };
    // A name that is too long is cut to 63 characters and still gets its value, but the result
    // reports the cut.
    const Case cases[] = {
        {"plain", "A", "1", 0, "A", "1"},
        {"markup", "B", "<x a='1'>\"&\"</x>", 0, "B", "&lt;x a=&apos;1&apos;&gt;&quot;&amp;&quot;&lt;/x&gt;"},
        {"grows past 8192", "C", big, 0, "C", bigEscaped},
        {"longest name", name63, "v", 0, name63, "v"},
        {"name of 64", name64, "v", UPNP_ERR_TRUNCATED, name63, "v"},
        {"past the GENA limit", "D", std::string(41000, '&'), UPNP_ERR_TRUNCATED, "D", ""},
    };
    for (const Case& c : cases) {
        // setArgument allocates both strings, even when it reports truncation, and the caller
        // frees them with delete[].
        Arguments arg{nullptr, nullptr};
        EXPECT_EQ(c.rc, fits.setArgument(&arg, c.name.c_str(), c.value.c_str())) << c.what;
        ASSERT_NE(nullptr, arg.name) << c.what;
        ASSERT_NE(nullptr, arg.value) << c.what;
        EXPECT_EQ(c.nameOut, arg.name) << c.what;
        // An empty expected value on a failing case means that the value is not compared.
        if (c.rc == 0 || !c.valueOut.empty()) {
            EXPECT_EQ(c.valueOut, arg.value) << c.what;
        }
        delete[] arg.name;
        delete[] arg.value;
    }
}

TEST(UpnpDevActionTest, BaseKnowsNoActionAndCutsItsName)
{
    // The string passed in is gone after this statement, so GetName below must return the action's
    // own copy, cut from 70 to 63 characters.
    UpnpDevAction action(nullptr, std::string(70, 'x').c_str());
    EXPECT_EQ(std::string(63, 'x'), action.GetName());
    // Both outputs start with values that are not empty, which proves that DoAction resets them.
    // The pointer made from the count is only compared, never followed.
    int count = 5;
    Arguments** out = reinterpret_cast<Arguments**>(&count);
    EXPECT_EQ(UPNP_ERR_DEV_INVALID_ACTION, action.DoAction(0, nullptr, &count, &out));
    EXPECT_EQ(0, count);
    EXPECT_EQ(nullptr, out);
}

} // namespace
