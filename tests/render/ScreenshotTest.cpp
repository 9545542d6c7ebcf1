// Plays the real binary under Xvfb with the bot, takes screenshots and reads them back: facts that a
// broken renderer fails (a black or one-colour frame, a missing sky gradient, an invisible crowd or UI,
// a draw-call count that grows with the scene). Skipped when xvfb-run is not installed.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/RunShell.h"

#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

namespace {

namespace fs = std::filesystem;

struct Rgb {
    int r, g, b;
};

struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    bool Load(const fs::path& p) {
        int n = 0;
        unsigned char* data = stbi_load(p.c_str(), &width, &height, &n, 3);
        if (!data) return false;
        rgb.assign(data, data + std::size_t(width) * height * 3);
        stbi_image_free(data);
        return true;
    }
    // (x, y) from the top-left corner, as the file stores it.
    Rgb At(int x, int y) const {
        const unsigned char* p = &rgb[(std::size_t(y) * width + x) * 3];
        return {p[0], p[1], p[2]};
    }
    template <class F>
    int Count(int y0, int y1, F&& f) const {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < width; ++x) n += f(At(x, y)) ? 1 : 0;
        return n;
    }
};

bool HaveXvfb() {
    return std::system("command -v xvfb-run >/dev/null 2>&1") == 0;
}

using Ran = skycrowd::test::ShellRun;
using skycrowd::test::RunShell;

// The crowd's units are a saturated blue (0.2, 0.55, 1): far from the pale sky, the land and the track.
bool CrowdBlue(Rgb c) {
    return c.b > 150 && c.r < 110 && c.b - c.r > 90;
}

class Screenshots : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        if (!HaveXvfb()) return;
        dir_ = fs::temp_directory_path() / ("skycrowd-shots-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // The system's GL and D-Bus libraries keep a few allocations until exit; in a sanitizer build that is
        // not the game's leak to report (the headless tests check the game's own memory). The X authority
        // file is in our folder, so that no temporary folder of xvfb-run's own can fail to clean up.
        const std::string cmd =
            "ASAN_OPTIONS=detect_leaks=0 xvfb-run -a -f " + (dir_ / "Xauthority").string() +
            " -s '-screen 0 1080x1920x24' " + std::string(SKYCROWD_BIN) +
            " --headless --bot --quiet --seed 1 --window-size 540x960 --stats --content " + SKYCROWD_CONTENT +
            " --save-dir " + (dir_ / "save").string() + " --screenshot " + (dir_ / "board.png").string() +
            " --at 0.5 --screenshot " + (dir_ / "flight.png").string() + " --at 14 --screenshot " +
            (dir_ / "late.png").string() + " --at 20 2>&1";
        const Ran r = RunShell(cmd);
        output_ = r.out;
        code_ = r.code;
    }
    static void TearDownTestSuite() {
        if (!dir_.empty()) fs::remove_all(dir_);
    }
    void SetUp() override {
        if (!HaveXvfb())
            GTEST_SKIP() << "xvfb-run is not installed (apt-get install xvfb xauth): screenshot test skipped";
        ASSERT_EQ(code_, 0) << output_;
    }
    static Picture Load(const char* name) {
        Picture pic;
        EXPECT_TRUE(pic.Load(dir_ / name)) << name << " was not written; output:\n" << output_;
        return pic;
    }

    static inline fs::path dir_;
    static inline std::string output_;
    static inline int code_ = -1;
};

TEST_F(Screenshots, AreOfTheWindowSizeAndFarFromOneColour) {
    for (const char* name : {"board.png", "flight.png", "late.png"}) {
        const Picture pic = Load(name);
        ASSERT_EQ(pic.width, 540) << name;
        ASSERT_EQ(pic.height, 960) << name;
        std::set<int> colours;
        for (int y = 0; y < pic.height; y += 4)
            for (int x = 0; x < pic.width; x += 4) {
                const Rgb c = pic.At(x, y);
                colours.insert((c.r >> 3) << 10 | (c.g >> 3) << 5 | (c.b >> 3));
            }
        EXPECT_GT(colours.size(), 60u) << name << " is (nearly) one colour";
    }
}

