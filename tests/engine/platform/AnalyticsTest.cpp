/*
 * Checks that each progression event sent to the analytics service ends up both as one JSON line
 * in a log file and as one line in the trace. The tests open the service on a path in a scratch
 * folder, send events, then read the file back through a separate stream and compare it with what
 * the recorder caught. The frame and time in a line come from the world's steps when there is one.
 * The remaining cases cover files that already hold text, whole or cut short, and paths that
 * cannot be opened.
 */
#include "engine/platform/Analytics.h"

#include <gtest/gtest.h>

#include <fstream>

#include "engine/core/Log.h"
#include "engine/scene/World.h"
#include "tests/engine/platform/TestSupport.h"

namespace engine {
namespace {

using test::ScratchDir;
using test::TraceRecorder;

// Splits on newlines, so a last line without one still counts and a final newline adds no empty
// line. A file that cannot be opened gives no lines, which is why callers assert the count before
// indexing.
std::vector<std::string> ReadLines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(AnalyticsTest, EventsBecomeJsonLinesAndTraceLines) {
    ScratchDir dir;
    const std::string path = dir / "logs/analytics.jsonl";
    TraceRecorder trace;
    World world;
    AnalyticsService analytics;
    std::string error;
    ASSERT_TRUE(analytics.Open(path, error)) << error;

    EXPECT_FALSE(analytics.initialized());
    analytics.Initialize();
    analytics.Initialize();
    EXPECT_TRUE(analytics.initialized());
    EXPECT_EQ(trace.Events("AnalyticsInit").size(), 1u) << "a second Initialize does nothing";

    struct Sent {
        ProgressionStatus status;
        const char* level;
        const char* expectedLine;
    };
    // Time is the sum of the 1/60 s steps, written to six decimals without trailing zeros: 1/60
    // gives 0.016667, 2/60 gives 0.033333 and 3/60 gives 0.05.
    const Sent sent[] = {
        {ProgressionStatus::Start, "Level_1",
         R"({"status":"start","p1":"Game","p2":"Level_1","frame":1,"time":0.016667})"},
        {ProgressionStatus::Complete, "Level_1",
         R"({"status":"complete","p1":"Game","p2":"Level_1","frame":2,"time":0.033333})"},
        {ProgressionStatus::Fail, "Level_2",
         R"({"status":"fail","p1":"Game","p2":"Level_2","frame":3,"time":0.05})"},
    };
    // The step comes before the event, so the first event carries frame 1, not 0.
    for (const auto& s : sent) {
        world.Step(1.0f / 60.0f);
        analytics.ProgressionEvent(s.status, "Game", s.level);
    }
    EXPECT_EQ(analytics.eventCount(), 3u);

    // The service is still open here, so every event must have left its buffer by the time it is
    // read.
    const auto lines = ReadLines(path);
    ASSERT_EQ(lines.size(), 3u);
    const auto events = trace.Events("Analytics");
    ASSERT_EQ(events.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(lines[i], sent[i].expectedLine);
        // Compared as JSON values, so key order does not matter here, while the file line above
        // must match as text.
        EXPECT_EQ(events[i]["arg"], nlohmann::json({{"status", ProgressionStatusName(sent[i].status)},
                                                    {"p1", "Game"},
                                                    {"p2", sent[i].level}}));
        EXPECT_EQ(events[i]["frame"], i + 1) << "the trace line carries the same frame";
    }
}

TEST(AnalyticsTest, OpenAppendsToAnExistingFileAndWorksWithoutAWorld) {
    ScratchDir dir;
    const std::string path = dir / "analytics.jsonl";
    // The temporary stream closes at the end of this statement, so the line is in the file before
    // the service opens it.
    std::ofstream(path) << R"({"earlier":"run"})" << '\n';
    {
        AnalyticsService analytics;
        std::string error;
        ASSERT_TRUE(analytics.Open(path, error)) << error;
        analytics.ProgressionEvent(ProgressionStatus::Start, "Game", "Level_5");
    }
    const auto lines = ReadLines(path);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], R"({"earlier":"run"})");
    const auto line = nlohmann::json::parse(lines[1]);
    EXPECT_EQ(line["p2"], "Level_5");
    // With no world stepped, only the presence of the two fields is checked, not their values.
    EXPECT_TRUE(line.contains("frame") && line.contains("time"));
}

// A log a kill or a full disk cut mid-line: the half line stays as it is (it is what was written), and every
// event after it is a whole line of its own, however the earlier file ended.
TEST(AnalyticsTest, AnEventAfterAPartialLastLineStartsALineOfItsOwn) {
    struct Case {
        const char* what;
        std::string before;
        std::vector<std::string> kept;  // the lines before the new event
    };
    const Case cases[] = {
        {"cut mid-line", R"({"status":"start","p1":"Ga)", {R"({"status":"start","p1":"Ga)"}},
        {"a whole line, then a cut one", "{\"a\":1}\n{\"b\":", {R"({"a":1})", R"({"b":)"}},
        {"whole lines", "{\"a\":1}\n", {R"({"a":1})"}},
        {"empty", "", {}},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        const std::string path = dir / "analytics.jsonl";
        std::ofstream(path, std::ios::binary) << c.before;
        // The first run meets the file as the case left it, the second as the service left it. A
        // blank line added between whole lines would break the count: two kept lines and two
        // events make four.
        for (int run = 0; run < 2; ++run) {
            AnalyticsService analytics;
            std::string error;
            ASSERT_TRUE(analytics.Open(path, error)) << c.what << ": " << error;
            analytics.ProgressionEvent(ProgressionStatus::Start, "Game", "Level_" + std::to_string(run + 1));
        }
        const auto lines = ReadLines(path);
        ASSERT_EQ(lines.size(), c.kept.size() + 2) << c.what;
        for (std::size_t i = 0; i < c.kept.size(); ++i) EXPECT_EQ(lines[i], c.kept[i]) << c.what;
        for (int run = 0; run < 2; ++run) {
            // With exceptions off, a malformed line comes back as discarded, so the assertion can
            // name the case and show the text.
            const auto line = nlohmann::json::parse(lines[c.kept.size() + std::size_t(run)], nullptr, false);
            ASSERT_FALSE(line.is_discarded()) << c.what << ": " << lines[c.kept.size() + std::size_t(run)];
            EXPECT_EQ(line["p2"], "Level_" + std::to_string(run + 1)) << c.what;
        }
    }
}

TEST(AnalyticsTest, UnwritablePathFailsWithAMessageAndEventsStillReachTheTrace) {
    ScratchDir dir;
    // A regular file stands where the path needs a folder, so opening fails whatever the user's
    // permissions.
    std::ofstream(dir / "file") << "x";
    AnalyticsService analytics;
    std::string error;
    EXPECT_FALSE(analytics.Open(dir / "file/analytics.jsonl", error));
    EXPECT_NE(error.find("file/analytics.jsonl"), std::string::npos) << error;
    EXPECT_FALSE(analytics.Open(dir.path().string(), error)) << "a folder is not a file";
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(analytics.isOpen());

    TraceRecorder trace;
    // Sent with no open file, no world and no Initialize call, and the trace still gets it.
    analytics.ProgressionEvent(ProgressionStatus::Fail, "Game", "Level_3");
    ASSERT_EQ(trace.Events("Analytics").size(), 1u);
    EXPECT_EQ(trace.Events("Analytics")[0]["arg"]["status"], "fail");
}

}  // namespace
}  // namespace engine
