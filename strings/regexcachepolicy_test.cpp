#include "strings/regexcachepolicy.h"

#include <cstddef>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Qor::RegexCachePolicy;
constexpr std::size_t npos = RegexCachePolicy::npos;

// Searches of span bytes until one uses the cache: the bytes searched without it until then.
std::size_t searched_until_served(RegexCachePolicy &policy, std::size_t span)
{
    std::size_t searched = 0;
    while (policy.goes_without(span))
        searched += span;
    return searched;
}

// A decision lasts until the searches without the cache have searched its cost (at least 4096
// bytes) times the back-off, exactly: the search that reaches it still goes without the cache,
// the next uses it, and the cache no longer counts as given up once it is due.
TEST(RegexCachePolicy, DecisionsLapseWhenTheSearchesWithoutTheCacheReachTheirCost)
{
    const struct {
        std::size_t cost;
        std::size_t span;
        std::size_t searched;
    } cases[] = {
        {10000, 1, 10000}, {10000, 2500, 10000}, {10000, 3000, 12000},
        {100, 1, 4096},    {0, 4096, 4096},
    };
    for (const auto &c : cases) {
        RegexCachePolicy policy;
        EXPECT_FALSE(policy.goes_without(c.span));
        policy.give_up(c.cost);
        EXPECT_TRUE(policy.given_up());
        EXPECT_EQ(searched_until_served(policy, c.span), c.searched) << c.cost << ", " << c.span;
        EXPECT_FALSE(policy.given_up());
        EXPECT_FALSE(policy.goes_without(c.span));
    }
}

// Each decision that finds the cache wanting doubles the next one, up to 64 times the first;
// searches that show the cache serving start it over.
TEST(RegexCachePolicy, BacksOffTwiceAsLongEachTimeUntilTheCacheServes)
{
    RegexCachePolicy policy;
    std::vector<std::size_t> lapses;
    for (int i = 0; i < 8; ++i) {
        policy.give_up(5000);
        lapses.push_back(searched_until_served(policy, 1000));
    }
    EXPECT_EQ(lapses,
              (std::vector<std::size_t>{5000, 10000, 20000, 40000, 80000, 160000, 320000, 320000}));
    EXPECT_EQ(policy.backoff(), 64u);
    policy.served();
    EXPECT_EQ(policy.backoff(), 1u);
    policy.give_up(5000);
    EXPECT_EQ(searched_until_served(policy, 1000), 5000u);

    // Spans refused back off alike, and share the back-off.
    policy.refuse_spans(100, 5000);
    EXPECT_EQ(policy.backoff(), 4u);
    EXPECT_EQ(searched_until_served(policy, 1000), 10000u);
}

// Spans from the one refused go without the cache while shorter ones use it; only the bytes of
// those without it bring the lapse nearer.
TEST(RegexCachePolicy, RefusesSpansFromTheOneThatOutgrewTheCache)
{
    RegexCachePolicy policy;
    EXPECT_EQ(policy.too_long(), npos);
    policy.refuse_spans(3000, 1000);
    EXPECT_EQ(policy.too_long(), 3000u);
    EXPECT_FALSE(policy.given_up());
    for (int i = 0; i < 10; ++i)
        EXPECT_FALSE(policy.goes_without(2999));
    EXPECT_TRUE(policy.goes_without(3000));
    EXPECT_TRUE(policy.goes_without(5000));
    EXPECT_EQ(policy.searched_without(), 8000u);
    EXPECT_EQ(policy.too_long(), npos);
    EXPECT_FALSE(policy.goes_without(5000));
}

// Leaving the cache alone until the bytes searched pay for its states keeps the back-off; a
// cache given up for good never comes back; a decision can be ended at once.
TEST(RegexCachePolicy, LeavesTheCacheAloneForGoodOrUntilTold)
{
    RegexCachePolicy policy;
    policy.leave_alone(100);
    EXPECT_EQ(searched_until_served(policy, 30), 120u);
    EXPECT_EQ(policy.backoff(), 1u);

    policy.leave_alone(100);
    policy.lapse();
    EXPECT_FALSE(policy.goes_without(30));

    policy.give_up_for_good();
    for (int i = 0; i < 100; ++i)
        EXPECT_TRUE(policy.goes_without(std::size_t(1) << 40));
    EXPECT_TRUE(policy.given_up());
}

} // namespace