TEST_F(Screenshots, SkyIsABlueGradientDarkerAtTheTop) {
    // In flight the upper part of the screen is sky: blue, and deeper blue towards the top.
    const Picture pic = Load("flight.png");
    const Rgb top = pic.At(pic.width / 2, 2), lower = pic.At(pic.width / 2, pic.height * 3 / 10);
    EXPECT_GT(top.b, top.r + 40) << "top of the sky is not blue";
    EXPECT_GT(lower.b, lower.r) << "lower sky is not blue";
    EXPECT_GT(lower.r - top.r, 25) << "no gradient: the sky is as pale at the top as lower down";
}

TEST_F(Screenshots, TheCrowdIsOnScreen) {
    for (const char* name : {"board.png", "flight.png"}) {
        const Picture pic = Load(name);
        const int blue = pic.Count(pic.height / 4, pic.height, CrowdBlue);
        EXPECT_GT(blue, 400) << name << ": too few pixels of the crowd's blue (" << blue << ")";
    }
}

TEST_F(Screenshots, TheBoardShowsTheStartButtonAndText) {
    const Picture pic = Load("board.png");
    // The start button is a yellow panel in the lower part of the screen; labels are white.
    const int yellow =
        pic.Count(pic.height * 3 / 4, pic.height, [](Rgb c) { return c.r > 200 && c.g > 150 && c.b < 90; });
    EXPECT_GT(yellow, 3000) << "no start button";
    const int white = pic.Count(0, pic.height / 8, [](Rgb c) { return c.r > 235 && c.g > 235 && c.b > 235; });
    EXPECT_GT(white, 200) << "no level label at the top";
}

TEST_F(Screenshots, DrawCallsStayBatched) {
    // The last line of the output is the frame statistics (--stats).
    const std::size_t at = output_.rfind("{\"frames\"");
    ASSERT_NE(at, std::string::npos) << output_;
    const nlohmann::json stats = nlohmann::json::parse(output_.substr(at), nullptr, false);
    ASSERT_FALSE(stats.is_discarded()) << output_;
    EXPECT_GT(stats["meshInstancesMax"].get<int>(), 50);
    EXPECT_LE(stats["drawCallsMax"].get<int>(), 50);
    // Figures on a floor cast shadows (the board, the track, the arena), one at most each.
    EXPECT_GT(stats["shadowsMax"].get<int>(), 0);
    EXPECT_LE(stats["shadowsMax"].get<int>(), stats["figuresMax"].get<int>());
}

}  // namespace

// A full disk must not leave a cut PNG reported as written.
TEST(ScreenshotOntoFullDisk, IsAnErrorNamingTheFile) {
    if (!HaveXvfb() || !fs::exists("/dev/full")) GTEST_SKIP() << "needs xvfb-run and /dev/full";
    const fs::path save = fs::temp_directory_path() / ("skycrowd-fullshot-" + std::to_string(::getpid()));
    // The X authority file in our own folder: xvfb-run's own temporary folder once failed to clean up, and
    // its exit status 5 then hid ours.
    fs::create_directories(save);
    const std::string cmd = "ASAN_OPTIONS=detect_leaks=0 xvfb-run -a -f " + (save / "Xauthority").string() +
                            " -s '-screen 0 1080x1920x24' " + std::string(SKYCROWD_BIN) +
                            " --headless --quiet --content " + SKYCROWD_CONTENT + " --save-dir " +
                            save.string() + " --screenshot /dev/full --at 0.5 2>&1";
    const Ran r = RunShell(cmd);
    const std::string& out = r.out;
    fs::remove_all(save);
    EXPECT_EQ(r.code, 1) << out;
    EXPECT_NE(out.find("cannot write /dev/full whole"), std::string::npos) << out;
}

