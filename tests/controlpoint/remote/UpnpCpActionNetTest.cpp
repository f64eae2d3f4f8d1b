// Action calls of a remote service over a loopback HTTP peer that serves an SCPD and
// canned SOAP answers: the result conversion as one table, cancellation from another
// thread and before the call, SCPD failures, and unique SOAP ids.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "PirlRoutePeer.h"
#include "PirlTestWait.h"
#include "RemoteNetSupport.h"
#include "RemoteTestSupport.h"
#include "UpnpArgumentsConverter.h"
#include "UpnpCpGenericAction.h"
#include "UpnpCpService.h"
#include "UpnpCpServiceInfo.h"
#include "UpnpCpStatus.h"
#include "UpnpGenericCP.h"

using namespace remotetest;

namespace
{

// A small typed action as the AV layer writes them.
class GetVolume : public UpnpCpGenericAction
{
  public:
    // The in-argument is set here and not in Execute, and only if the base class created the
    // action. A creation error already in m_error is kept, so the caller sees why creation failed
    // and not a follow-up error from the converter.
    GetVolume(UpnpCpService* service, const char* channel = "Master", const char* name = "GetVolume")
        : UpnpCpGenericAction(name, service)
    {
        if (m_error == 0) {
            UpnpArgumentsConverter converter(m_action);
            m_error = UpnpCpService::convertActionInArgError(converter.SetValue("Channel", channel));
        }
    }
    int State() const { return m_state; }
    int Error() const { return m_error; }
    // Stays 0 unless storeOutArgs writes it. The failing rows of the result table rely on this:
    // they expect 0 even where the answer did carry a CurrentVolume.
    unsigned int volume = 0;

  protected:
    // Turns the answer's text into the typed member. The converter's error passes through
    // convertActionOutArgError, so a bad out-argument can be told from a bad in-argument, whose
    // error goes through the other conversion in the constructor.
    int storeOutArgs() override
    {
        UpnpArgumentsConverter converter(m_action);
        return UpnpCpService::convertActionOutArgError(converter.GetValue("CurrentVolume", &volume));
    }
};

// Holds the one peer and the one control point that the services of a test are built on. The SCPD
// route is set in SetUp; a test adds its own "/ctl" route, and may replace the SCPD before it
// makes a service.
class ActionNet : public DaemonFixture
{
  protected:
    void SetUp() override
    {
        DaemonFixture::SetUp();
        // A skip or a fatal assertion in the base SetUp returns from that function alone, so it
        // has to be asked for here; otherwise a control point would be started on a fixture that
        // is not ready.
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        m_cp.reset(new UpnpGenericCP(false));
        ASSERT_EQ(0, m_cp->Start());
        m_peer.Set("/scpd.xml", PirlRoutePeer::Ok(Scpd()));
    }
    void TearDown() override
    {
        // TearDown also runs after SetUp returned early, and then m_cp is still null. The control
        // point stops before the base class takes down what it set up.
        if (m_cp) {
            m_cp->Stop();
            m_cp.reset();
        }
        DaemonFixture::TearDown();
    }
    // The caller owns the returned service; the info goes to the service and is not deleted here.
    // An empty control path gives an empty control URL, not the peer's base URL, which is how
    // CreationFailures gets a service that cannot be initialised.
    UpnpCpService* NewService(const std::string& scpd = "/scpd.xml", const std::string& control = "/ctl")
    {
        auto* info = new UpnpCpServiceInfo(
            m_peer.Url("/d.xml").c_str(), kServiceType, "id", m_peer.Url("/evt").c_str(),
            control.empty() ? "" : m_peer.Url(control).c_str(), m_peer.Url(scpd).c_str());
        return new UpnpCpService(m_cp.get(), info);
    }

