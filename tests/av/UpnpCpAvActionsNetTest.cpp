// Every AV action class over real SOAP on loopback against a peer that serves a one-action
// SCPD: the in-arguments as the device receives them (names in SCPD order, texts exactly
// as given), the out-values through the getters (a pointer once, then null), and a second
// Execute giving 2000.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AvCpActionCases.h"
#include "AvCpActionTestSupport.h"
#include "UpnpAvStatus.h"
#include "UpnpCpStatus.h"

using namespace avcptest;
using avcptest::cases::Case;

namespace
{

class AvActionsNet : public AvPeerFixture
{
};

TEST_F(AvActionsNet, EveryActionOverSoap)
{
    cases::Inputs inputs;
    ASSERT_TRUE(inputs.Ready());
    const std::vector<Case> cases = inputs.Cases();
    EXPECT_EQ(52u, cases.size());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        std::vector<std::string> inNames, outNames;
        for (const auto& a : c.ins) {
            inNames.push_back(a.first);
        }
        for (const auto& a : c.outs) {
            outNames.push_back(a.first);
        }
        std::unique_ptr<UpnpCpService> service =
            Serve(c.service, ScpdOf(c.action, inNames, outNames), ResponseOf(c.service, c.action, c.outs));
        ASSERT_TRUE(service->IsInitialized());
        c.run(service.get());
        ASSERT_EQ(1, ControlRequests()) << "one request, the second Execute sends nothing";
        Args received = LastArgs(c.action);
        if (c.ins.size() == 1 && c.ins[0].second == "*") {
            ASSERT_EQ(1u, received.size());
            EXPECT_EQ("Elements", received[0].first);
            continue;
        }
        EXPECT_EQ(c.ins, received) << LastBody();
    }
}

} // namespace
