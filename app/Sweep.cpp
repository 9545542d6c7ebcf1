#include "app/Sweep.h"

#include "app/SweepChart.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

#include <stb_image_write.h>

#include "app/Bot.h"
#include "app/Game.h"
#include "app/Options.h"
#include "engine/content/Content.h"
#include "engine/core/Log.h"
#include "engine/platform/KeyValueStore.h"
#include "engine/scene/World.h"

namespace skycrowd::app {
namespace {

namespace fs = std::filesystem;

struct Row {
    int level;  // from 1
    int units;
    std::uint64_t seed;
    LevelRecord record;
};

// A save in which `level` is next, with `units` level-0 units on the board and the tutorials behind.
std::string StartDocument(int level, int units) {
    std::string cells;
    for (int i = 0; i < 9; ++i)
        cells += std::string(i ? "," : "") + "{\"Value\":" + (i < units ? "0" : "-1") + "}";
    return "{\"Game\":{\"Level\":{\"Value\":" + std::to_string(level) +
           "},\"Coins\":{\"Value\":0},\"StickmansBought\":{\"Value\":" + std::to_string(units) +
           "},\"TutorialShown\":{\"Value\":true},\"SecondStickmanBought\":{\"Value\":true}},"
           "\"MergeData\":{\"SkinsIndexes\":[" +
           cells + "]}}";
}

void Progress(int done, int total, const std::string& what) {
    if (!isatty(2)) return;
    const int width = 30;
    const int filled = total ? done * width / total : width;
    std::fprintf(stderr, "\r[%s%s] %d/%d %s\033[K", std::string(std::size_t(filled), '#').c_str(),
                 std::string(std::size_t(width - filled), '.').c_str(), done, total, what.c_str());
    if (done == total) std::fprintf(stderr, "\n");
}

bool PlayOne(const SweepOptions& s, const fs::path& saves, Row& row, std::string& error) {
    fs::remove_all(saves);
    fs::create_directories(saves);
    {
        auto store = engine::KeyValueStore::Open((saves / "skycrowd.db").string(), error);
        if (!store || !store->SetString("Data", StartDocument(row.level - 1, row.units))) return false;
    }
    Options o;
    o.headless = true;
    o.contentDir = s.contentDir;
    o.saveDir = saves.string();
    o.seed = row.seed;
    Game game;
    if (!game.Start(o, error)) return false;
    Bot bot(game.world(), 1);
    while (!bot.done() && game.world().time() < s.maxSeconds) {
        bot.BeforeStep();
        if (bot.done()) break;
        game.Step(1.0f / 60.0f);
    }
    if (bot.records().empty()) {
        error = bot.error().empty() ? "the level never started" : bot.error();
        return false;
    }
    row.record = bot.records().front();
    return true;
}

void WriteChart(const fs::path& file, const std::vector<Row>& rows, int levels, int units) {
    // One cell a (level, starting crowd): red for no win, green for wins in every seed, grey for no run.
    const int cell = 40, gap = 4;
    const int w = gap + units * (cell + gap), h = gap + levels * (cell + gap);
    std::vector<unsigned char> pixels(std::size_t(w * h * 3), 255);
    std::map<std::pair<int, int>, std::pair<int, int>> wins;  // (level, units) -> (wins, runs)
    for (const Row& r : rows) {
        auto& [won, runs] = wins[{r.level, r.units}];
        won += r.record.result == "won";
        ++runs;
    }
    for (int l = 1; l <= levels; ++l) {
        for (int u = 1; u <= units; ++u) {
            unsigned char rgb[3] = {200, 200, 200};
            if (auto it = wins.find({l, u}); it != wins.end() && it->second.second > 0) {
                const float share = float(it->second.first) / float(it->second.second);
                rgb[0] = static_cast<unsigned char>(220 * (1 - share) + 30 * share);
                rgb[1] = static_cast<unsigned char>(50 * (1 - share) + 180 * share);
                rgb[2] = 50;
            }
            const int x0 = gap + (u - 1) * (cell + gap), y0 = gap + (l - 1) * (cell + gap);
            for (int y = y0; y < y0 + cell; ++y)
                for (int x = x0; x < x0 + cell; ++x)
                    std::copy(rgb, rgb + 3, pixels.begin() + std::ptrdiff_t((y * w + x) * 3));
        }
    }
    stbi_write_png(file.c_str(), w, h, 3, pixels.data(), w * 3);
}

}  // namespace

int RunSweep(const SweepOptions& s) {
    RegisterAllComponents();
    engine::Content content;
    std::string error;
    if (!content.Open(s.contentDir, error)) {
        std::fprintf(stderr, "--sweep: %s\n", error.c_str());
        return 1;
    }
    const int levels = int(content.buildList().size()) - 1;
    const fs::path out = s.outDir;
    std::error_code ec;
    fs::create_directories(out, ec);
    std::ofstream csv(out / "sweep.csv");
    if (!csv) {
        std::fprintf(stderr, "--sweep: cannot write %s\n", (out / "sweep.csv").c_str());
        return 1;
    }
    csv << "level,units,seed,result,unitsAtLanding,bossHp,seconds\n";
    const int total = levels * s.maxUnits * int(s.seeds.size());
    std::vector<Row> rows;
    int done = 0, failed = 0;
    engine::Log::SetStderr(false);
    for (int level = 1; level <= levels; ++level) {
        for (int units = 1; units <= s.maxUnits; ++units) {
            for (std::uint64_t seed : s.seeds) {
                Progress(done, total,
                         "level " + std::to_string(level) + ", " + std::to_string(units) + " units, seed " +
                             std::to_string(seed));
                Row row{level, units, seed, {}};
                if (PlayOne(s, out / "saves", row, error)) {
                    csv << level << ',' << units << ',' << seed << ',' << row.record.result << ','
                        << row.record.atLanding << ',' << row.record.bossHp << ',' << row.record.seconds
                        << '\n';
                    rows.push_back(row);
                } else {
                    ++failed;
                    std::fprintf(stderr, "\n--sweep: level %d, %d units, seed %llu: %s\n", level, units,
                                 static_cast<unsigned long long>(seed), error.c_str());
                }
                ++done;
            }
        }
    }
    Progress(done, total, "");
    fs::remove_all(out / "saves", ec);
    WriteChart(out / "sweep.png", rows, levels, s.maxUnits);
    csv.close();
    if (!WriteSweepReport((out / "sweep.csv").string(), {s.contentDir, s.seeds, levels, s.maxUnits}, error))
        std::fprintf(stderr, "--sweep: %s\n", error.c_str());
    std::printf("%zu runs in %s (sweep.csv, sweep.png, sweep.html)\n", rows.size(), out.c_str());
    return failed ? 1 : 0;
}

}  // namespace skycrowd::app
