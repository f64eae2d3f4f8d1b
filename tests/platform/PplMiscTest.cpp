// The caller-seeded pseudo-random generator and the byte-pair swap.
#include <gtest/gtest.h>

#include <vector>

#include "PplMisc.h"

namespace
{

TEST(PplRand, FollowsTheCongruentialSequence)
{
    // From seed 0 the multiplication contributes nothing, so the new seed is just the increment
    // 12345. The result is 0 all the same, so what is returned is not the seed itself.
    unsigned int seed = 0;
    EXPECT_EQ(0, PplRand(&seed));
    EXPECT_EQ(12345u, seed);
    EXPECT_EQ(21468, PplRand(&seed));

    // Each caller's seed is its own: equal seeds give equal sequences.
    unsigned int a = 77;
    unsigned int b = 77;
    unsigned int other = 1;
    for (int i = 0; i < 1000; ++i) {
        int x = PplRand(&a);
        // Drawing from a third seed in between would upset the match if the generator kept any
        // shared state.
        PplRand(&other);
        EXPECT_EQ(x, PplRand(&b));
        EXPECT_GE(x, 0);
        EXPECT_LE(x, 32767);
    }
}

TEST(PplSwab, SwapsPairsAndZeroesAnOddLastByte)
{
    struct Case {
        std::vector<unsigned char> source;
        long count;
        std::vector<unsigned char> expected; // destination starts as 0xee bytes
    };
    // Bytes past count keep their 0xee, and a count of zero or less writes nothing.
    const Case cases[] = {
        {{1, 2, 3}, 3, {2, 1, 0}},
        {{1, 2, 3, 4}, 4, {2, 1, 4, 3}},
        {{1, 2, 3, 4}, 2, {2, 1, 0xee, 0xee}},
        {{9}, 1, {0}},
        {{1, 2}, 0, {0xee, 0xee}},
        {{1, 2}, -3, {0xee, 0xee}},
    };
    for (const Case& c : cases) {
        std::vector<unsigned char> destination(c.expected.size(), 0xee);
        PplSwab(c.source.data(), destination.data(), c.count);
        EXPECT_EQ(c.expected, destination) << "count " << c.count;
    }

    unsigned char inPlace[] = {1, 2, 3, 4};
    // With one buffer for both, each pair has to be read whole before it is written, or {1, 2}
    // would lose a value.
    PplSwab(inPlace, inPlace, 4);
    EXPECT_EQ(2, inPlace[0]);
    EXPECT_EQ(1, inPlace[1]);
    EXPECT_EQ(4, inPlace[2]);
    EXPECT_EQ(3, inPlace[3]);
}

} // namespace
