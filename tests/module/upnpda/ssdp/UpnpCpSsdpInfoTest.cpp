// The three SSDP datagram readers (NOTIFY, search response, M-SEARCH) over one table, the
// cache-control rule, and the process-wide list of devices that answered with X-AV values.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "UpnpCpSsdpInfo.h"
#include "UpnpDevSsdpInfo.h"
#include "UpnpStatus.h"

namespace
{

// Builds SSDP datagrams as text, passes them to the parsers and compares the error code, the
// presence of a record and its fields with what is expected. The small builders supply well-formed
// defaults, so a row replaces or drops just the headers it is about. The list tests go through the
// search-response parser as well, but look at static state that outlives a record: the list and
// the flag that enables it. Their fixture resets both after each test and walks the list under its
// mutex.
const char kSender[] = "198.18.0.2";

sockaddr_in sender(int port = 1900)
{
    sockaddr_in a;
    memset(&a, 0, sizeof a);
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    inet_pton(AF_INET, kSender, &a.sin_addr);
    return a;
}

// A head from its lines; a null entry is left out.
std::string head(const std::vector<const char*>& lines)
{
    std::string text;
    for (const char* line : lines) {
        if (line != nullptr) {
            text += line;
            text += "\r\n";
        }
    }
    // The extra CRLF is the empty line that ends the head; the table expects a datagram without it
    // to be refused.
    return text + "\r\n";
}

// The arguments are whole header lines, and nullptr drops one. They are positional, so a row that
// changes the USN has to spell out the cache and location lines before it.
std::string alive(const char* cache = "CACHE-CONTROL: max-age=1800",
                  const char* location = "LOCATION: http://198.18.0.2:8080/desc.xml",
                  const char* usn = "USN: uuid:dev1::upnp:rootdevice",
                  const char* server = "SERVER: X/1 UPnP/1.0 Y/1")
{
    return head({"NOTIFY * HTTP/1.1", "HOST: 239.255.255.250:1900", cache, location, "NT: upnp:rootdevice",
                 "NTS: ssdp:alive", server, usn});
}

// The max-age of 900 differs from the 1800 of alive(). The extra line is left out by default; the
// list tests use it for X-AV-Server-Info.
std::string response(const char* ext = "EXT:", const char* usn = "USN: uuid:dev1::upnp:rootdevice",
                     const char* extra = nullptr)
{
    return head({"HTTP/1.1 200 OK", "CACHE-CONTROL: max-age=900", ext, "LOCATION: http://198.18.0.2:80/d.xml",
                 "SERVER: X/1 UPnP/1.0 Y/1", "ST: upnp:rootdevice", usn, extra});
}

// A row can change the case of a header name as well as its value, because it passes the complete
// line: "man: ssdp:discover" is expected to work like the upper-case, quoted default.
std::string search(const char* host = "HOST: 239.255.255.250:1900",
                   const char* man = "MAN: \"ssdp:discover\"", const char* mx = "MX: 3",
                   const char* st = "ST: ssdp:all")
{
    return head({"M-SEARCH * HTTP/1.1", host, man, mx, st});
}

// A datagram as the 1473-byte receive buffer holds it: cut at 1472 bytes.
std::string oversized(std::string text)
{
    // The padding goes straight after the start line. For alive() that is 19 bytes of start line
    // plus 1507 of padding, already past 1472, so the cut falls inside the padding and the real
    // headers and the empty line are lost.
    std::string padding = "X-PAD: " + std::string(1500, 'p');
    text.insert(text.find("\r\n") + 2, padding + "\r\n");
    return text.substr(0, 1472);
}

enum Reader { kAdvertisement, kResponse, kSearch };

// A refused row can end at its error, because the loop compares no fields without a record. In an
// accepted advertisement or response row, a field left at nullptr is an expectation too: the
// getter must return null.
struct Case {
    const char* name;
    Reader reader;
    std::string text;
    int error;
    const char* udn = nullptr;
    const char* deviceType = nullptr;
    const char* serviceType = nullptr;
    int maxAge = 0; // the record's max-age, or the M-SEARCH's MX
};

TEST(UpnpSsdpReaders, Table)
{
    // Limits the rows pin down: 18000000000 has eleven digits and 9999999999 exceeds 2147483647,
    // so both are refused, while an MX of 300 is accepted and lowered to 120. The USN part after
    // :: becomes the service type or the device type according to its urn, and upnp:rootdevice
    // becomes neither. An accepted byebye reports -1 as its max-age. A body of 1000 bytes after
    // the empty line changes nothing.
    const Case cases[] = {
        {"alive", kAdvertisement, alive(), 0, "uuid:dev1", nullptr, nullptr, 1800},
        {"no-cache then spaced max-age", kAdvertisement, alive("CACHE-CONTROL: no-cache, max-age = 1800"), 0,
         "uuid:dev1", nullptr, nullptr, 1800},
        {"eleven digits", kAdvertisement, alive("CACHE-CONTROL: max-age=18000000000"), VASK_ERR_MALFORMED},
        {"ten digits beyond int32", kAdvertisement, alive("CACHE-CONTROL: max-age=9999999999"),
         VASK_ERR_MALFORMED},
        {"no max-age", kAdvertisement, alive("CACHE-CONTROL: no-cache"), VASK_ERR_MALFORMED},
        {"upper-case max-age", kAdvertisement, alive("CACHE-CONTROL: MAX-AGE=1800"), VASK_ERR_MALFORMED},
        {"no cache-control", kAdvertisement, alive(nullptr), VASK_ERR_MALFORMED},
        {"USN without ::", kAdvertisement,
         alive("CACHE-CONTROL: max-age=60", "LOCATION: http://198.18.0.2:8080/desc.xml", "USN: uuid:dev1"), 0,
         "uuid:dev1", nullptr, nullptr, 60},
        {"USN of a service", kAdvertisement,
         alive("CACHE-CONTROL: max-age=60", "LOCATION: http://198.18.0.2:8080/desc.xml",
               "USN: uuid:dev1::urn:schemas-upnp-org:service:ContentDirectory:1"),
         0, "uuid:dev1", nullptr, "urn:schemas-upnp-org:service:ContentDirectory:1", 60},
        {"USN of a device type", kAdvertisement,
         alive("CACHE-CONTROL: max-age=60", "LOCATION: http://198.18.0.2:8080/desc.xml",
               "USN: uuid:dev1::urn:schemas-upnp-org:device:MediaServer:1"),
         0, "uuid:dev1", "urn:schemas-upnp-org:device:MediaServer:1", nullptr, 60},
        {"LOCATION names a host", kAdvertisement,
         alive("CACHE-CONTROL: max-age=60", "LOCATION: http://localhost:8080/desc.xml"), VASK_ERR_MALFORMED},
        {"LOCATION on another address", kAdvertisement,
         alive("CACHE-CONTROL: max-age=60", "LOCATION: http://198.18.0.9:8080/desc.xml"), VASK_ERR_MALFORMED},
        {"no SERVER", kAdvertisement,
         alive("CACHE-CONTROL: max-age=60", "LOCATION: http://198.18.0.2:8080/d.xml",
               "USN: uuid:dev1::upnp:rootdevice", nullptr),
         VASK_ERR_MALFORMED},
        {"byebye without LOCATION, CACHE-CONTROL and SERVER", kAdvertisement,
         head({"NOTIFY * HTTP/1.1", "HOST: 239.255.255.250", "NT: upnp:rootdevice", "NTS: ssdp:byebye",
               "USN: uuid:dev1::upnp:rootdevice"}),
         0, "uuid:dev1", nullptr, nullptr, -1},
        {"unknown NTS", kAdvertisement,
         head({"NOTIFY * HTTP/1.1", "HOST: 239.255.255.250", "NT: x", "NTS: ssdp:update", "USN: uuid:a"}),
         VASK_ERR_MALFORMED},
        {"other host", kAdvertisement,
         head({"NOTIFY * HTTP/1.1", "HOST: 239.255.255.250:80", "NT: x", "NTS: ssdp:byebye", "USN: uuid:a"}),
         VASK_ERR_MALFORMED},
        {"no empty line", kAdvertisement,
         "NOTIFY * HTTP/1.1\r\nHOST: 239.255.255.250\r\nNTS: ssdp:byebye\r\n", VASK_ERR_MALFORMED},
        {"empty line past byte 1472", kAdvertisement, oversized(alive()), VASK_ERR_MALFORMED},
        {"empty line within 1472 bytes", kAdvertisement, alive() + std::string(1000, 'b'), 0, "uuid:dev1",
         nullptr, nullptr, 1800},
        {"response", kResponse, response(), 0, "uuid:dev1", nullptr, nullptr, 900},
        {"response with EXT x", kResponse, response("EXT: x"), VASK_ERR_MALFORMED},
        {"response without EXT", kResponse, response(nullptr), VASK_ERR_MALFORMED},
        {"response 404", kResponse, "HTTP/1.1 404 Not Found\r\n\r\n", VASK_ERR_MALFORMED},
        {"response past byte 1472", kResponse, oversized(response()), VASK_ERR_MALFORMED},
        {"M-SEARCH", kSearch, search(), 0, nullptr, nullptr, nullptr, 3},
        {"Host without port", kSearch, search("HOST: 239.255.255.250"), 0, nullptr, nullptr, nullptr, 3},
        {"Host with another port", kSearch, search("HOST: 239.255.255.250:80"), VASK_ERR_MALFORMED},
        {"unquoted MAN", kSearch, search("Host: 239.255.255.250:1900", "man: ssdp:discover"), 0, nullptr,
         nullptr, nullptr, 3},
        {"other MAN", kSearch, search("HOST: 239.255.255.250", "MAN: \"ssdp:update\""), VASK_ERR_MALFORMED},
        {"MX 0", kSearch, search("HOST: 239.255.255.250", "MAN: ssdp:discover", "MX: 0"), VASK_ERR_MALFORMED},
        {"MX 300", kSearch, search("HOST: 239.255.255.250", "MAN: ssdp:discover", "MX: 300"), 0, nullptr,
         nullptr, nullptr, 120},
        {"MX not a number", kSearch, search("HOST: 239.255.255.250", "MAN: ssdp:discover", "MX: 3s"),
         VASK_ERR_MALFORMED},
        {"no ST", kSearch, search("HOST: 239.255.255.250", "MAN: ssdp:discover", "MX: 1", nullptr),
         VASK_ERR_MALFORMED},
        {"NOTIFY to the search reader", kSearch, alive(), VASK_ERR_MALFORMED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The row is const, so the parser gets a writable copy, closed with a NUL because no
        // length is passed along.
        std::vector<char> text(c.text.begin(), c.text.end());
        text.push_back('\0');
        // Starting at -1 makes the accepted rows prove that the parser stores 0 itself.
        int error = -1;
        if (c.reader == kSearch) {
            std::unique_ptr<UpnpDevSsdpInfo> record(
                UpnpDevSsdpInfo::ParseSearchRequest(text.data(), sender(5000), &error));
            EXPECT_EQ(c.error, error);
            // Error and record must agree: a record comes back exactly when the error is 0. A
            // mismatch ends the whole test, so later rows are not run.
            ASSERT_EQ(c.error == 0, record != nullptr);
            if (record) {
                EXPECT_EQ(c.maxAge, record->GetMX());
                EXPECT_STREQ(kSender, record->GetIpAddress());
                EXPECT_EQ(5000, record->GetPort());
            }
            // A search record has no UDN, LOCATION or max-age to compare, so the checks below are
            // for the other two readers.
            continue;
        }
        std::unique_ptr<UpnpCpSsdpInfo> record(
            c.reader == kAdvertisement ? UpnpCpSsdpInfo::ParseAdvertisement(text.data(), sender(), &error)
                                       : UpnpCpSsdpInfo::ParseSearchResponse(text.data(), sender(), &error));
        EXPECT_EQ(c.error, error);
        ASSERT_EQ(c.error == 0, record != nullptr);
        if (!record) {
            continue;
        }
        // EXPECT_STREQ accepts two null pointers as equal but not null against an empty string, so
        // an absent type has to be reported as null.
        EXPECT_STREQ(c.udn, record->GetUDN());
        EXPECT_STREQ(c.deviceType, record->GetDeviceType());
        EXPECT_STREQ(c.serviceType, record->GetServiceType());
        EXPECT_EQ(c.maxAge, record->GetExpireTime());
        ASSERT_NE(nullptr, record->GetDeviceAddress());
        EXPECT_STREQ(kSender, record->GetDeviceAddress()->GetIpAddress());
        // This is the port the datagram came from, not the 8080 or 80 in LOCATION.
        EXPECT_EQ(1900, record->GetDeviceAddress()->GetPort());
        // The datagram spells the name USN, so the lookup has to ignore case.
        EXPECT_NE(nullptr, record->GetHeader("usn"));
    }
}

TEST(UpnpSsdpReaders, KindsAndHeaders)
{
    std::string a = alive();
    // The readers also have to work with a null error pointer; this test passes null to both.
    std::unique_ptr<UpnpCpSsdpInfo> record(UpnpCpSsdpInfo::ParseAdvertisement(&a[0], sender(), nullptr));
    ASSERT_TRUE(record);
    EXPECT_EQ(UpnpCpSsdpInfo::NOTIFICATION_ALIVE, record->GetNotificationType());
    EXPECT_STREQ("http://198.18.0.2:8080/desc.xml", record->GetLocation());
    EXPECT_STREQ("upnp:rootdevice", record->GetHeader("nt"));
    std::string r = response();
    record.reset(UpnpCpSsdpInfo::ParseSearchResponse(&r[0], sender(), nullptr));
    ASSERT_TRUE(record);
    EXPECT_EQ(UpnpCpSsdpInfo::NOTIFICATION_SEARCH_RESPONSE, record->GetNotificationType());
    char udn[] = "uuid:gone";
    char type[] = "urn:schemas-upnp-org:device:MediaServer:1";
    // This record is made from a UDN and a type instead of a datagram, so it has no sender address
    // and no LOCATION, and its max-age is -1 as for a received byebye.
    record.reset(UpnpCpSsdpInfo::CreateByebye(udn, type));
    ASSERT_TRUE(record);
    EXPECT_EQ(UpnpCpSsdpInfo::NOTIFICATION_BYEBYE, record->GetNotificationType());
    EXPECT_STREQ("uuid:gone", record->GetUDN());
    EXPECT_STREQ(type, record->GetDeviceType());
    EXPECT_EQ(-1, record->GetExpireTime());
    EXPECT_EQ(nullptr, record->GetDeviceAddress());
    EXPECT_EQ(nullptr, record->GetLocation());
}

TEST(UpnpSsdpReaders, CacheControlRule)
{
    struct Rule {
        const char* value;
        int error;
        int maxAge;
    };
    // Blanks and tabs around the name, the equals sign and the number are skipped, and so are
    // empty elements between commas. The two rows at 2147483647 and 2147483648 mark the edge of a
    // 32-bit int.
    const Rule rules[] = {
        {"max-age=0", 0, 0},
        {"\t max-age\t=\t42\t", 0, 42},
        {"private,,, max-age=7, no-store", 0, 7},
        {"max-age=2147483647", 0, 2147483647},
        {"max-age=2147483648", VASK_ERR_MALFORMED, -1},
        {"max-age=00000001800", VASK_ERR_MALFORMED, -1}, // eleven digits, even with a value that fits
        {"max-age=", VASK_ERR_MALFORMED, -1},
        {"max-age 1800", VASK_ERR_MALFORMED, -1},
        {"max-age=18x", VASK_ERR_MALFORMED, -1},
        {"", VASK_ERR_MALFORMED, -1},
        {"   ", VASK_ERR_MALFORMED, -1},
        {"no-cache,", VASK_ERR_MALFORMED, -1},
    };
    for (const Rule& r : rules) {
        // Neither 0 nor -1, so the first row shows that a zero is really stored and the refused
        // rows show that the output is overwritten with -1.
        int maxAge = 5;
        EXPECT_EQ(r.error, UpnpCpSsdpInfo::parseCacheControl(r.value, &maxAge)) << r.value;
        EXPECT_EQ(r.maxAge, maxAge) << r.value;
    }
}

// The list and the flag are static, so entries left by one test would change the counts of the
// next; hence the cleanup in TearDown.
class UpnpDevResponseList : public ::testing::Test
{
  protected:
    void TearDown() override { clear(); }

    static void clear()
    {
        VaskMutexGuard guard(UpnpCpSsdpInfo::s_mutex);
        while (UpnpCpSsdpInfo::s_DevRespInfo != nullptr) {
            // The link has to be read before the delete, as it lives in the entry being freed.
            UpnpDevResponseInfo* next = UpnpCpSsdpInfo::s_DevRespInfo->m_next;
            delete UpnpCpSsdpInfo::s_DevRespInfo;
            UpnpCpSsdpInfo::s_DevRespInfo = next;
        }
        // Cleared under the same lock as the list, so a test that needs recording has to set the
        // flag itself.
        UpnpCpSsdpInfo::bCpSearchDeviceInfo = false;
    }

    // Takes s_mutex itself, so the tests call it before they take a guard of their own.
    static int count()
    {
        VaskMutexGuard guard(UpnpCpSsdpInfo::s_mutex);
        int n = 0;
        for (UpnpDevResponseInfo* e = UpnpCpSsdpInfo::s_DevRespInfo; e != nullptr; e = e->m_next) {
            ++n;
        }
        return n;
    }

    // The record and the text are gone when this returns. What the tests later read from the list
    // must therefore not depend on either of them.
    static void feed(const std::string& usn, const char* extra)
    {
        std::string text = response("EXT:", usn.c_str(), extra);
        std::unique_ptr<UpnpCpSsdpInfo> record(
            UpnpCpSsdpInfo::ParseSearchResponse(&text[0], sender(), nullptr));
        EXPECT_TRUE(record) << usn; // recorded or not, the response is passed on
    }
};

TEST_F(UpnpDevResponseList, OneRecordPerUdnAndOnlyWhileTheFlagIsSet)
{
    // The flag is still false here, so the header alone must not create an entry.
    feed("USN: uuid:a::upnp:rootdevice", "X-AV-Server-Info: av=5.0; cn=\"Maker\"");
    EXPECT_EQ(0, count());
    UpnpCpSsdpInfo::bCpSearchDeviceInfo = true;
    feed("USN: uuid:a::upnp:rootdevice", "X-AV-Server-Info: av=5.0; cn=\"Maker\"");
    // Without :: the whole USN value is the UDN, so this is uuid:a again and must not add a second
    // entry.
    feed("USN: uuid:a", "X-AV-Server-Info: av=5.0; cn=\"Maker\"");
    feed("USN: uuid:b", nullptr); // no X-AV-Server-Info: not recorded
    // Fatal on a mismatch, because the lines below dereference the head of the list.
    ASSERT_EQ(1, count());
    VaskMutexGuard guard(UpnpCpSsdpInfo::s_mutex);
    EXPECT_STREQ("uuid:a", UpnpCpSsdpInfo::s_DevRespInfo->m_udn);
    EXPECT_STREQ("av=5.0; cn=\"Maker\"", UpnpCpSsdpInfo::s_DevRespInfo->m_serverInfo);
    EXPECT_EQ(nullptr, UpnpCpSsdpInfo::s_DevRespInfo->m_physicalUnitInfo);
}

TEST_F(UpnpDevResponseList, CappedAndOverLongUdnsComparedAsStored)
{
    UpnpCpSsdpInfo::bCpSearchDeviceInfo = true;
    const std::string longUdn = "uuid:" + std::string(400, 'u');
    feed("USN: " + longUdn, "X-AV-Server-Info: a");
    // The first UDN has 405 characters and this one 260, but both are stored as the same 256.
    // Comparing the full text with the stored one would add a second entry.
    feed("USN: " + longUdn.substr(0, 256) + "tail", "X-AV-Server-Info: a"); // same first 256
    EXPECT_EQ(1, count());
    {
        VaskMutexGuard guard(UpnpCpSsdpInfo::s_mutex);
        EXPECT_EQ(256u, strlen(UpnpCpSsdpInfo::s_DevRespInfo->m_udn));
    }
    // More than twice the cap, so the long UDN and the early fresh ones have to be pushed out.
    for (int i = 0; i < 300; ++i) {
        feed("USN: uuid:fresh-" + std::to_string(i), "X-AV-Server-Info: a");
    }
    // Pins the cap to a number, since the UDN expected at the tail depends on it.
    EXPECT_EQ(128, UpnpCpSsdpInfo::m_MAX_DEV_RESPONSE_INFO);
    EXPECT_EQ(UpnpCpSsdpInfo::m_MAX_DEV_RESPONSE_INFO, count());
    // The oldest went first: the newest 128 of the fresh UDNs are left, newest at the head.
    VaskMutexGuard guard(UpnpCpSsdpInfo::s_mutex);
    EXPECT_STREQ("uuid:fresh-299", UpnpCpSsdpInfo::s_DevRespInfo->m_udn);
    const UpnpDevResponseInfo* last = UpnpCpSsdpInfo::s_DevRespInfo;
    while (last->m_next != nullptr) {
        last = last->m_next;
    }
    // The head is 299 and 128 entries are kept, so the tail is 299 - 127 = 172.
    EXPECT_STREQ("uuid:fresh-172", last->m_udn);
}

} // namespace
