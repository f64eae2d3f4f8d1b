// Streaming real files: uploads through the real upload mediator, and downloads fetched by
// an independent client (curl), each body compared with the file's bytes.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "OrvekStreamingTestSupport.h"
#include "PirlFileContentHandler.h"
#include "PirlScriptedMsDb.h"
#include "PirlTestFile.h"
#include "PirlTestMediator.h"
#include "PirlVethPeer.h"
#include "VaskImsMediatorCdsInterface.h"
#include "VaskImsMediatorFacade.h"

using namespace orvektest;

namespace
{

// Runs a real streaming server over a temporary directory and checks uploads and downloads byte
// for byte against files on disk. SetUp builds the directory, the scripted database and the
// mediator before it starts the server, and TearDown undoes this in reverse. An upload has to be
// announced through Register first, which tells the database and the mediator about the path; the
// raw client then posts the body. For downloads, MakeItem writes a patterned file and returns its
// bytes, and Curl fetches it for comparison.
class FileStreamingNetTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        PIRL_REQUIRE_PRIVATE_NETNS();
        // mkdtemp writes the chosen name into its argument, so this must be a writable array and
        // not a string literal.
        char tmpl[] = "/tmp/pirl-stream-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(tmpl));
        root_ = tmpl;
        // mkdir creates one level only, so the parent has to come before upload.
        mkdir((root_ + "/dlna").c_str(), 0700);
        mkdir((root_ + "/dlna/upload").c_str(), 0700);
        action_.SetDb(&db_);
        action_.m_root = root_;
        mediator_.reset(new PirlTestMediatorFactory(&action_));
        ASSERT_EQ(0, mediator_->Initialize());
        ServerOptions o;
        // The option holds a bare pointer into root_, so root_ must not change while the server
        // may use it.
        o.root = root_.c_str();
        ASSERT_EQ(0, server_.Start(&files_, o));
    }
    // GoogleTest also calls this when SetUp stopped early, so server and mediator may not exist
    // yet; Stop and reset both accept that.
    void TearDown() override
    {
        // The server goes first, so the mediator and the files are still there for as long as it
        // can serve a request.
        server_.Stop();
        mediator_.reset();
        std::string command = "rm -rf '" + root_ + "'";
        EXPECT_EQ(0, system(command.c_str()));
    }
    // An item of n bytes that no two offsets share the same pattern in.
    std::string MakeItem(const std::string& name, size_t n)
    {
        std::string data(n, '\0');
        // The i / 251 term breaks the 256-byte cycle that the product alone would have: byte 0 is
        // 0 and byte 256 is 1. A body sent from a wrong offset therefore shows up in the
        // comparison.
        for (size_t i = 0; i < n; ++i)
            data[i] = char((i * 7919 + i / 251) & 0xff);
        // The temporary stream is closed at the end of this statement, so the file is complete on
        // disk before a request can ask for it.
        std::ofstream(root_ + "/" + name, std::ios::binary) << data;
        return data;
    }
    // CreateObject's side: the database object and the mediator registration.
    void Register(const std::string& importPath)
    {
        // The ASSERTs below leave only this helper, not the calling test.
        PirlTestRegistObject object;
        PirlSetText(object.m_importPath, importPath);
        unsigned char id[MDB_TEXT_SIZE];
        ASSERT_EQ(0, db_.CreateUploadObject(&object, nullptr, &id, nullptr));
        VaskImsMediatorCdsInterface cds(VaskImsMediatorFacade::GetInstance()->GetClient());
        // The id the database just filled in ties the mediator's entry to the same object. The
        // import path is the one in the URL; the local path puts root_ in front of it.
        ASSERT_EQ(0, cds.SetCreateObjectInfo(PirlText(id).c_str(), importPath.c_str(),
                                             (root_ + importPath).c_str(), nullptr));
    }
    // curl's body for the URL path with the given extra arguments; empty when curl failed.
    std::string Curl(const std::string& path, const std::string& arguments, std::string* head = nullptr)
    {
        std::string out = root_ + "/curl.out";
        std::string headers = root_ + "/curl.head";
        // The proxy option keeps an environment setting from diverting the loopback request. The
        // path sits in single quotes and must not contain one; the arguments are pasted in as they
        // are, so callers do their own quoting.
        std::string command = "curl -s -S --noproxy '*' --max-time 20 -o '" + out + "' -D '" + headers +
                              "' " + arguments + " 'http://127.0.0.1:" + std::to_string(server_.Port()) +
                              path + "'";
        // Without -f curl exits with 0 for an HTTP error status too, so such an answer has to be
        // caught by the caller's check of body or headers.
        int rc = system(command.c_str());
        if (rc != 0) {
            ADD_FAILURE() << command << " -> " << rc;
            return "";
        }
        if (head != nullptr)
            *head = PirlReadFile(headers);
        return PirlReadFile(out);
    }

    std::string root_;
    PirlScriptedMsDb db_;
    PirlTestMediatorAction action_;
    std::unique_ptr<PirlTestMediatorFactory> mediator_;
    PirlFileContentFactory files_{100000}; // bytes per second of the time seek
    // Declared last and so destroyed first, while the factory it was started with still exists.
    StreamingServer server_;
};

