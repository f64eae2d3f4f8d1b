// The process-wide daemon path: unset matches only a null path; a set path matches itself.
#include <gtest/gtest.h>

#include "upnpCpDaemonPath.h"

namespace
{

TEST(upnpCpDaemonPathTest, SetClearAndCompare)
{
    struct Case {
        const char* stored; // null: cleared
        const char* asked;
        bool equal;
    };
    const Case cases[] = {
        {nullptr, nullptr, true},   {nullptr, "daemon", false},   {"daemon", "daemon", true},
        {"daemon", nullptr, false}, {"daemon", "daemon2", false}, {"cpd", "cp", false},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(0, upnpCpDaemonPath::Set(c.stored));
        EXPECT_EQ(c.equal, upnpCpDaemonPath::IsEqual(c.asked))
            << (c.stored ? c.stored : "null") << " / " << (c.asked ? c.asked : "null");
    }
    ASSERT_EQ(0, upnpCpDaemonPath::Set(nullptr));
    EXPECT_EQ(nullptr, upnpCpDaemonPath::m_pSPPath);
}

} // namespace
