// The props sandbox through the app library, as --sandbox props runs it: every prop it
// shows does what the sandbox says it does, and no frame logs an error.

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "app/registration.h"
#include "app/sandbox.h"
#include "engine/core/log.h"
#include "engine/runtime/engine.h"

namespace {

TEST(PropsSandboxTest, EveryPropShowsWhatItDoes) {
    engine::ResetEngine();
    app::RegisterAllTypes();
    engine::LogCapture log;
    std::ostringstream out;
    ASSERT_EQ(app::RunSandbox("props", 12, out), 0) << out.str();
    const std::string shown = out.str();
    for (const char* line :
         {"spinner winds up (10 s left)", "spinner winds down (3 s left)",
          "rider from the pool, Stop at 3 units a second", "rail bent under the rider",
          "tunnel lamp on: a rider is inside", "tunnel lamp off",
          "finish line: GameWinOrFail(true)", "back in the pool",
          "the pool hands out the same rider again", "put back"})
        EXPECT_NE(shown.find(line), std::string::npos) << line << "\n" << shown;
    for (const engine::LogEntry& e : log.entries())
        EXPECT_NE(e.level, engine::LogLevel::Error) << e.text;
    engine::ResetEngine();
}

}  // namespace
