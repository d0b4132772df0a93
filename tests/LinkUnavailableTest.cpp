// The Windows build has no online link (its network library cannot be built for Windows here):
// the link commands must say so and leave the game playable offline.
#include <gmock/gmock.h>

#include "tests/support/HostFixture.h"

using testing::ElementsAre;
using testing_support::HostTest;

TEST_F(HostTest, LinkCommandsSayTheLinkIsMissingAndTheGamePlaysOn) {
    LoadKorvane();
    for (const char* line : {"link host 0", "link join 7777 Guest"})
        EXPECT_THAT(run(line), ElementsAre("link: the online link is not part of this build")) << line;
    EXPECT_THAT(run("link bot Ann"), ElementsAre("link: this game is not linked; use link host or link join first"));
    host->execute("match start balls 2");
    EXPECT_THAT(run("spawnBalls"), ElementsAre("2 balls found, game expects 2"));
}

TEST(OnlineMatch, NeedsTheOnlineLink) {
    GTEST_SKIP() << "the online match tests run two linked host processes; the online link needs ENet, "
                    "whose sources are not to be had for Windows here";
}

TEST(HostileLink, NeedsTheOnlineLink) {
    GTEST_SKIP() << "the hostile-peer tests talk to a linked host over ENet and raw UDP; the online link needs "
                    "ENet, whose sources are not to be had for Windows here";
}
