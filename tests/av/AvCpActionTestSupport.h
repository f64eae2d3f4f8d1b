// A loopback AV peer for the control-point action tests: it serves an SCPD made from one
// action's argument names and a canned SOAP answer, and reads back the in-arguments the
// request carried (de-escaped, in wire order).
#ifndef AV_CP_ACTION_TEST_SUPPORT_H
#define AV_CP_ACTION_TEST_SUPPORT_H

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../controlpoint/remote/RemoteNetSupport.h"
#include "../controlpoint/remote/RemoteTestSupport.h"
#include "DidlFixture.h"
#include "PirlRoutePeer.h"
#include "UpnpCpService.h"
#include "UpnpCpServiceInfo.h"
#include "UpnpGenericCP.h"

namespace avcptest
{

using Args = std::vector<std::pair<std::string, std::string>>;

// These strings fit the type parameter of both ResponseOf, where it becomes the namespace bound to
// the u: prefix, and Serve, where it goes into the service info.
const char kCds[] = "urn:schemas-upnp-org:service:ContentDirectory:1";
const char kCms[] = "urn:schemas-upnp-org:service:ConnectionManager:1";
const char kAvt[] = "urn:schemas-upnp-org:service:AVTransport:1";
const char kRcs[] = "urn:schemas-upnp-org:service:RenderingControl:1";
const char kXsrs[] = "urn:schemas-xsrs-org:service:X_ScheduledRecording:1";
const char kFesca[] = "urn:schemas-tavo-com:service:Fesca:1";

// Names go into the XML as given, so they must be plain element names. In-arguments come before
// out-arguments, each group in the caller's order, and two empty lists leave an empty
// argumentList.
inline std::string ScpdOf(const std::string& action, const std::vector<std::string>& ins,
                          const std::vector<std::string>& outs)
{
    std::string args;
    for (const std::string& n : ins) {
        args += "<argument><name>" + n +
                "</name><direction>in</direction><relatedStateVariable>A_ARG_TYPE_S</relatedStateVariable>"
                "</argument>";
    }
    for (const std::string& n : outs) {
        args += "<argument><name>" + n +
                "</name><direction>out</direction><relatedStateVariable>A_ARG_TYPE_S</relatedStateVariable>"
                "</argument>";
    }
    // The one state variable declared here is the A_ARG_TYPE_S that every argument above refers
    // to. Being a string with no list of allowed values, it describes numbers and documents alike.
    return "<?xml version=\"1.0\"?><scpd xmlns=\"urn:schemas-upnp-org:service-1-0\"><specVersion><major>1"
           "</major><minor>0</minor></specVersion><actionList><action><name>" +
           action + "</name><argumentList>" + args +
           "</argumentList></action></actionList><serviceStateTable><stateVariable sendEvents=\"no\">"
           "<name>A_ARG_TYPE_S</name><dataType>string</dataType></stateVariable></serviceStateTable></scpd>";
}

// outs hold plain texts; they are escaped once for the wire.
inline std::string ResponseOf(const std::string& type, const std::string& action, const Args& outs)
{
    std::string inside;
    for (const auto& a : outs) {
        // Only the text is escaped, not the tag name. A DIDL document given as a value therefore
        // travels as character data and not as child elements of the argument.
        inside += "<" + a.first + ">" + didltest::escapeOnce(a.second) + "</" + a.first + ">";
    }
    return PirlRoutePeer::Ok(remotetest::SoapBody("<u:" + action + "Response xmlns:u=\"" + type + "\">" +
                                                  inside + "</u:" + action + "Response>"));
}

// The arguments of the action element of a request body, de-escaped, in order.
inline Args ArgsOf(const std::string& body, const std::string& action)
{
    Args args;
    // The search starts at the colon, so any namespace prefix will do, but an action element
    // without a prefix is not found and gives an empty list.
    size_t start = body.find(":" + action);
    if (start == std::string::npos) {
        return args;
    }
    // Skips the xmlns attribute of the opening tag. If no '>' follows, start is npos and the next
    // find also yields npos, so the single test below covers both. A self-closed action element
    // has no closing tag and ends there too, as an empty list.
    start = body.find('>', start);
    size_t close = body.find(":" + action + ">", start);
    if (start == std::string::npos || close == std::string::npos) {
        return args;
    }
    // close points at the colon inside the closing tag, so the search goes backwards to that tag's
    // start. For <u:Go xmlns:u="t"><A>1</A></u:Go> start is 17, close is 28 and end is 26, which
    // leaves the 8 characters <A>1</A>.
    size_t end = body.rfind("</", close);
    std::string inner = body.substr(start + 1, end - start - 1);
    // Elements <Name>text</Name> or <Name/>; argument texts are escaped, so hold no "<".
    size_t pos = 0;
    while ((pos = inner.find('<', pos)) != std::string::npos) {
        size_t close = inner.find('>', pos);
        if (close == std::string::npos) {
            break;
        }
        // The name is everything between the angle brackets, so an argument is expected to have no
        // attributes. With one, the search for the closing tag below would fail and end the loop.
        std::string name = inner.substr(pos + 1, close - pos - 1);
        // The short form <Name/> counts as an argument with an empty value, so it keeps its place
        // in the order.
        if (!name.empty() && name.back() == '/') {
            args.push_back({name.substr(0, name.size() - 1), ""});
            pos = close + 1;
            continue;
        }
        size_t end = inner.find("</" + name + ">", close);
        // Without a closing tag the loop stops, and the arguments read so far are returned.
        if (end == std::string::npos) {
            break;
        }
        args.push_back({name, didltest::deescapeOnce(inner.substr(close + 1, end - close - 1))});
        // The closing tag is the name plus the three characters "</" and ">". In <A>1</A> end is
        // 4, so pos becomes 4 + 1 + 3 = 8, just past the element.
        pos = end + name.size() + 3;
    }
    return args;
}

// Tests call Serve to get a service, run an action on it, then read the request back through
// LastArgs, LastBody or ControlRequests. One peer and one control point are shared by all services
// of a test.
class AvPeerFixture : public remotetest::DaemonFixture
{
  protected:
    void SetUp() override
    {
        DaemonFixture::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be checked here. m_cp then stays null, which is why TearDown tests it.
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        m_cp.reset(new UpnpGenericCP(false));
        ASSERT_EQ(0, m_cp->Start());
    }
    void TearDown() override
    {
        if (m_cp) {
            m_cp->Stop();
            m_cp.reset();
        }
        DaemonFixture::TearDown();
    }
    // A new service whose SCPD has the one action; the control URL answers with replies.
    std::unique_ptr<UpnpCpService> Serve(const std::string& type, const std::string& scpd,
                                         const std::vector<PirlRoutePeer::Reply>& replies)
    {
        // The counter gives each service its own paths, /scpd1.xml and /ctl1 for the first, so a
        // second Serve does not replace the replies of an earlier service.
        const std::string tag = std::to_string(++m_services);
        m_peer.Set("/scpd" + tag + ".xml", PirlRoutePeer::Ok(scpd));
        m_peer.Set("/ctl" + tag, replies);
        m_control = "/ctl" + tag;
        // Serve registers no reply for /d.xml or /evt; they only fill the description and event
        // URLs of the info.
        auto* info = new UpnpCpServiceInfo(m_peer.Url("/d.xml").c_str(), type.c_str(), "id",
                                           m_peer.Url("/evt").c_str(), m_peer.Url(m_control).c_str(),
                                           m_peer.Url("/scpd" + tag + ".xml").c_str());
        // The service is given the raw control point pointer, so the test must drop it before
        // TearDown resets m_cp. A local variable of the test body does this by itself.
        return std::unique_ptr<UpnpCpService>(new UpnpCpService(m_cp.get(), info));
    }
    std::unique_ptr<UpnpCpService> Serve(const std::string& type, const std::string& scpd,
                                         const std::string& reply)
    {
        return Serve(type, scpd, std::vector<PirlRoutePeer::Reply>{{reply, 0}});
    }
    // Counts for the service made by the latest Serve call only, because each call overwrites
    // m_control.
    int ControlRequests() { return m_peer.Requests(m_control); }
    // The in-arguments of the last request to the current control URL.
    Args LastArgs(const std::string& action)
    {
        // Takes the newest body the peer holds. If it does not contain the action, or no body has
        // arrived, the list is empty.
        std::vector<std::string> bodies = m_peer.Bodies();
        return bodies.empty() ? Args() : ArgsOf(bodies.back(), action);
    }
    std::string LastBody()
    {
        std::vector<std::string> bodies = m_peer.Bodies();
        return bodies.empty() ? std::string() : bodies.back();
    }

    PirlRoutePeer m_peer;
    std::unique_ptr<UpnpGenericCP> m_cp;
    std::string m_control;
    int m_services = 0;
};

} // namespace avcptest

#endif
