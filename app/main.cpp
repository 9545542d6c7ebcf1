// skycrowd: the window app and the headless runner in one binary.
#include <cstdio>
#include <filesystem>

#include "app/ContentLocation.h"
#include "app/Driver.h"
#include "app/Headless.h"
#include "app/Options.h"
#include "app/OutputPaths.h"
#include "app/Signals.h"
#include "app/Sweep.h"
#include "app/Validate.h"
#include "app/WindowModule.h"
#include "app/editor/Resave.h"
#include "engine/core/Log.h"
#include "engine/core/Trace.h"
#include "engine/platform/Paths.h"

namespace {

// A run that went well but whose report did not reach its reader has not told anyone: it fails.
int Delivered(int code) {
    if (skycrowd::app::StdoutDelivered()) return code;
    std::fprintf(stderr, "skycrowd: the report on standard output could not be written whole\n");
    using namespace skycrowd::app;
    const bool wellEnough = code == 0 || code == kExitUnfinished || code == kExitLevelSkipped || code > 128;
    return wellEnough ? kExitReportLost : code;
}

}  // namespace

int main(int argc, char** argv) {
    // Before anything opens a file: a closed stdout must not lend its number to the save store.
    skycrowd::app::FillClosedStandardStreams();
    skycrowd::app::IgnoreBrokenPipes();
    skycrowd::app::Options o;
    if (auto code = skycrowd::app::Parse(argc, argv, o)) return *code;
    if (o.quiet) engine::Log::SetStderr(false);
    if (std::string error;
        !skycrowd::app::ResolveContentDir(o.contentDir, argc > 0 ? argv[0] : nullptr, error)) {
        std::fprintf(stderr, "skycrowd: %s\n", error.c_str());
        return 1;
    }
    // Before anything is opened: an output aimed at the save, the content or an input is refused whole, and
    // so is a game whose save folder holds links.
    const std::string saveDir = o.saveDir.empty() ? engine::DefaultSaveDir() : o.saveDir;
    const bool plays = !o.resave && !o.validate && !o.sweep && !o.sweepWorker && o.sweepMerge.empty();
    if (std::string refused = skycrowd::app::CheckOutputs(o, saveDir);
        !refused.empty() || (plays && !(refused = skycrowd::app::CheckSaveFolder(saveDir)).empty())) {
        std::fprintf(stderr, "skycrowd: %s\n", refused.c_str());
        return skycrowd::app::kExitBadOptions;
    }
    if (o.resave) return Delivered(skycrowd::app::RunResave(o.contentDir, o.quiet));
    if (o.validate) return Delivered(skycrowd::app::RunValidate(o.contentDir, o.quiet));
    if (o.sweepWorker) return skycrowd::app::RunSweep(skycrowd::app::SweepOptionsFrom(o));
    if (o.sweep || !o.sweepMerge.empty())
        return Delivered(skycrowd::app::RunSweep(skycrowd::app::SweepOptionsFrom(o)));
    if (!o.tracePath.empty()) {
        std::error_code ec;
        const auto parent = std::filesystem::path(o.tracePath).parent_path();
        if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    }
    if (!o.tracePath.empty() && !engine::Trace::OpenFile(o.tracePath)) {
        std::fprintf(stderr, "--trace: cannot write %s\n", o.tracePath.c_str());
        return 2;
    }
    // A window when there is a display and no --headless (screenshots always draw, offscreen if headless).
    int code =
        skycrowd::app::WantsWindow(o)
            ? skycrowd::app::RunWindowModule(o, skycrowd::app::ExecutableDir(argc > 0 ? argv[0] : nullptr))
            : skycrowd::app::RunHeadless(o);
    if (!engine::Trace::CloseFile()) {
        std::fprintf(stderr, "--trace: %s could not be written whole\n", o.tracePath.c_str());
        using namespace skycrowd::app;
        if (code == 0 || code == kExitUnfinished || code == kExitNotSaved || code > 128)
            code = kExitOutputCut;
    }
    return Delivered(code);
}
