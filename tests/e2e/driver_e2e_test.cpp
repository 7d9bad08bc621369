#include "run_fixture.h"

namespace {

using DriverRun = RunFixture;

TEST_F(DriverRun, ScriptWithoutDeclareIsRejectedOnTheConsole) {
    Result result = runScript("VOLUME = 5\n");
    EXPECT_EQ(result.status, 0);
    EXPECT_FALSE(exists("log.txt"));
}

} // namespace
