#pragma once
// PageEvents: the page's lifetime as the game needs it.
//
// Leaving: the hook runs inside the browser's own handler, synchronously, when the page is hidden
// (visibilitychange to "hidden": another tab, the home screen, a locked phone) and when it is left
// (pagehide: closed, reloaded, navigated away). A phone may freeze or end a hidden page without another
// word, so this is the last moment a pending save can be written: call the game's FlushSave from it. It
// may run twice for one departure (hidden, then pagehide); it must not wait for anything.
//
// The first touch: browsers let a page sound only from a touch, a click or a key on it; touched() says one
// came (pointerdown, touchend, mousedown or keydown since the module started). Main thread only.
#include <functional>

namespace engine::web {

class PageEvents {
  public:
    /// Installs the hook (replacing an earlier one; an empty function removes it). The page's listeners
    /// are added on the first call.
    static void OnLeave(std::function<void()> hook);
    /// True once the player touched, clicked or typed on the page.
    static bool touched();
};

}  // namespace engine::web
