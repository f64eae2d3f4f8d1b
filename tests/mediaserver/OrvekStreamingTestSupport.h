// Helpers of the streaming tests: the real streaming server on 127.0.0.1 over a scripted
// content factory, and one raw exchange with it.
#ifndef ORVEK_STREAMING_TEST_SUPPORT_H
#define ORVEK_STREAMING_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "../http/NurbHttpServerTestSupport.h"
#include "OrvekHttpServerParam.h"
#include "OrvekStreamingTestHooks.h"
#include "VaskImsNwAddress.h"
#include "VaskImsStreamingServer.h"

namespace orvektest
{

// Starts a real streaming server on loopback with settings a test can override one by one, and
// provides a raw request and reply over a new connection. A test fills in the options, starts the
// server with a content factory, builds the request text with the Get function and passes it with
// the server's port to Exchange. The factory and what the options point to belong to the caller
// and should outlive the server.
struct ServerOptions {
    const char* ip = "127.0.0.1";
    const char* netmask = "255.0.0.0";
    const char* root = "/srv";
    unsigned maxWorkers = 8;
    int sendTimeout1 = -1;
    int sendTimeout2 = 300;
    const PometDeviceInformation* info = nullptr;
    VaskHttpNac* nac = nullptr;
};

// A started streaming server; stopped and deleted with the object.
class StreamingServer
{
  public:
    int Start(OrvekContentHandlerFactory* factory, const ServerOptions& o = ServerOptions(),
              unsigned short port = 0)
    {
        // Port 0 means the next port from the shared helper; a test reads the result through
        // Port().
        port_ = port != 0 ? port : nurbtest::NextPort();
        server_.reset(new VaskImsStreamingServer);
        // The empty braces zero the fields that are not set below.
        OrvekHttpServerParam param{};
        param.maxWorkers = o.maxWorkers;
        param.minWorkers = 1;
        param.idleTime = -1;
        param.stackSize = 0x100000;
        param.workerPriority = 127;
        param.acceptorPriority = 127;
        param.sendTimeout1 = o.sendTimeout1;
        param.sendTimeout2 = o.sendTimeout2;
        // The address structure takes non-const pointers, hence the casts on the option strings.
        VaskImsNwAddress address{const_cast<char*>(o.ip), const_cast<char*>(o.netmask), port_};
        int r = server_->Init(&param, factory, o.nac, "TestOS/1.0 UPnP/1.0 Test/1.0", o.info, o.root,
                              &address, 1, 5);
        // After a failed Init the object is kept, and a later Stop or the destructor still stops
        // and deletes it.
        if (r != 0)
            return r;
        return server_->Start();
    }
    void Stop()
    {
        if (server_) {
            server_->Stop();
            // Emptying the pointer makes a second Stop do nothing, so the destructor may follow an
            // explicit call.
            server_.reset();
        }
    }
    ~StreamingServer() { Stop(); }
    unsigned short Port() const { return port_; }
    VaskImsStreamingServer* Get() { return server_.get(); }

  private:
    std::unique_ptr<VaskImsStreamingServer> server_;
    unsigned short port_ = 0;
};

// One request on a new connection; the reply and whether the server closed afterwards.
inline nurbtest::Reply Exchange(unsigned short port, const std::string& request, bool* closed = nullptr,
                                bool head = false, int timeoutMs = 5000, int closeWaitMs = 3000)
{
    nurbtest::RawClient client;
    // EXPECT is used because ASSERT cannot return from a function with a result. After a failure
    // the caller gets whatever the reply holds by then.
    EXPECT_TRUE(client.Connect(port));
    EXPECT_TRUE(client.Send(request));
    nurbtest::Reply reply;
    EXPECT_TRUE(client.ReadReply(&reply, timeoutMs, head)) << request;
    // Waiting for the close can take up to closeWaitMs on a connection that stays open, so it is
    // done only when the caller asks.
    if (closed != nullptr)
        *closed = client.WaitClosed(closeWaitMs);
    return reply;
}

// Each extra field must bring its own CRLF, as in "Range: bytes=1000-\r\n", because the last CRLF
// added here is the blank line that ends the header.
inline std::string Get(const std::string& path, const std::string& fields = "",
                       const char* version = "HTTP/1.1", const char* method = "GET")
{
    return std::string(method) + " " + path + " " + version + "\r\nHost: h\r\n" + fields + "\r\n";
}

} // namespace orvektest

#endif
