// The bridge's application control point: which device types each mode keeps, the search
// target a request without one takes, and what the GENA listener asks of the manager.
#include <memory>

#include <gtest/gtest.h>

#include "CclAdvertisementCommand.h"
#include "CclBlockingQueue.h"
#include "CclDeviceList.h"
#include "CclNacImpl.h"
#include "CclThreadPoolExecutor.h"
#include "PirlCP.h"
#include "PirlCclControlPoint.h"
#include "UpnpGenericCP.h"
#include "VaskThreadFactory.h"

namespace
{

const char kServer[] = "urn:schemas-upnp-org:device:MediaServer:1";
const char kServer4[] = "urn:schemas-upnp-org:device:MediaServer:4";
const char kRenderer[] = "urn:schemas-upnp-org:device:MediaRenderer:2";
const char kOther[] = "urn:schemas-upnp-org:device:BinaryLight:1";
// Goes on with an X where the type name should end, so a match on the text up to "MediaServer"
// alone would wrongly keep it.
const char kNearMiss[] = "urn:schemas-upnp-org:device:MediaServerX:1";

// The control point over parts that are never started: nothing is sent.
struct Stack {
    // Members are built in the order they are declared below, so the thread factory, the rejection
    // listener and the queues exist before the executors that are handed them.
    Stack()
        : threads(-1, -1), nac(128, 128, 64), advQueue(128, 4), msQueue(8, 1),
          adv(advQueue, threads, &rejections), ms(msQueue, threads, &rejections), generic(true), list(10)
    {
        adv.Start(1, 1, 0);
        ms.Start(1, 1, 0);
    }
    ~Stack()
    {
        // The control point was built over both executors, so it goes while they still run. Left
        // to the member destructors, it would go only after the two stops.
        cp.reset();
        adv.Stop();
        ms.Stop();
    }
    PirlCclControlPoint& Make(unsigned int mode)
    {
        // The new control point is built before reset deletes the old one, so two briefly share
        // the same parts. A reference from an earlier call is dead once this returns.
        cp.reset(new PirlCclControlPoint(generic, nac, list, adv, ms, 128, mode));
        return *cp;
    }
    VaskThreadFactoryImpl threads;
    CclNacImpl nac;
    CclRejectedExecutionListener rejections;
    CclBlockingQueue advQueue;
    CclBlockingQueue msQueue;
    CclThreadPoolExecutor adv;
    CclThreadPoolExecutor ms;
    UpnpGenericCP generic;
    CclDeviceList list;
    std::unique_ptr<PirlCclControlPoint> cp;
};

TEST(PirlCclControlPointTest, ModesKeepTheirDeviceTypes)
{
    struct Case {
        unsigned int mode;
        bool server, renderer, other;
    };
    // Mode 5 filters like 1 and mode 7 like 3. Mode 4 keeps everything.
    const Case cases[] = {
        {1, true, false, false}, {2, false, true, false}, {3, true, true, false},
        {4, true, true, true},   {5, true, false, false}, {7, true, true, false},
    };
    Stack stack;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        PirlCclControlPoint& cp = stack.Make(c.mode);
        EXPECT_EQ(cp.IsSupported(kServer), c.server);
        // The version at the end does not count: servers of version 1 and 4 get the same answer,
        // and the renderer is asked for with version 2.
        EXPECT_EQ(cp.IsSupported(kServer4), c.server);
        EXPECT_EQ(cp.IsSupported(kRenderer), c.renderer);
        EXPECT_EQ(cp.IsSupported(kOther), c.other);
        EXPECT_EQ(cp.IsSupported(kNearMiss), c.mode == 4);
        // A device without a type is refused by the filtering modes and kept by mode 4, which
        // accepts any type.
        EXPECT_EQ(cp.IsSupported(nullptr), c.mode == 4);
    }
}

