#pragma once
// Where the game keeps its files on the user's machine.
#include <string>

namespace engine {

/// The folder for saves: $XDG_DATA_HOME/skycrowd when that variable holds an absolute path, otherwise
/// $HOME/.local/share/skycrowd (the home folder from the user database when HOME is unset), and
/// "./skycrowd" as a last resort. No trailing slash; the folder is not created here.
std::string DefaultSaveDir();

}  // namespace engine
