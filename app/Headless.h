#pragma once
// The headless host: the game at a fixed frame time (1/--fps), nothing drawn, no sound; the report at the
// end. With --watch the frames keep to wall-clock time, one every 1/--fps seconds, since the folder is
// looked at in wall-clock time.
#include "app/Options.h"

namespace skycrowd::app {

/// Plays the run; returns its exit status (docs/command-line.md).
int RunHeadless(const Options& options);

}  // namespace skycrowd::app
