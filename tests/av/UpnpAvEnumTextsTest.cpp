// AV enumeration texts: every row both ways, the unknown-text and unknown-value results
// with the module error number, and that number staying per thread.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "UpnpAvEnumTexts.h"
#include "UpnpDaUtil.h"

namespace
{
// One enumeration seen through int: its texts, and its unknown-text / unknown-value results.
struct Table {
    const char* what;
    // The position of a text is the numeric value of its enumerator, so size() is the first value
    // beyond the table.
    std::vector<const char*> texts;
    // Plain function pointers over int let enumerations of different types share one table and one
    // test loop.
    const char* (*toText)(int);
    int (*toValue)(const char*);
    int unknownValue;
    bool textError;  // an unknown text sets 22
    bool valueError; // an unknown value sets 22
};

// The converter is a template argument, so each instantiation is an ordinary function whose
// address fits the table. The cast lets the test pass numbers that name no enumerator, such as -1
// or 100.
template <class E, const char* (*F)(E)> const char* toText(int v)
{
    return F(static_cast<E>(v));
}
template <class E, E (*F)(const char*)> int toValue(const char* t)
{
    return F(t);
}

// The last three entries of a row are unknownValue, textError and valueError. The unknown value is
// often a real one: 1 for direction is also "Input", so there only the error number tells the two
// apart. For seek mode it is 9, one past the last text.
const Table TABLES[] = {
    {"browse flag",
     {"BrowseMetadata", "BrowseDirectChildren"},
     toText<UpnpCdsBrowseFlag, UpnpCdsUtilBrowseFlag2String>,
     toValue<UpnpCdsBrowseFlag, UpnpCdsUtilString2BrowseFlag>,
     0,
     true,
     true},
    {"write status",
     {"WRITABLE", "PROTECTED", "NOT_WRITABLE", "UNKNOWN", "MIXED"},
     toText<UpnpCdsWriteStatus, UpnpCdsUtilWriteStatus2String>,
     toValue<UpnpCdsWriteStatus, UpnpCdsUtilString2WriteStatus>,
     3,
     true,
     true},
    {"connection status",
     {"OK", "ContentFormatMismatch", "InsufficientBandwidth", "UnreliableChannel", "Unknown"},
     toText<UpnpCmsConnectionStatus, UpnpCmsUtilConnectionStatus2String>,
     toValue<UpnpCmsConnectionStatus, UpnpCmsUtilString2ConnectionStatus>,
     4,
     true,
     true},
    {"direction",
     {"Output", "Input"},
     toText<UpnpCmsDirection, UpnpCmsUtilDirection2String>,
     toValue<UpnpCmsDirection, UpnpCmsUtilString2Direction>,
     1,
     true,
     true},
    {"transport state",
     {"STOPPED", "PLAYING", "TRANSITIONING", "PAUSED_PLAYBACK", "PAUSED_RECORDING", "RECORDING",
      "NO_MEDIA_PRESENT"},
     toText<UpnpAvtTransportState, UpnpAvtUtilTransportState2String>,
     toValue<UpnpAvtTransportState, UpnpAvtUtilString2TransportState>,
     0,
     true,
     false},
    {"record medium write status",
     {"WRITABLE", "PROTECTED", "NOT_WRITABLE", "UNKNOWN", "NOT_IMPLEMENTED"},
     toText<UpnpAvtRecordMediumWriteStatus, UpnpAvtUtilRecordMediumWriteStatus2String>,
     toValue<UpnpAvtRecordMediumWriteStatus, UpnpAvtUtilString2RecordMediumWriteStatus>,
     3,
     false,
     false},
    {"seek mode",
     {"TRACK_NR", "ABS_TIME", "REL_TIME", "ABS_COUNT", "REL_COUNT", "CHANNEL_FREQ", "TAPE_INDEX", "FRAME",
      "X_DLNA_REL_BYTE"},
     toText<UpnpAvtSeekMode, UpnpAvtUtilSeekMode2String>,
     toValue<UpnpAvtSeekMode, UpnpAvtUtilString2SeekMode>,
     9,
     true,
     false},
};
} // namespace

TEST(UpnpAvEnumTextsTest, EveryRowBothWaysAndTheUnknowns)
{
    for (const Table& t : TABLES) {
        for (size_t v = 0; v < t.texts.size(); ++v) {
            // Starting from 5 proves that a successful conversion resets the number to 0 instead
            // of leaving it alone.
            UpnpDaUtilSetErrno(5);
            EXPECT_STREQ(t.texts[v], t.toText(static_cast<int>(v))) << t.what;
            EXPECT_EQ(0, UpnpDaUtilErrno()) << t.what;
            UpnpDaUtilSetErrno(5);
            EXPECT_EQ(static_cast<int>(v), t.toValue(t.texts[v])) << t.what << " " << t.texts[v];
            EXPECT_EQ(0, UpnpDaUtilErrno()) << t.what;
            // Case counts: the lower-case (or upper-case) word is unknown.
            std::string other = t.texts[v];
            for (char& c : other) {
                // The product binds tighter than ^, so the bit 0x20 is flipped for ASCII letters
                // and the rest is XORed with 0. "Input" turns into "iNPUT", and "TRACK_NR" into
                // "track_nr" with its underscore kept.
                c = static_cast<char>(c ^ 0x20 * ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')));
            }
            EXPECT_EQ(t.unknownValue, t.toValue(other.c_str())) << t.what << " " << other;
        }
        // The cast gives null the same type as the two literals, without which the type of the
        // list could not be deduced.
        for (const char* unknown : {"", "x", static_cast<const char*>(nullptr)}) {
            UpnpDaUtilSetErrno(5);
            EXPECT_EQ(t.unknownValue, t.toValue(unknown)) << t.what;
            EXPECT_EQ(t.textError ? UPNP_AV_ERRNO_UNKNOWN : 0, UpnpDaUtilErrno()) << t.what;
        }
        // For direction, with its two texts, the tried values are -1, 2 and 100.
        for (int bad : {-1, static_cast<int>(t.texts.size()), 100}) {
            UpnpDaUtilSetErrno(5);
            EXPECT_EQ(nullptr, t.toText(bad)) << t.what << " " << bad;
            // Where valueError is false, a null text comes with error number 0, so the null
            // pointer is the only sign of failure.
            EXPECT_EQ(t.valueError ? UPNP_AV_ERRNO_UNKNOWN : 0, UpnpDaUtilErrno()) << t.what;
        }
    }
    // The loops above use bare numbers; this line ties a named enumerator to its text.
    EXPECT_STREQ("TAPE_INDEX", UpnpAvtUtilSeekMode2String(UPNP_AVT_SEEK_TAPE_INDEX));
}

TEST(UpnpAvEnumTextsTest, ErrorNumberIsPerThread)
{
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &wrong] {
            for (int i = 0; i < 20000; ++i) {
                bool valid = (i + t) % 2 == 0;
                // The returned value is ignored because only the error number left behind matters
                // here. Neighbouring threads start with opposite texts, so a shared number would
                // soon show the wrong state.
                UpnpCmsUtilString2Direction(valid ? "Input" : "sideways");
                if (UpnpDaUtilErrno() != (valid ? 0 : UPNP_AV_ERRNO_UNKNOWN)) {
                    ++wrong;
                }
            }
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    EXPECT_EQ(0, wrong.load());
}