// On a machine without a sound device the window plays silent and says so once, in its own words: the
// sound library's own lines about the cards it could not find stay out of the player's terminal.
TEST(WindowWithoutSound, SaysOnceThatItPlaysSilent) {
    if (!HaveXvfb()) GTEST_SKIP() << "needs xvfb-run";
    const fs::path save = fs::temp_directory_path() / ("skycrowd-silent-" + std::to_string(::getpid()));
    fs::create_directories(save);
    // A card that no machine has, so the sound library fails as it does on one without any. The device opens
    // after the first frame, on a worker: 3 s of play leave it time to fail even in a sanitizer build on two
    // cores (1 s did not).
    const std::string cmd =
        "ASAN_OPTIONS=detect_leaks=0 SDL_AUDIODRIVER=alsa ALSA_CARD=no-such-card xvfb-run -a -f " +
        (save / "Xauthority").string() + " -s '-screen 0 1080x1920x24' " + std::string(SKYCROWD_BIN) +
        " --max-seconds 3 --content " + SKYCROWD_CONTENT + " --save-dir " + save.string() + " 2>&1";
    const Ran r = RunShell(cmd);
    const std::string& out = r.out;
    fs::remove_all(save);
    EXPECT_EQ(r.code, 0) << out;
    EXPECT_EQ(out.find("ALSA lib"), std::string::npos) << out;
    const std::size_t silent = out.find("the game plays silent");
    EXPECT_NE(silent, std::string::npos) << out;
    EXPECT_EQ(out.find("the game plays silent", silent + 1), std::string::npos) << "said more than once:\n"
                                                                                << out;
}

namespace {

std::vector<std::string> FileLines(const fs::path& p) {
    std::vector<std::string> lines;
    std::ifstream in(p);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace

// --record in the window: at the fixed frame time of a screenshot run the window's bot makes the same moves
// as the headless one for the same seed, and writes them as the same script, line for line, as far as the
// window played. A file that cannot be written whole fails the run as it does headless.
TEST(WindowRecord, WritesTheBotsInputAsTheHeadlessRunDoes) {
    if (!HaveXvfb()) GTEST_SKIP() << "needs xvfb-run";
    const fs::path dir = fs::temp_directory_path() / ("skycrowd-record-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string game =
        std::string(SKYCROWD_BIN) + " --bot --levels 1 --quiet --seed 1 --content " + SKYCROWD_CONTENT;
    const std::string window = "ASAN_OPTIONS=detect_leaks=0 xvfb-run -a -f " + (dir / "Xauthority").string() +
                               " -s '-screen 0 1080x1920x24' " + game + " --headless --screenshot " +
                               (dir / "shot.png").string() + " --at 10";
    const Ran played = RunShell(window + " --save-dir " + (dir / "window").string() + " --record " +
                                (dir / "window.jsonl").string() + " 2>&1");
    const Ran headless = RunShell(game + " --headless --save-dir " + (dir / "headless").string() +
                                  " --record " + (dir / "headless.jsonl").string() + " 2>&1");
    const Ran full = RunShell(window + " --save-dir " + (dir / "full").string() + " --record /dev/full 2>&1");
    const std::vector<std::string> inWindow = FileLines(dir / "window.jsonl");
    const std::vector<std::string> alone = FileLines(dir / "headless.jsonl");
    fs::remove_all(dir);
    ASSERT_EQ(played.code, 0) << played.out;
    ASSERT_EQ(headless.code, 0) << headless.out;
    // By 10 s the bot has bought, started and steered a while.
    ASSERT_GT(inWindow.size(), 20u) << "the window wrote too little of the bot's input";
    ASSERT_LT(inWindow.size(), alone.size());
    for (std::size_t i = 0; i < inWindow.size(); ++i) ASSERT_EQ(inWindow[i], alone[i]) << "line " << i + 1;
    if (fs::exists("/dev/full")) {
        EXPECT_EQ(full.code, 7) << full.out;
        EXPECT_NE(full.out.find("--record: /dev/full could not be written whole"), std::string::npos)
            << full.out;
    }
}
