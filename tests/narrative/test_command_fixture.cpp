// The command fixture runs written references against the demo world's registry.
#include "command_fixture.h"

namespace {

using narrative_test::CommandTest;

TEST_F(CommandTest, WrittenReferencesReachTheirCommands) {
    EXPECT_EQ(Value("SYS CDNUM()"), 1);
    EXPECT_EQ(Run("sys cdnum(5)"), 0);
}

} // namespace
