/*
 * Fills a small bounded log past its capacity and compares what it keeps with what reached the
 * global log: five adds into three slots drop the two oldest lines, while the running count and
 * the log still see five.
 */
#include "engine/platform/LogWindow.h"

#include <gtest/gtest.h>

#include "engine/core/Log.h"

namespace engine {
namespace {

TEST(LogWindowTest, KeepsTheNewestLinesUpToItsCapacityAndEchoesThemToTheLog) {
    std::vector<std::pair<LogLevel, std::string>> logged;
    const int token =
        Log::AddSink([&](LogLevel level, std::string_view text) { logged.emplace_back(level, text); });
    // Stderr output is off only while lines are added; the sink still receives them.
    Log::SetStderr(false);

    LogWindow window(3);
    const Color green(0, 1, 0, 1);
    window.Add("Init", "", "Analytics", green);
    window.Add("StartLevel", "Level_1", "Analytics", green);
    for (int i = 0; i < 3; ++i)
        window.Add("Line" + std::to_string(i), std::to_string(i), "Test", Color(1, 0, 0, 1));

    Log::SetStderr(true);
    Log::RemoveSink(token);

    ASSERT_EQ(window.lines().size(), 3u);
    EXPECT_EQ(window.lines().front().key, "Line0") << "the oldest lines are dropped first";
    EXPECT_EQ(window.lines().back().key, "Line2");
    EXPECT_EQ(window.lines().back().value, "2");
    EXPECT_EQ(window.lines().back().category, "Test");
    EXPECT_EQ(window.lines().back().color, Color(1, 0, 0, 1));
    EXPECT_EQ(window.addedCount(), 5u);

    ASSERT_EQ(logged.size(), 5u);
    // An empty value leaves out the colon: "[Analytics] Init", against "[Analytics] StartLevel:
    // Level_1".
    EXPECT_EQ(logged[0], std::make_pair(LogLevel::Info, std::string("[Analytics] Init")));
    EXPECT_EQ(logged[1], std::make_pair(LogLevel::Info, std::string("[Analytics] StartLevel: Level_1")));

    window.Clear();
    EXPECT_TRUE(window.lines().empty());
    // A capacity of zero is raised to one.
    EXPECT_EQ(LogWindow(0).capacity(), 1u);
    EXPECT_EQ(LogWindow().capacity(), LogWindow::kDefaultCapacity);
}

}  // namespace
}  // namespace engine
