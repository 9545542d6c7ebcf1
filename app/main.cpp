// skycrowd: the window app and the headless runner in one binary.
#include <cstdio>

#include <nlohmann/json.hpp>

#include "app/Game.h"
#include "app/Options.h"
#include "engine/core/Log.h"
#include "engine/core/Trace.h"
#include "engine/scene/World.h"
#include "game/GameC.h"
#include "save/SaveLoadSystem.h"

namespace {

int RunHeadless(const skycrowd::app::Options& o) {
    skycrowd::app::Game game;
    std::string error;
    if (!game.Start(o, error)) {
        std::fprintf(stderr, "skycrowd: %s\n", error.c_str());
        return 1;
    }
    const float dt = 1.0f / float(o.fps);
    const double limit = o.maxSeconds > 0 ? o.maxSeconds : 10.0;
    engine::World& world = game.world();
    while (world.time() + 1e-9 < limit) game.Step(dt);
    game.FlushSave();

    nlohmann::ordered_json report;
    report["frames"] = world.frameCount();
    report["seconds"] = world.time();
    if (skycrowd::SaveLoadData* d = skycrowd::SLS::Data()) {
        report["level"] = d->Game.Level.Value();
        report["coins"] = d->Game.Coins.Value();
    }
    report["gameActive"] = skycrowd::GameC::isGameActive;
    std::printf("%s\n", report.dump(2).c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    skycrowd::app::Options o;
    if (auto code = skycrowd::app::Parse(argc, argv, o)) return *code;
    if (o.quiet) engine::Log::SetStderr(false);
    if (!o.tracePath.empty() && !engine::Trace::OpenFile(o.tracePath)) {
        std::fprintf(stderr, "--trace: cannot write %s\n", o.tracePath.c_str());
        return 2;
    }
    // The window app arrives later; until then every run is headless.
    const int code = RunHeadless(o);
    engine::Trace::CloseFile();
    return code;
}
