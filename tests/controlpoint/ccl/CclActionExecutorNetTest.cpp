// The action executor against a SOAP peer on loopback (one action per executor, results to
// the listener, cancel of a stalled call), and the director tearing down a control point
// with traffic in flight.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "../remote/RemoteNetSupport.h"
#include "../remote/RemoteTestSupport.h"
#include "CclActionExecutor.h"
#include "CclControlPointDirector.h"
#include "CclCpTestSupport.h"
#include "CclDirectorTestSupport.h"
#include "PirlRoutePeer.h"
#include "PirlTestWait.h"
#include "UpnpArgumentsConverter.h"
#include "UpnpCpGenericAction.h"
#include "UpnpCpService.h"
#include "UpnpCpServiceInfo.h"
#include "VaskStatus.h"

using namespace ccltest;
using namespace remotetest;

namespace
{

// Runs a GetVolume action on an executor's thread against a local SOAP peer and collects the
// outcome through a listener, then tears down a whole control point while it is busy. The action
// sets its input when constructed and reads its output when the response arrives. Since results
// come from another thread, the tests wait for them with a time limit and check the peer's request
// count to know how far a call has got.
class GetVolume : public UpnpCpGenericAction
{
  public:
    explicit GetVolume(UpnpCpService* service) : UpnpCpGenericAction("GetVolume", service)
    {
        // The argument is set only if the base class could build the action. An earlier error is
        // kept, so the first cause is the one reported.
        if (m_error == 0) {
            UpnpArgumentsConverter converter(m_action);
            m_error = UpnpCpService::convertActionInArgError(converter.SetValue("Channel", "Master"));
        }
    }
    // Starts at 0, so a test that reads 42 knows that the value came from the response.
    unsigned int volume = 0;

  protected:
    // Takes the output from the finished action. A missing or malformed value is turned into an
    // action error, which then becomes the result of the call.
    int storeOutArgs() override
    {
        UpnpArgumentsConverter converter(m_action);
        return UpnpCpService::convertActionOutArgError(converter.GetValue("CurrentVolume", &volume));
    }
};

// The listener is called on the executor's thread while the test polls from its own, so both go
// through the mutex. Get returns a copy, which stays valid after the lock is released.
class Results : public CclActionListener
{
  public:
    void ActionExecuted(int result, UpnpCpGenericAction&) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_results.push_back(result);
    }
    std::vector<int> Get()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_results;
    }

  private:
    std::mutex m_mutex;
    std::vector<int> m_results;
};

class ActionExecutorNet : public DaemonFixture
{
  protected:
    void SetUp() override
    {
        DaemonFixture::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so it has to
        // be checked here. m_cp then stays null, which TearDown allows for.
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        m_cp.reset(new UpnpGenericCP(false));
        ASSERT_EQ(0, m_cp->Start());
        m_peer.Set("/scpd.xml", PirlRoutePeer::Ok(Scpd()));
    }
    void TearDown() override
    {
        if (m_cp) {
            // The control point is stopped before it is deleted, and both happen before the base
            // class takes down what was set up before it.
            m_cp->Stop();
            m_cp.reset();
        }
        DaemonFixture::TearDown();
    }
    // The caller owns the service. It refers to m_cp, so it must be gone before TearDown; the
    // tests keep it in a local variable, which ends earlier.
    UpnpCpService* newService()
    {
        auto* info = new UpnpCpServiceInfo(m_peer.Url("/d.xml").c_str(), kServiceType, "id",
                                           m_peer.Url("/evt").c_str(), m_peer.Url("/ctl").c_str(),
                                           m_peer.Url("/scpd.xml").c_str());
        return new UpnpCpService(m_cp.get(), info);
    }

    VaskThreadFactoryImpl m_threads{-1, -1};
    PirlRoutePeer m_peer;
    std::unique_ptr<UpnpGenericCP> m_cp;
};

TEST_F(ActionExecutorNet, OneActionPerExecutorReportedToTheListener)
{
    m_peer.Set("/ctl", VolumeResponse("<CurrentVolume>42</CurrentVolume>"));
    std::unique_ptr<UpnpCpService> service(newService());
    GetVolume action(service.get());
    GetVolume second(service.get());
    Results results;
    // Declared last and so destroyed first: while the executor winds up, the actions, the listener
    // and the service that its thread may use still exist.
    CclActionExecutor executor(m_threads);
    // Nothing has been started yet, so there is nothing to cancel and the call reports a state
    // error.
    EXPECT_EQ(VASK_ERR_STATE, executor.Cancel());
    ASSERT_EQ(0, executor.Execute(action, results));
    // An executor takes one action in its life. The second is refused here and again after the
    // first has finished, and the single request at the peer shows that it was never sent.
    EXPECT_EQ(VASK_ERR_STATE, executor.Execute(second, results));
    ASSERT_TRUE(PirlWaitUntil([&] { return results.Get().size() == 1; }, 20000));
    EXPECT_EQ(std::vector<int>{0}, results.Get());
    EXPECT_EQ(42u, action.volume);
    EXPECT_EQ(VASK_ERR_STATE, executor.Execute(second, results)) << "also after the first finished";
    EXPECT_EQ(1, m_peer.Requests("/ctl"));
}

