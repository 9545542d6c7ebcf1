// The driver on a host made for the test: what it asks of a host and when (screenshots at their times,
// the host's events before the step), and how the kind of host decides where a run ends.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/Driver.h"
#include "engine/core/Log.h"
#include "engine/input/PointerSystem.h"
#include "engine/scene/World.h"

namespace {

namespace fs = std::filesystem;
using skycrowd::app::DrawnFrame;
using skycrowd::app::Driver;
using skycrowd::app::Game;
using skycrowd::app::GamePointerEvent;
using skycrowd::app::HostEvents;
using skycrowd::app::Options;
using skycrowd::app::PointerKind;
using skycrowd::app::StartupSteps;

// Renders nothing: it answers the driver from two flags and records the calls, so a test can check
// their number and order afterwards. Unless a test changes the flags, it is a host that draws and
// does not report.
class TestHost : public skycrowd::app::Host {
  public:
    bool reports = false;
    bool draws = true;
    std::function<void(int frame, HostEvents&)> events;  // what the host saw before frame `frame` (from 0)

    // `polls` is also the frame number handed to `events`; the tests compare the other counts with
    // the frames in the driver's report.
    int polls = 0, draws_ = 0, presents = 0, firstPresents = 0;
    // Stays -1 until the first Draw, so a screenshot asked for before anything was drawn would
    // fail the time checks.
    double drawnAt = -1;
    std::vector<std::pair<std::string, double>> shots;  // file, the game time drawn in it

    bool Reports() const override { return reports; }
    bool Draws() const override { return draws; }
    void Poll(HostEvents& e) override {
        // Called before the count goes up, so the first Poll is frame 0.
        if (events) events(polls, e);
        ++polls;
    }
    bool Draw(engine::World& world, bool, DrawnFrame&, std::string&) override {
        ++draws_;
        drawnAt = world.time();
        return true;
    }
    bool Screenshot(const std::string& path, std::string&) override {
        // Pairs the file with the time of the last Draw, which shows which frame the picture holds
        // rather than when it was asked for.
        shots.emplace_back(path, drawnAt);
        return true;
    }
    void Present() override { ++presents; }
    void Presented(Game&, bool first, StartupSteps&) override { firstPresents += first ? 1 : 0; }
};

class DriverTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::Log::SetStderr(false);
        // The process id keeps test processes running side by side out of each other's folder;
        // what an earlier process with the same id left behind is removed first.
        dir_ = fs::temp_directory_path() / ("skycrowd-driver-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        options_.headless = true;
        options_.contentDir = SKYCROWD_CONTENT;
        options_.seed = 1;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // Plays one run to its end on `host`; the driver's status. `probe` looks at the driver before End.
    int Play(Options o, TestHost& host, const std::string& save, std::function<void(Driver&)> probe = {}) {
        // Each run saves in its own folder, so progress kept by one cannot change the next.
        o.saveDir = (dir_ / save).string();
        Driver driver(o, host);
        // When Begin fails no frame is played, but End still runs and gives the status.
        if (driver.Begin())
            while (driver.Frame()) {
            }
        if (probe) probe(driver);
        const int status = driver.End();
        // Read after End and kept in the fixture, since the driver is gone when Play returns.
        report_ = driver.report();
        return status;
    }
    std::vector<std::string> Lines(const fs::path& p) const {
        // A file that cannot be opened gives an empty list, not a failure.
        std::vector<std::string> out;
        std::ifstream in(p);
        for (std::string l; std::getline(in, l);) out.push_back(l);
        return out;
    }

    fs::path dir_;
    Options options_;
    nlohmann::ordered_json report_;
};

TEST_F(DriverTest, AHostThatDrawsIsAskedForEachScreenshotAtItsTimeAndTheRunEndsWithTheLast) {
    struct Case {
        const char* what;
        std::vector<double> at;
        // 0 sets no limit: those runs go on until their last picture.
        double maxSeconds;
        int status;
        std::size_t taken;
    } cases[] = {
        {"two pictures", {0.5, 1.0}, 0, 0, 2},
        {"two at one time", {0.25, 0.25}, 0, 0, 2},
        // A limit before the last picture: the run says so with status 3.
        {"the limit comes first", {0.25, 2.0}, 1.0, 3, 1},
    };
    constexpr double kFrame = 1.0 / 60.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Options o = options_;
        o.maxSeconds = c.maxSeconds;
        o.screenshotTimes = c.at;
        for (std::size_t i = 0; i < c.at.size(); ++i)
            o.screenshots.push_back("shot" + std::to_string(i) + ".png");
        TestHost host;
        double endedAt = -1;
        // The end time is read through the probe because the driver lives only inside Play.
        EXPECT_EQ(Play(o, host, c.what, [&](Driver& d) { endedAt = d.game().world().time(); }), c.status);
        ASSERT_EQ(host.shots.size(), c.taken);
        for (std::size_t i = 0; i < c.taken; ++i) {
            EXPECT_EQ(host.shots[i].first, o.screenshots[i]);
            // In the first frame drawn at or after its time.
            EXPECT_GE(host.shots[i].second + 1e-9, c.at[i]);
            // Less than one frame late: a picture due at 0.5 must show a time below about 0.5167.
            EXPECT_LT(host.shots[i].second, c.at[i] + kFrame);
        }
        EXPECT_NEAR(endedAt, c.status == 0 ? host.shots.back().second : c.maxSeconds, kFrame);
        // Every frame stepped is drawn and presented; the first one once.
        EXPECT_EQ(host.draws_, int(report_["frames"]));
        EXPECT_EQ(host.presents, host.draws_);
        EXPECT_EQ(host.firstPresents, 1);
    }
}