    // Declared before m_cp and therefore destroyed after it, so the control point does not outlive
    // the peer it talks to.
    PirlRoutePeer m_peer;
    std::unique_ptr<UpnpGenericCP> m_cp;
};

TEST_F(ActionNet, ResultsByTheDevicesAnswer)
{
    struct Case {
        const char* name;
        // Served in order, one for each request: the 405 row needs two, the refusal and then the
        // answer to the repeated request.
        std::vector<PirlRoutePeer::Reply> replies;
        int expected;
        const char* description; // null: none expected
        unsigned int volume;
    };
    const Case cases[] = {
        {"matching out-arguments", {{VolumeResponse("<CurrentVolume>42</CurrentVolume>")}}, 0, nullptr, 42},
        {"an extra out-argument",
         {{VolumeResponse("<CurrentVolume>42</CurrentVolume><Extra>1</Extra>")}},
         UPNP_CP_ERR_OUT_ARGS,
         nullptr,
         0},
        {"a missing out-argument", {{VolumeResponse("")}}, UPNP_CP_ERR_OUT_ARGS, nullptr, 0},
        {"a fault 701", {{Fault(701, "Bad channel")}}, 701, "Bad channel", 0},
        {"500 without fault body", {{PirlRoutePeer::Status(500, "Internal Server Error")}}, -1, nullptr, 0},
        {"404", {{PirlRoutePeer::Status(404, "Not Found")}}, 8404, "Internal code: 404", 0},
        {"405, then M-POST",
         {{PirlRoutePeer::Status(405, "Method Not Allowed")},
          {VolumeResponse("<CurrentVolume>7</CurrentVolume>")}},
         0,
         nullptr,
         7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_peer.Set("/ctl", c.replies);
        // A new service for each row keeps the last error and the SCPD of one row out of the next.
        // The action is declared after the service it points to, so it is destroyed first.
        std::unique_ptr<UpnpCpService> service(NewService());
        ASSERT_TRUE(service->IsInitialized());
        GetVolume action(service.get());
        ASSERT_EQ(0, action.Error());
        ASSERT_EQ(UpnpCpGenericAction::STATE_READY, action.State());
        EXPECT_EQ(c.expected, action.Execute());
        // Finished means that the exchange ended, not that it succeeded: the fault, 404 and 500
        // rows end in the same state as the good ones.
        EXPECT_EQ(UpnpCpGenericAction::STATE_FINISHED, action.State());
        if (c.description != nullptr) {
            ASSERT_NE(nullptr, action.GetErrorDescription());
            EXPECT_STREQ(c.description, action.GetErrorDescription());
        }
        EXPECT_EQ(c.volume, action.volume);
        // An action runs once. A second Execute repeats the stored error, for example 701 after
        // the fault or 8404 after the 404; after a success there is no error to repeat, so it
        // returns VASK_ERR_FAILURE.
        EXPECT_EQ(c.expected == 0 ? VASK_ERR_FAILURE : c.expected, action.Execute()) << "executed twice";
        EXPECT_EQ(VASK_ERR_FAILURE, action.Cancel()) << "finished";
    }
    // The in-argument went out XML-escaped.
    m_peer.Set("/ctl", VolumeResponse("<CurrentVolume>1</CurrentVolume>"));
    std::unique_ptr<UpnpCpService> service(NewService());
    GetVolume escaped(service.get(), "a<b&c");
    EXPECT_EQ(0, escaped.Execute());
    // The peer has also kept the bodies of the table's calls, so the last one is the one to look
    // at.
    std::vector<std::string> bodies = m_peer.Bodies();
    ASSERT_FALSE(bodies.empty());
    EXPECT_NE(std::string::npos, bodies.back().find("<Channel>a&lt;b&amp;c</Channel>")) << bodies.back();
}

TEST_F(ActionNet, CancelFromAnotherThreadEndsAStalledCall)
{
    // The delay of -1 holds the answer back, so Execute can end only through the cancel or a
    // timeout.
    m_peer.Set("/ctl", {{VolumeResponse("<CurrentVolume>1</CurrentVolume>"), -1}});
    std::unique_ptr<UpnpCpService> service(NewService());
    GetVolume action(service.get());
    ASSERT_EQ(0, action.Error());
    // Waits until the request has reached the peer, so that the cancel meets a running call. An
    // earlier cancel would test the path of CancelBeforeExecuteSendsNothing instead.
    std::thread canceller([&] {
        ASSERT_TRUE(PirlWaitUntil([&] { return m_peer.Requests("/ctl") > 0; }, 20000));
        EXPECT_EQ(0, action.Cancel());
    });
    // Starts as 0, which is not the expected result, so a call that never set it cannot pass as
    // cancelled.
    int rc = 0;
    PirlRunWithin(30000, "cancelled call", [&] { rc = action.Execute(); });
    // Joined before the state is read and before the scope ends: the thread uses the action by
    // reference, and destroying a thread that was not joined terminates the process.
    canceller.join();
    EXPECT_EQ(VASK_ERR_CANCELLED, rc);
    EXPECT_EQ(UpnpCpGenericAction::STATE_CANCELLED, action.State());
    // The first Cancel returned 0 because it did the work. Later calls of Cancel and Execute
    // report that the action is already cancelled.
    EXPECT_EQ(VASK_ERR_CANCELLED, action.Cancel());
    EXPECT_EQ(VASK_ERR_CANCELLED, action.Execute());
}

// A device may take up to 32 s before the head of its answer arrives (far beyond the 5 s of
// a description fetch); one that answers after 30 s is still heard.
TEST_F(ActionNet, ASlowDeviceIsWaitedForUpTo32Seconds)
{
    m_peer.Set("/ctl", {{VolumeResponse("<CurrentVolume>9</CurrentVolume>"), 30000}});
    std::unique_ptr<UpnpCpService> service(NewService());
    GetVolume action(service.get());
    ASSERT_EQ(0, action.Error());
    const int64_t start = PirlNowMs();
    int rc = -1;
    PirlRunWithin(40000, "slow answer", [&] { rc = action.Execute(); });
    // One second below the 30 s delay leaves room for clock differences, yet still shows that the
    // call really waited. The upper bound is the 40 s of PirlRunWithin.
    EXPECT_GE(PirlNowMs() - start, 29000);
    EXPECT_EQ(0, rc);
    EXPECT_EQ(9u, action.volume);
}

TEST_F(ActionNet, CancelBeforeExecuteSendsNothing)
{
    m_peer.Set("/ctl", VolumeResponse("<CurrentVolume>1</CurrentVolume>"));
    std::unique_ptr<UpnpCpService> service(NewService());
    GetVolume action(service.get());
    ASSERT_EQ(0, action.Error());
    // Counted after the action was created, because creating it fetches the SCPD over a connection
    // of its own.
    int before = m_peer.Connections();
    // Returns 0, as this call does the cancelling. The one after Execute finds the action
    // cancelled and says so.
    EXPECT_EQ(0, action.Cancel());
    EXPECT_EQ(VASK_ERR_CANCELLED, action.Execute());
    EXPECT_EQ(VASK_ERR_CANCELLED, action.Cancel());
    EXPECT_EQ(before, m_peer.Connections());
    EXPECT_EQ(0, m_peer.Requests("/ctl"));
}

TEST_F(ActionNet, CreationFailures)
{
    struct Case {
        const char* name;
        std::string scpdReply;
        const char* action;
        // The same code must show up in three places: the action's error, the result of Execute
        // and the last error of the service.
        int expected;
    };
    const Case cases[] = {
        {"SCPD 404", PirlRoutePeer::Status(404, "Not Found"), "GetVolume", UPNP_CP_ERR_SCPD_FETCH},
        {"malformed SCPD", PirlRoutePeer::Ok("<scpd><actionList><action>"), "GetVolume",
         UPNP_CP_ERR_SCPD_INVALID},
        {"missing action", PirlRoutePeer::Ok(Scpd()), "SetVolume", UPNP_ERR_NO_ACTION},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_peer.Set("/scpd.xml", c.scpdReply);
        // The request count runs on through the rows, so each row compares with its own start to
        // show that a failed action posts nothing.
        int requests = m_peer.Requests("/ctl");
        std::unique_ptr<UpnpCpService> service(NewService());
        GetVolume action(service.get(), "Master", c.action);
        // The base constructor failed, so the channel was not set and m_error still holds the
        // reason.
        EXPECT_EQ(UpnpCpGenericAction::STATE_NOT_CREATED, action.State());
        EXPECT_EQ(c.expected, action.Error());
        EXPECT_EQ(c.expected, action.Execute());
        ASSERT_NE(nullptr, service->GetLastError());
        EXPECT_EQ(c.expected, service->GetLastError()->code);
        // Both SCPD failures share one description and differ in their code alone; a missing
        // action has its own text.
        EXPECT_STREQ(c.expected == UPNP_ERR_NO_ACTION ? "Action not found in SCPD" : "SCPD Cache failed",
                     service->GetLastError()->description);
        EXPECT_EQ(requests, m_peer.Requests("/ctl"));
    }
    // A service without a control URL makes no SCPD: the action keeps its preset 7005.
    std::unique_ptr<UpnpCpService> service(NewService("/scpd.xml", ""));
    EXPECT_FALSE(service->IsInitialized());
    GetVolume action(service.get());
    EXPECT_EQ(UPNP_ERR_NOT_INITIALISED, action.Execute());
    // Setting a filter on an action that was not created is refused with the same code as
    // executing it.
    EXPECT_EQ(UPNP_ERR_NOT_INITIALISED, action.SetResponseHeaderFilter(nullptr));
}

TEST_F(ActionNet, SoapIdsAreUniqueAcrossThreads)
{
    std::unique_ptr<UpnpCpService> service(NewService());
    const int threads = 8;
    const int each = 2000;
    // Sized before the threads start. Each worker then appends to its own inner vector and the
    // outer one is not resized, so no lock is needed.
    std::vector<std::vector<uint32_t>> ids(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        // The index t is captured by value: the loop changes it while earlier workers are still
        // running.
        workers.emplace_back([&, t] {
            for (int i = 0; i < each; ++i) {
                ids[t].push_back(service->GetSoapID());
            }
        });
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
    std::set<uint32_t> all;
    for (const auto& list : ids) {
        all.insert(list.begin(), list.end());
    }
    // The set drops duplicates, so one repeated id among the 8 * 2000 = 16000 would leave 15999 or
    // fewer.
    EXPECT_EQ(static_cast<size_t>(threads * each), all.size());
    // Zero is what a service without a control point returns, so it must not be handed out as a
    // real id.
    EXPECT_EQ(0u, all.count(0));
}

TEST_F(ActionNet, AStoppedControlPointLeavesTheServiceWithoutClient)
{
    std::unique_ptr<UpnpCpService> service(NewService());
    m_cp.reset(); // destroyed first: the service is told and never touches the list again
    EXPECT_EQ(nullptr, service->GetSoapClient());
    // Created after the control point has gone: the constructor records the error, and the channel
    // is not set.
    GetVolume action(service.get());
    EXPECT_EQ(UPNP_CP_ERR_RUNNING, action.Error());
}

} // namespace
