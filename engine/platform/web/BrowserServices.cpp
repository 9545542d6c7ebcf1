/*
 * Joins the page services to the game: Begin requests the tab lock, Ready turns its state into a
 * go-ahead or a banner, and Attach and Frame serve the running game. Ready and Frame share the one
 * PageNotice banner.
 */
#include "engine/platform/web/BrowserServices.h"

#include <utility>

#include "engine/core/Log.h"
#include "engine/platform/Platform.h"
#include "engine/platform/web/BrowserHaptics.h"
#include "engine/platform/web/BrowserTilt.h"
#include "engine/platform/web/PageEvents.h"
#include "engine/platform/web/PageNotice.h"
#include "engine/platform/web/TabLock.h"

namespace engine::web {

BrowserServices::BrowserServices() = default;

BrowserServices::~BrowserServices() {
    PageEvents::OnLeave({});
    // Puts the old device back only while ours is still registered, so a device set later stays.
    if (vibration_ && Platform::Get().haptics() == vibration_.get()) Platform::Get().SetHaptics(replaced_);
}

void BrowserServices::Begin() {
    TabLock::Request();
}

bool BrowserServices::Ready() {
    const TabLock::State s = TabLock::state();
    if (s == TabLock::State::InUse) {
        PageNotice::Show(TabLock::kInUseText);
        return false;
    }
    // Clears only the lock's own text; another notice stays up.
    if (PageNotice::text() == TabLock::kInUseText) PageNotice::Clear();
    return s == TabLock::State::Held || s == TabLock::State::NotAsked;
}

void BrowserServices::Attach(std::function<void()> flushSave, HapticsDevice& haptics) {
    PageEvents::OnLeave(std::move(flushSave));
    vibration_ = BrowserHaptics::Open();
    if (!vibration_) return;
    vibration_->SetEnabled(haptics.enabled());
    replaced_ = &haptics;
    Platform::Get().SetHaptics(vibration_.get());
}

void BrowserServices::Frame(const std::string& notSavedWhy) {
    BrowserTilt::Feed();
    // Acts only when the reason changes, so a failure repeated over 100 frames sets the banner
    // once.
    if (notSavedWhy == shownWhy_) return;
    if (notSavedWhy.empty()) {
        PageNotice::Clear();
        Log::Info("progress is saved again");
    } else {
        PageNotice::Show(kNotSavedText + notSavedWhy + "\nThe game keeps trying.");
    }
    shownWhy_ = notSavedWhy;
}

}  // namespace engine::web