TEST_F(ActionExecutorNet, CancelEndsAStalledActionWith2007)
{
    // With -1 the peer accepts the request but holds back the answer, so the action stalls until
    // it is cancelled.
    m_peer.Set("/ctl", {{VolumeResponse("<CurrentVolume>1</CurrentVolume>"), -1}});
    std::unique_ptr<UpnpCpService> service(newService());
    GetVolume action(service.get());
    Results results;
    {
        CclActionExecutor executor(m_threads);
        ASSERT_EQ(0, executor.Execute(action, results));
        // Waiting for the request to arrive makes sure that the cancel meets a call in flight and
        // not one that has yet to start.
        ASSERT_TRUE(PirlWaitUntil([&] { return m_peer.Requests("/ctl") == 1; }, 20000));
        EXPECT_EQ(0, executor.Cancel());
        ASSERT_TRUE(PirlWaitUntil([&] { return results.Get().size() == 1; }, 20000));
        EXPECT_EQ(std::vector<int>{VASK_ERR_CANCELLED}, results.Get());
    }
    // The destructor of an executor whose action stalls cancels it and joins.
    GetVolume other(service.get());
    // Kept outside the function below so that the result can be read once the executor is gone.
    Results more;
    // A destructor that failed to cancel would wait for ever. The limit turns that into a failed
    // test.
    PirlRunWithin(30000, "executor destructor", [&] {
        CclActionExecutor executor(m_threads);
        ASSERT_EQ(0, executor.Execute(other, more));
        // The peer has already counted the request of the first half, so this action's request is
        // number 2.
        ASSERT_TRUE(PirlWaitUntil([&] { return m_peer.Requests("/ctl") == 2; }, 20000));
    });
    // No wait is needed: the destructor has joined the thread, so the listener was called before
    // it returned.
    EXPECT_EQ(std::vector<int>{VASK_ERR_CANCELLED}, more.Get());
}

// DestructControlPoint while alives and searches run: it returns and leaks nothing.
TEST_F(ActionExecutorNet, DirectorTearsDownWithTrafficInFlight)
{
    // The fixture's own control point is not wanted here; the director builds its own. TearDown
    // finds m_cp null and skips it.
    m_cp->Stop();
    m_cp.reset();
    ssdptest::UdpSocket sender;
    ASSERT_TRUE(sender.Bind("127.0.0.1", 0));
    ASSERT_TRUE(sender.SetMulticastInterface("127.0.0.1"));
    // The builder is declared before the director that uses it, and so outlives it. It also
    // records the order in which the parts are destroyed.
    RealBuilder builder("", true);
    CclControlPointDirector director(&builder);
    CclControlPoint* cp = director.ConstructControlPoint();
    ASSERT_NE(nullptr, cp);
    EXPECT_EQ(0, builder.Generic()->Start());
    for (int i = 0; i < 6; ++i) {
        const std::string udn = "uuid:t-" + std::to_string(i);
        // Devices with an even number get their description at once, and those with an odd number
        // stall. The teardown thus meets finished and waiting downloads side by side.
        m_peer.Set(
            "/t" + std::to_string(i) + ".xml",
            {{PirlRoutePeer::Ok(Description(Device(udn, "<serviceList>" + Service() + "</serviceList>"))),
              i % 2 == 0 ? 0 : -1}});
        EXPECT_TRUE(sender.SendToGroup(NotifyAlive(udn, m_peer.Url("/t" + std::to_string(i) + ".xml"))));
    }
    // At least one description must have been requested, or there would be no traffic to
    // interrupt.
    EXPECT_TRUE(
        PirlWaitUntil([&] { return m_peer.Requests("/t1.xml") + m_peer.Requests("/t0.xml") >= 1; }, 20000));
    // The search is started and not waited for, so it is still running when the teardown begins.
    cp->RequestMSearch(2, nullptr);
    PirlRunWithin(30000, "DestructControlPoint", [&] { director.DestructControlPoint(cp); });
    // Parts are compared in the order they were destroyed, with the generic control point first. A
    // change in that order fails here even when the teardown itself succeeds.
    EXPECT_EQ((std::vector<std::string>{"generic", "nac", "list", "adv", "ms"}), builder.destroyed);
}

} // namespace