TEST_F(FileStreamingNetTest, UploadThroughTheMediator)
{
    Register("/dlna/upload/new.mp3");
    // MakeItem with length 0 returns an empty string, so the body is 70000 + 3 = 70003 bytes.
    const std::string body = MakeItem("unused", 0) + std::string(70000, 'u') + "end";
    nurbtest::RawClient client;
    ASSERT_TRUE(client.Connect(server_.Port()));
    // Only the header goes out here. The body is held back until the interim reply arrives, which
    // proves that the server answers Expect before it has seen any content.
    ASSERT_TRUE(client.Send("POST /dlna/upload/new.mp3 HTTP/1.1\r\nHost: h\r\nExpect: 100-continue\r\n"
                            "Content-Length: " +
                            std::to_string(body.size()) + "\r\n\r\n"));
    nurbtest::Reply interim;
    ASSERT_TRUE(client.ReadReply(&interim, 5000, true));
    EXPECT_EQ("HTTP/1.1 100 Continue", interim.statusLine);
    EXPECT_TRUE(interim.fields.empty());
    ASSERT_TRUE(client.Send(body));
    nurbtest::Reply reply;
    ASSERT_TRUE(client.ReadReply(&reply));
    EXPECT_EQ(200, reply.status);
    EXPECT_STREQ("0", reply.Field("Content-Length"));
    EXPECT_EQ(nullptr, reply.Field("Content-Type"));
    EXPECT_EQ(body, PirlReadFile(root_ + "/dlna/upload/new.mp3"));
    ASSERT_EQ(1u, db_.Uploads().size());
    EXPECT_TRUE(db_.Uploads()[0].complete);
    // A finished upload leaves the mediator's list, and the first case below shows that the path
    // then takes no second one.
    EXPECT_EQ(0u, mediator_->GetUploadList()->GetCount());

    // The same path again, a path never registered, and a partial upload.
    Register("/dlna/upload/part.mp3");
    struct Case {
        const char* what;
        std::string request;
        int status;
    };
    const Case cases[] = {
        {"done already", "POST /dlna/upload/new.mp3 HTTP/1.1\r\nHost: h\r\nContent-Length: 1\r\n\r\nx", 403},
        {"never registered", "POST /dlna/upload/other.mp3 HTTP/1.1\r\nHost: h\r\nContent-Length: 1\r\n\r\nx",
         403},
        {"partial",
         "POST /dlna/upload/part.mp3 HTTP/1.1\r\nHost: h\r\nContent-Range: bytes 0-0/2\r\n"
         "Content-Length: 1\r\n\r\nx",
         406},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.status, Exchange(server_.Port(), c.request).status) << c.what;
    // The refused request must not leave a file behind either.
    EXPECT_NE(0, access((root_ + "/dlna/upload/other.mp3").c_str(), F_OK));
}

TEST_F(FileStreamingNetTest, CurlFetchesWholeItemsRangesAndTimeSeeks)
{
    // A missing curl skips the test instead of failing it.
    if (system("curl --version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "curl is not installed (scripts/install-deps.sh installs it)";
    const std::string chunked = MakeItem("chunked.mpg", 300000);
    const std::string length = MakeItem("length.mpg", 250001);
    std::string head;
    EXPECT_EQ(chunked, Curl("/chunked.mpg", "", &head));
    EXPECT_NE(std::string::npos, head.find("Transfer-Encoding: chunked\r\n")) << head;
    EXPECT_EQ(length, Curl("/length.mpg", "", &head));
    EXPECT_NE(std::string::npos, head.find("Content-Length: 250001\r\n")) << head;
    // Both ends of a byte range are inclusive: 149999 - 100000 + 1 = 50000 bytes.
    EXPECT_EQ(length.substr(100000, 50000), Curl("/length.mpg", "-r 100000-149999", &head));
    EXPECT_NE(std::string::npos, head.find("HTTP/1.1 206 ")) << head;
    EXPECT_EQ(chunked.substr(1000), Curl("/chunked.mpg", "-r 1000-"));
    // 1.5 s at 100000 bytes per second.
    EXPECT_EQ(length.substr(150000), Curl("/length.mpg", "-H 'TimeSeekRange.dlna.org: npt=1.5-'", &head));
    // The expected total is 2.000 because 250001 bytes at 100000 per second count as whole seconds
    // here. The byte end 250000 is the last offset, one less than the size.
    EXPECT_NE(std::string::npos,
              head.find("TimeSeekRange.dlna.org: npt=1.500-/2.000 bytes=150000-250000/250001"))
        << head;
    // The end time is exclusive in bytes: 1 s to 2 s gives offsets 100000 to 199999.
    EXPECT_EQ(chunked.substr(100000, 100000), Curl("/chunked.mpg", "-H 'TimeSeekRange.dlna.org: npt=1-2'"));
}

} // namespace
