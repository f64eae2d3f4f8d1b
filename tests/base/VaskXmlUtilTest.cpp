// The mapping of SAX-layer statuses to base-library statuses.
#include "VaskXmlUtil.h"

#include <gtest/gtest.h>

#include "PplStatus.h"
#include "VaskStatus.h"

namespace
{

TEST(VaskXmlUtil, GetStatusCodeMapsEachRange)
{
    struct Case {
        int ppl;
        int vask;
    };
    // The codes 10100 to 10135 are tried at both ends and inside: each comes out 7900 lower, so
    // 10103 gives 2203. The neighbours 10099 and 10136 fall to the general failure, which pins
    // both bounds.
    const Case cases[] = {
        {PPL_STATUS_OK, VASK_OK},
        {PPL_STATUS_INVALID, VASK_ERR_INVALID},
        {PPL_STATUS_NO_MEMORY, VASK_ERR_NO_MEMORY},
        {10100, 2200},
        {10103, 2203},
        {10132, 2232},
        {10135, 2235},
        {10099, VASK_ERR_FAILURE},
        {10136, VASK_ERR_FAILURE},
        {PPL_STATUS_FAILURE, VASK_ERR_FAILURE},
        {PPL_STATUS_TIMED_OUT, VASK_ERR_FAILURE},
        {VASK_ERR_FAILURE, VASK_ERR_FAILURE},
        {-1, VASK_ERR_FAILURE},
    };
    for (const Case& c : cases) {
        // The input is streamed because rows share this one assertion.
        EXPECT_EQ(c.vask, VaskXmlUtil::GetStatusCode(c.ppl)) << c.ppl;
    }
}

} // namespace