TEST(PirlCclControlPointTest, SearchWithoutTargetTakesTheModesDefault)
{
    struct Case {
        unsigned int mode;
        const char* target;
    };
    // Modes without a target of their own search everything and filter the answers: a null
    // target would search the root devices, whose answers carry no device type.
    const Case cases[] = {
        {1, "urn:schemas-upnp-org:device:MediaServer:1"},
        {2, "urn:schemas-upnp-org:device:MediaRenderer:1"},
        {3, "ssdp:all"},
        {4, "ssdp:all"},
        {5, "ssdp:all"},
        {6, "ssdp:all"},
        {7, "ssdp:all"},
    };
    Stack stack;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        PirlCclControlPoint& cp = stack.Make(c.mode);
        // The caller owns the command. It is never handed to an executor, so the unique_ptr frees
        // it.
        std::unique_ptr<CclAdvertisementCommand> search(cp.CreateMSearchCommand(1, nullptr));
        ASSERT_NE(search, nullptr);
        // The command's key is its search target, which lets the test read the target without
        // sending a search.
        EXPECT_STREQ(search->GetKey().CStr(), c.target);
        // A target given by the caller wins in each mode, even one that names neither a server nor
        // a renderer.
        std::unique_ptr<CclAdvertisementCommand> given(cp.CreateMSearchCommand(3, "urn:x:device:Y:1"));
        EXPECT_STREQ(given->GetKey().CStr(), "urn:x:device:Y:1");
    }
    // A mode changed in place is read on the next call.
    PirlCclControlPoint& cp = stack.Make(1);
    // From mode 1 to 3 the default target changes from MediaServer:1 to ssdp:all, and the renderer
    // that mode 1 refuses is now kept.
    cp.SetMode(3);
    std::unique_ptr<CclAdvertisementCommand> search(cp.CreateMSearchCommand(1, nullptr));
    EXPECT_STREQ(search->GetKey().CStr(), "ssdp:all");
    EXPECT_TRUE(cp.IsSupported(kRenderer));
}

TEST(PirlCclControlPointTest, RecordsStartInactiveWithoutTree)
{
    Stack stack;
    // A null remote device still yields a record, whose tree and UDN then read as null. The record
    // is declared after the stack, so it is freed before the control point that made it.
    std::unique_ptr<CclDevice> device(stack.Make(1).CreateDevice(nullptr));
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->GetDeviceState(), CCL_DEVICE_STATE_INACTIVE);
    EXPECT_EQ(device->GetDeviceErrorCode(), 0);
    EXPECT_EQ(device->GetRemoteDevice(), nullptr);
    EXPECT_EQ(device->GetUDN(), nullptr);
}

TEST(PirlCclControlPointTest, OnlyAFailedRenewalAsksForANewSubscription)
{
    PirlGenaEventListener listener;
    struct Case {
        CclGenaEventListener::CclGenaSubscriptionEvent code;
        bool again;
    };
    // The casts pass the codes by number. Code 2 alone answers true, which asks for a new
    // subscription; a true for another code would subscribe again without need.
    const Case cases[] = {
        {static_cast<CclGenaEventListener::CclGenaSubscriptionEvent>(0), false},
        {static_cast<CclGenaEventListener::CclGenaSubscriptionEvent>(1), false},
        {static_cast<CclGenaEventListener::CclGenaSubscriptionEvent>(2), true},
        {static_cast<CclGenaEventListener::CclGenaSubscriptionEvent>(3), false},
        {static_cast<CclGenaEventListener::CclGenaSubscriptionEvent>(4), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(listener.StateChanged("uuid:x", c.code), c.again) << c.code;
    }
}

// Without a discovery daemon the generic control point cannot start: nothing stays built.
TEST(PirlCclControlPointTest, HolderStartWithoutDaemonLeavesNothing)
{
    PirlCP holder;
    // A failed start has to undo what it built, so the getters below return null and not a
    // half-built part.
    EXPECT_EQ(holder.Start(1), -1);
    EXPECT_FALSE(holder.IsStarted());
    EXPECT_EQ(holder.GetControlPoint(), nullptr);
    EXPECT_EQ(holder.GetDeviceList(), nullptr);
    EXPECT_EQ(holder.GetNac(), nullptr);
    EXPECT_EQ(holder.GetGenericCP(), nullptr);
    EXPECT_EQ(holder.GetSubscriptionManager(), nullptr);
    // Stopping a holder that is not started reports -1, also right after a failed start.
    EXPECT_EQ(holder.Stop(), -1);
}

} // namespace
