#pragma once
// BrowserServices: the browser host's platform duties in one place, in the order it meets them. The
// services themselves (TabLock, PageEvents, PageNotice, BrowserHaptics, BrowserTilt) can be used alone;
// the store needs no call here: in the browser build KeyValueStore::Open, whatever its path, opens the
// page's storage (PageStore.cpp), so the game opens its save as on the desktop.
//
//   engine::web::BrowserServices::Begin();                     // at start-up, before the game
//   ...each frame: if (!engine::web::BrowserServices::Ready()) return;   // then start the game, once
//   services.Attach([&] { game.FlushSave(); }, game.haptics());          // after the game started
//   engine::AudioSystem::Of(world).OpenDevice();               // Web Audio (engine_audio_web)
//   ...each frame, before the step: services.Frame(saveSystem ? saveSystem->notSavedWhy() : "");
//
// One tab plays a save: until Ready() the game must not start (a second tab shows TabLock::kInUseText and
// waits; it becomes ready when the other tab goes, and then reads the progress that tab left). Main
// thread only.
#include <functional>
#include <memory>
#include <string>

namespace engine {
class HapticsDevice;
}

namespace engine::web {

class BrowserHaptics;

class BrowserServices {
  public:
    BrowserServices();
    ~BrowserServices();
    BrowserServices(const BrowserServices&) = delete;
    BrowserServices& operator=(const BrowserServices&) = delete;

    /// Asks for the tab lock (TabLock::Request); once is enough, again does nothing.
    static void Begin();
    /// True once this tab holds the save. Call once a frame until then: while another tab holds it, the
    /// page says so; the notice goes when the lock passes here.
    static bool Ready();

    /// `flushSave` runs inside the page's hidden and pagehide handlers (write what is pending, now). The
    /// browser's vibration, when it has one, takes the place of `haptics` in Platform with its switch;
    /// the destructor puts `haptics` back.
    void Attach(std::function<void()> flushSave, HapticsDevice& haptics);
    /// Once a frame, before the step: feeds the tilt and tells the player when progress is not saved
    /// (`notSavedWhy`: why the last write failed, empty when it reached the store; the game keeps trying).
    void Frame(const std::string& notSavedWhy);

    /// What the player is shown while progress is not saved; the reason follows.
    static constexpr const char* kNotSavedText = "Your progress is not saved: ";

  private:
    std::unique_ptr<BrowserHaptics> vibration_;
    HapticsDevice* replaced_ = nullptr;
    std::string shownWhy_;
};

}  // namespace engine::web
