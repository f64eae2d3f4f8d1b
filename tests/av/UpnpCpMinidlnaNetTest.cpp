// Browse and Search against an independent media server: Debian's minidlna in the far
// namespace of a veth pair, serving MP3s whose tags hold markup, quotes, ampersands and
// non-ASCII letters, and a JPEG, all written at test time. Our control point discovers it
// over SSDP and calls the ContentDirectory and ConnectionManager actions. Each failure names
// the step it happened in.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "../controlpoint/remote/RemoteNetSupport.h"
#include "PirlTestWait.h"
#include "PirlVethPeer.h"
#include "UpnpCdsObject.h"
#include "UpnpCdsResult.h"
#include "UpnpCpBrowseAction.h"
#include "UpnpCpGenericDevice.h"
#include "UpnpCpGetProtocolInfoAction.h"
#include "UpnpCpGetSearchCapabilitiesAction.h"
#include "UpnpCpGetSortCapabilitiesAction.h"
#include "UpnpCpGetSystemUpdateIDAction.h"
#include "UpnpCpSearchAction.h"
#include "UpnpGenericCP.h"

using namespace remotetest;

namespace
{

const char kServer[] = "/usr/sbin/minidlnad";
const char kUuid[] = "4d696e69-444c-164e-9d41-0000000000a1";
const char kCdsType[] = "urn:schemas-upnp-org:service:ContentDirectory";
const char kCmsType[] = "urn:schemas-upnp-org:service:ConnectionManager";

const unsigned char kJpeg[] = {
    0xff, 0xd8, 0xff, 0xe0, 0x00, 0x10, 0x4a, 0x46, 0x49, 0x46, 0x00, 0x01, 0x02, 0x00, 0x00, 0x01, 0x00,
    0x01, 0x00, 0x00, 0xff, 0xdb, 0x00, 0x43, 0x00, 0x08, 0x06, 0x06, 0x07, 0x06, 0x05, 0x08, 0x07, 0x07,
    0x07, 0x09, 0x09, 0x08, 0x0a, 0x0c, 0x14, 0x0d, 0x0c, 0x0b, 0x0b, 0x0c, 0x19, 0x12, 0x13, 0x0f, 0x14,
    0x1d, 0x1a, 0x1f, 0x1e, 0x1d, 0x1a, 0x1c, 0x1c, 0x20, 0x24, 0x2e, 0x27, 0x20, 0x22, 0x2c, 0x23, 0x1c,
    0x1c, 0x28, 0x37, 0x29, 0x2c, 0x30, 0x31, 0x34, 0x34, 0x34, 0x1f, 0x27, 0x39, 0x3d, 0x38, 0x32, 0x3c,
    0x2e, 0x33, 0x34, 0x32, 0xff, 0xdb, 0x00, 0x43, 0x01, 0x09, 0x09, 0x09, 0x0c, 0x0b, 0x0c, 0x18, 0x0d,
    0x0d, 0x18, 0x32, 0x21, 0x1c, 0x21, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32,
    0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32,
    0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32,
    0x32, 0x32, 0x32, 0x32, 0x32, 0xff, 0xc0, 0x00, 0x11, 0x08, 0x00, 0x10, 0x00, 0x10, 0x03, 0x01, 0x22,
    0x00, 0x02, 0x11, 0x01, 0x03, 0x11, 0x01, 0xff, 0xc4, 0x00, 0x1f, 0x00, 0x00, 0x01, 0x05, 0x01, 0x01,
    0x01, 0x01, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05,
    0x06, 0x07, 0x08, 0x09, 0x0a, 0x0b, 0xff, 0xc4, 0x00, 0xb5, 0x10, 0x00, 0x02, 0x01, 0x03, 0x03, 0x02,
    0x04, 0x03, 0x05, 0x05, 0x04, 0x04, 0x00, 0x00, 0x01, 0x7d, 0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05,
    0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61, 0x07, 0x22, 0x71, 0x14, 0x32, 0x81, 0x91, 0xa1, 0x08,
    0x23, 0x42, 0xb1, 0xc1, 0x15, 0x52, 0xd1, 0xf0, 0x24, 0x33, 0x62, 0x72, 0x82, 0x09, 0x0a, 0x16, 0x17,
    0x18, 0x19, 0x1a, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x43,
    0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x63, 0x64,
    0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a, 0x83, 0x84, 0x85,
    0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9a, 0xa2, 0xa3, 0xa4,
    0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3,
    0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe1,
    0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xea, 0xf1, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8,
    0xf9, 0xfa, 0xff, 0xc4, 0x00, 0x1f, 0x01, 0x00, 0x03, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
    0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0a,
    0x0b, 0xff, 0xc4, 0x00, 0xb5, 0x11, 0x00, 0x02, 0x01, 0x02, 0x04, 0x04, 0x03, 0x04, 0x07, 0x05, 0x04,
    0x04, 0x00, 0x01, 0x02, 0x77, 0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41,
    0x51, 0x07, 0x61, 0x71, 0x13, 0x22, 0x32, 0x81, 0x08, 0x14, 0x42, 0x91, 0xa1, 0xb1, 0xc1, 0x09, 0x23,
    0x33, 0x52, 0xf0, 0x15, 0x62, 0x72, 0xd1, 0x0a, 0x16, 0x24, 0x34, 0xe1, 0x25, 0xf1, 0x17, 0x18, 0x19,
    0x1a, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x43, 0x44, 0x45, 0x46, 0x47,
    0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68,
    0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88,
    0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7,
    0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6,
    0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe2, 0xe3, 0xe4, 0xe5,
    0xe6, 0xe7, 0xe8, 0xe9, 0xea, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa, 0xff, 0xda, 0x00,
    0x0c, 0x03, 0x01, 0x00, 0x02, 0x11, 0x03, 0x11, 0x00, 0x3f, 0x00, 0xf3, 0xfb, 0x1d, 0x0b, 0xa7, 0xc9,
    0x5d, 0x35, 0x86, 0x85, 0xd3, 0xe4, 0xae, 0x96, 0xc3, 0x42, 0xe9, 0xf2, 0x57, 0x4f, 0x63, 0xa1, 0x74,
    0xf9, 0x2b, 0x4c, 0x5e, 0x6b, 0xe6, 0x2e, 0x1f, 0xce, 0xf6, 0xd4, 0xff, 0xd9};

struct Track {
    const char* file;
    const char* title;
    const char* artist;
    const char* album;
};
const Track kTracks[] = {
    {"one.mp3", "Rock 'n' Roll & <b>Tags</b>", "O'Brien & S\xc3\xb8n", "\"Quotes\" & <Album>"},
    {"two.mp3", "\xc3\x9cn\xc3\xaf\x63\xc3\xb6\x64\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac", "A&amp;B", "x < y > z"},
};

void Put32Synchsafe(std::string& out, size_t n)
{
    out += static_cast<char>((n >> 21) & 0x7f);
    out += static_cast<char>((n >> 14) & 0x7f);
    out += static_cast<char>((n >> 7) & 0x7f);
    out += static_cast<char>(n & 0x7f);
}

// An ID3v2.4 tag with UTF-8 text frames, then MPEG-1 layer III frames of silence.
std::string Mp3(const Track& t)
{
    std::string frames;
    for (auto f : {std::make_pair("TIT2", t.title), std::make_pair("TPE1", t.artist),
                   std::make_pair("TALB", t.album)}) {
        std::string data = std::string("\x03", 1) + f.second;
        frames += f.first;
        Put32Synchsafe(frames, data.size());
        frames += std::string("\0\0", 2) + data;
    }
    std::string mp3 = std::string("ID3\x04\0\0", 6);
    Put32Synchsafe(mp3, frames.size());
    mp3 += frames;
    for (int i = 0; i < 64; ++i) {
        std::string frame(417, '\0'); // 128 kbit/s, 44.1 kHz, no padding
        frame[0] = '\xff';
        frame[1] = '\xfb';
        frame[2] = '\x90';
        frame[3] = '\x64';
        mp3 += frame;
    }
    return mp3;
}

bool Write(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

struct Page {
    int rc = -1;
    std::unique_ptr<UpnpCdsResult> result;
    uint32_t returned = 0;
    uint32_t total = 0;
};

Page Browse(UpnpCpService* cds, const char* id, UpnpCdsBrowseFlag flag, uint32_t start, uint32_t count)
{
    Page page;
    UpnpCpBrowseAction a(cds, id, flag, VaskCsvString("*"), start, count, VaskCsvString(1));
    page.rc = a.Execute();
    page.result.reset(a.GetResult());
    page.returned = a.GetNumberReturned();
    page.total = a.GetTotalMatches();
    return page;
}

std::string Text(const char* text)
{
    return text != nullptr ? text : "(null)";
}

// Every object of a page has a title and a class; every item a res with protocolInfo.
void CheckPage(const std::string& step, const Page& page)
{
    ASSERT_EQ(0, page.rc) << step;
    ASSERT_TRUE(page.result) << step;
    EXPECT_EQ(static_cast<uint32_t>(page.result->GetCount()), page.returned) << step;
    // 0 is the ContentDirectory's "cannot tell"; this server answers it for "0".
    if (page.total != 0) {
        EXPECT_GE(page.total, page.returned) << step;
    }
    for (int i = 0; i < page.result->GetCount(); ++i) {
        const UpnpAvObject* o = page.result->GetObject(i);
        ASSERT_NE(nullptr, o) << step;
        EXPECT_NE(nullptr, o->GetPropertyValue("dc:title", 0)) << step << " object " << i;
        const char* cls = o->GetPropertyValue("upnp:class", 0);
        ASSERT_NE(nullptr, cls) << step << " object " << i;
        if (std::string(o->getTagName()) == "item") {
            EXPECT_NE(nullptr, o->GetPropertyAttributeValue("res", "protocolInfo", 0))
                << step << " item " << Text(o->GetAttributeValue("id"));
        }
    }
}

class MinidlnaNet : public DaemonFixture
{
  protected:
    void TearDown() override
    {
        if (m_cp) {
            m_cp->Stop();
            m_cp.reset();
        }
        if (m_server > 0) {
            kill(m_server, SIGTERM);
            if (PirlVethPeer::Wait(m_server, 10000) < 0) {
                ADD_FAILURE() << "minidlnad did not stop";
            }
        }
        DaemonFixture::TearDown();
        if (!m_dir.empty()) {
            std::string rm = "rm -rf '" + m_dir + "'";
            (void)system(rm.c_str());
        }
    }

    std::string m_dir;
    pid_t m_server = -1;
    std::unique_ptr<UpnpGenericCP> m_cp;
};

TEST_F(MinidlnaNet, BrowseAndSearchAnIndependentServer)
{
    if (access(kServer, X_OK) != 0) {
        GTEST_SKIP() << "minidlna is not installed (scripts/install-deps.sh)";
    }
    PirlVethPeer peer(0);
    ASSERT_TRUE(peer.Up()) << peer.Error();

    // Step: the server's files, configuration, database and log in a directory of their own.
    char dir[] = "/tmp/pirl-minidlna-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(dir)) << "step: temporary directory";
    m_dir = dir;
    for (const char* sub : {"/music", "/photo", "/db", "/log"}) {
        ASSERT_EQ(0, mkdir((m_dir + sub).c_str(), 0700)) << "step: " << sub;
    }
    for (const Track& t : kTracks) {
        ASSERT_TRUE(Write(m_dir + "/music/" + t.file, Mp3(t))) << "step: writing " << t.file;
    }
    ASSERT_TRUE(
        Write(m_dir + "/photo/pixel.jpg", std::string(reinterpret_cast<const char*>(kJpeg), sizeof kJpeg)));
    const std::string conf = m_dir + "/minidlna.conf";
    ASSERT_TRUE(
        Write(conf, "media_dir=A," + m_dir + "/music\nmedia_dir=P," + m_dir + "/photo\ndb_dir=" + m_dir +
                        "/db\nlog_dir=" + m_dir + "/log\nport=8200\nnetwork_interface=" + peer.PeerIf() +
                        "\nfriendly_name=Pirl Test Server\ninotify=no\nnotify_interval=2\nuuid=" + kUuid +
                        "\nstrict_dlna=no\n"));

    // Step: minidlnad in the foreground in the far namespace (exec'd at once, no threads).
    const std::string pidFile = m_dir + "/minidlna.pid";
    const std::string logFile = m_dir + "/log/stdout.txt";
    m_server = peer.StartInPeer([&] {
        int fd = open(logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd >= 0) {
            dup2(fd, 1);
            dup2(fd, 2);
        }
        execl(kServer, "minidlnad", "-S", "-f", conf.c_str(), "-P", pidFile.c_str(),
              static_cast<char*>(nullptr));
        return 127;
    });
    ASSERT_GT(m_server, 0) << "step: starting minidlnad";

    // Step: discovery over SSDP on the veth pair.
    ASSERT_EQ(0, UpnpGenericCP::AddNwIf(peer.LocalIf().c_str(), nullptr));
    ASSERT_EQ(0, UpnpGenericCP::Enable(peer.LocalIf().c_str(), nullptr));
    m_cp.reset(new UpnpGenericCP(false));
    ASSERT_EQ(0, m_cp->Start());
    const std::string udn = std::string("uuid:") + kUuid;
    std::unique_ptr<UpnpCpGenericDevice> root;
    int error = 0;
    bool found = PirlWaitUntil(
        [&] {
            if (!m_cp->IsAvailable(udn.c_str())) {
                m_cp->RefreshDeviceList(1, "urn:schemas-upnp-org:device:MediaServer:1", nullptr);
                return false;
            }
            root.reset(m_cp->GetDevice(udn.c_str(), &error));
            return root != nullptr;
        },
        30000, 200);
    ASSERT_TRUE(found) << "step: discovering the server (last error " << error << ")";
    UpnpCpService* cds = root->GetService(kCdsType, 1);
    UpnpCpService* cms = root->GetService(kCmsType, 1);
    ASSERT_NE(nullptr, cds) << "step: its ContentDirectory";
    ASSERT_NE(nullptr, cms) << "step: its ConnectionManager";

    // Step: capabilities and protocol information.
    UpnpCpGetSearchCapabilitiesAction searchCaps(cds);
    ASSERT_EQ(0, searchCaps.Execute()) << "step: GetSearchCapabilities";
    std::unique_ptr<VaskCsvString> caps(searchCaps.GetSearchCaps());
    ASSERT_TRUE(caps);
    UpnpCpGetSortCapabilitiesAction sortCaps(cds);
    ASSERT_EQ(0, sortCaps.Execute()) << "step: GetSortCapabilities";
    std::unique_ptr<VaskCsvString> sorts(sortCaps.GetSortCaps());
    EXPECT_TRUE(sorts);
    UpnpCpGetSystemUpdateIDAction updateId(cds);
    ASSERT_EQ(0, updateId.Execute()) << "step: GetSystemUpdateID";
    UpnpCpGetProtocolInfoAction protocolInfo(cms);
    ASSERT_EQ(0, protocolInfo.Execute()) << "step: GetProtocolInfo";
    std::unique_ptr<VaskCsvString> source(protocolInfo.GetSource());
    ASSERT_TRUE(source);
    EXPECT_TRUE(source->GetCount() > 0) << "step: GetProtocolInfo Source";
    bool mpeg = false;
    for (int i = 0; i < source->GetCount(); ++i) {
        mpeg = mpeg || std::string(source->GetElement(i)).find("audio/mpeg") != std::string::npos;
    }
    EXPECT_TRUE(mpeg) << "step: GetProtocolInfo lists audio/mpeg";

    // Step: the tree from "0" down to the items, once the scan has put both tracks in.
    std::vector<std::string> titles;
    std::string trackId;
    int photos = 0;
    bool scanned = PirlWaitUntil(
        [&] {
            titles.clear();
            photos = 0;
            std::vector<std::string> pending = {"0"};
            std::set<std::string> seen;
            int calls = 0;
            while (!pending.empty() && calls < 200) {
                std::string id = pending.back();
                pending.pop_back();
                if (!seen.insert(id).second) {
                    continue;
                }
                ++calls;
                Page page = Browse(cds, id.c_str(), UPNP_CDS_BROWSE_DIRECT_CHILDREN, 0, 100);
                CheckPage("step: Browse " + id, page);
                if (!page.result) {
                    return true; // the failure is reported; stop waiting
                }
                for (int i = 0; i < page.result->GetCount(); ++i) {
                    const UpnpAvObject* o = page.result->GetObject(i);
                    const std::string child = Text(o->GetAttributeValue("id"));
                    const std::string cls = Text(o->GetPropertyValue("upnp:class", 0));
                    if (std::string(o->getTagName()) == "container") {
                        pending.push_back(child);
                    } else if (cls.find("object.item.audioItem") == 0) {
                        titles.push_back(Text(o->GetPropertyValue("dc:title", 0)));
                        trackId = child;
                    } else if (cls.find("object.item.imageItem") == 0) {
                        ++photos;
                    }
                }
            }
            std::set<std::string> distinct(titles.begin(), titles.end());
            return distinct.size() >= 2 && photos > 0;
        },
        30000, 500);
    ASSERT_FALSE(HasFailure()) << "step: browsing the tree";
    ASSERT_TRUE(scanned) << "step: waiting for the server's scan (" << titles.size() << " tracks, " << photos
                         << " photos)";
    std::set<std::string> distinct(titles.begin(), titles.end());
    for (const Track& t : kTracks) {
        EXPECT_EQ(1u, distinct.count(t.title)) << "step: the tags arrive intact: " << t.title;
    }

    // Step: BrowseMetadata of one item, with its artist and album as tagged.
    Page meta = Browse(cds, trackId.c_str(), UPNP_CDS_BROWSE_METADATA, 0, 0);
    CheckPage("step: BrowseMetadata " + trackId, meta);
    ASSERT_EQ(1, meta.result->GetCount()) << "step: BrowseMetadata";
    const UpnpAvObject* item = meta.result->GetObject(0);
    bool matched = false;
    for (const Track& t : kTracks) {
        if (Text(item->GetPropertyValue("dc:title", 0)) == t.title) {
            matched = true;
            EXPECT_EQ(t.artist, Text(item->GetPropertyValue("upnp:artist", 0)))
                << "step: BrowseMetadata artist";
            EXPECT_EQ(t.album, Text(item->GetPropertyValue("upnp:album", 0))) << "step: BrowseMetadata album";
        }
    }
    EXPECT_TRUE(matched) << "step: BrowseMetadata title";

    // Step: paging the root one object at a time, as many as the page without a limit gave.
    Page whole = Browse(cds, "0", UPNP_CDS_BROWSE_DIRECT_CHILDREN, 0, 0);
    CheckPage("step: paging, the whole root", whole);
    ASSERT_TRUE(whole.result);
    std::vector<std::string> expected, paged;
    for (int i = 0; i < whole.result->GetCount(); ++i) {
        expected.push_back(Text(whole.result->GetObject(i)->GetAttributeValue("id")));
    }
    for (uint32_t start = 0; start < expected.size(); ++start) {
        Page page = Browse(cds, "0", UPNP_CDS_BROWSE_DIRECT_CHILDREN, start, 1);
        CheckPage("step: paging at " + std::to_string(start), page);
        ASSERT_EQ(1u, page.returned) << "step: paging at " << start;
        paged.push_back(Text(page.result->GetObject(0)->GetAttributeValue("id")));
    }
    EXPECT_EQ(expected, paged) << "step: paging gives the objects in order";

    // Step: a Search by class, where the server allows it.
    if (caps->IsIncluded("upnp:class") || caps->IsIncluded("*")) {
        UpnpCpSearchAction search(cds, "0", "upnp:class derivedfrom \"object.item.audioItem\"",
                                  VaskCsvString("*"), 0, 100, VaskCsvString(1));
        Page found;
        found.rc = search.Execute();
        found.result.reset(search.GetResult());
        found.returned = search.GetNumberReturned();
        found.total = search.GetTotalMatches();
        CheckPage("step: Search by class", found);
        EXPECT_EQ(2u, found.returned) << "step: Search by class finds both tracks";
    }
}

} // namespace
