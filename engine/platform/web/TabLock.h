#pragma once
// TabLock: one tab plays a save at a time, as one game holds a save folder on the desktop (FolderLock).
//
// Request asks the browser for an exclusive lock through the Web Locks API (navigator.locks, which needs
// no cross-origin isolation); where the page has none (an origin that is not secure), a heartbeat in the
// page's storage under "<name>.tab" stands in: rewritten every second, removed when the page goes, taken
// over only once it is 75 s old (a crashed tab), so a reload takes it back at once.
//
// The answer comes a moment later (the browser answers between frames): until then state() is Waiting.
// A second tab reads InUse and waits in the queue; when the first one goes (closed, reloaded elsewhere),
// the lock passes to it and state() turns Held, so the host may start it then, on the progress the other
// left. While the lock is not held, the page's store refuses every write ("another tab plays this save"),
// so a tab that plays on regardless writes nothing. Main thread only.
#include <string>

namespace engine::web {

class TabLock {
  public:
    enum class State {
        NotAsked,  // Request was never called: the store writes freely
        Waiting,   // asked; the browser has not answered yet
        Held,      // this tab plays the save
        InUse,     // another tab of the page plays it; this one is queued
    };
    static constexpr const char* kDefaultName = "skycrowd.save";

    /// Asks for the lock once; later calls do nothing.
    static void Request(const std::string& name = kDefaultName);
    static State state();
    /// "locks" or "heartbeat": how the lock is kept (for the log and the tests); empty before Request.
    static std::string mechanism();
    /// What a refused tab shows the player.
    static constexpr const char* kInUseText =
        "This game is already open in another tab.\nClose that tab to play here: your progress is saved "
        "there.";
};

}  // namespace engine::web