TEST_F(DriverTest, TheHostsEventsReachTheGameBeforeTheStepAndAQuitEndsTheRunThere) {
    // Set only after Begin, when the game has a world; the callback first follows it in frame 4.
    engine::World* world = nullptr;
    bool heldAfterTheDown = false;
    TestHost host;
    host.draws = false;
    host.events = [&](int frame, HostEvents& e) {
        if (frame == 3) e.pointer.push_back(GamePointerEvent{PointerKind::Down, {100, 200}, 2});
        // Poll comes before the step, so the down queued in frame 3 can first be seen as held
        // here, in the poll of frame 4.
        if (frame == 4) {
            const engine::PointerSystem& p = engine::PointerSystem::Of(*world);
            heldAfterTheDown = p.held() && p.primaryId() == 2 && p.position() == engine::Vec2(100, 200);
        }
        // Going to the background does not end the run: frames 5 to 7 still count.
        if (frame == 5) e.background = true;
        // Frames 0 to 7 have been stepped by now, which makes the 8 expected in the report.
        if (frame == 8) e.quit = true;
    };
    Options o = options_;
    // About 300 frames, far beyond the quit, so a quit that went unheeded would show in the frame
    // count.
    o.maxSeconds = 5;
    o.saveDir = (dir_ / "events").string();
    // Driven by hand instead of through Play, because the world is needed before the first frame
    // and Frame is called once more after the end.
    Driver driver(o, host);
    ASSERT_TRUE(driver.Begin());
    world = &driver.game().world();
    while (driver.Frame()) {
    }
    EXPECT_FALSE(driver.Frame()) << "a run over stays over";
    EXPECT_EQ(driver.End(), 0);
    EXPECT_TRUE(heldAfterTheDown) << "the down was not delivered in the step after it came";
    EXPECT_EQ(driver.report()["frames"], 8) << "the quit came before the ninth frame's step";
    EXPECT_EQ(driver.report()["saved"], true);
}

TEST_F(DriverTest, AHostThatReportsEndsWithTheBotAndOneThatDoesNotPlaysOnToItsLimitRecordingTheSame) {
    Options o = options_;
    o.bot = true;
    o.levels = 1;
    o.recordPath = (dir_ / "reported.jsonl").string();
    TestHost reporting;
    // No time limit is set for this run, so the end has to come from the bot finishing its one
    // level.
    reporting.reports = true;
    reporting.draws = false;
    testing::internal::CaptureStdout();
    ASSERT_EQ(Play(o, reporting, "reported"), 0);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("level 1: won"), std::string::npos) << printed;
    ASSERT_EQ(report_["levels"].size(), 1u);
    const double botDone = report_["seconds"];

    o.recordPath = (dir_ / "window.jsonl").string();
    // One second more than the bot needs: a run that stopped with the bot would miss the expected
    // time by far more than the one frame allowed.
    o.maxSeconds = botDone + 1.0;
    TestHost window;
    testing::internal::CaptureStdout();
    ASSERT_EQ(Play(o, window, "window"), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "a host that does not report prints nothing";
    EXPECT_NEAR(double(report_["seconds"]), botDone + 1.0, 1.0 / 60.0);
    // The bot played the same game on both hosts and wrote the same script.
    EXPECT_EQ(Lines(dir_ / "window.jsonl"), Lines(dir_ / "reported.jsonl"));
    // Two missing or empty recordings would also compare equal; the minimum length rules that out.
    EXPECT_GT(Lines(dir_ / "window.jsonl").size(), 50u);
}

}  // namespace
