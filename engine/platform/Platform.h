#pragma once
// Platform: where game code finds the platform services. The app (or a test fixture) owns each service
// and registers it here; the pointers are non-owning and null until set. Game code must cope with a null
// service: no store means nothing is saved, no haptics means no vibration, and so on.
//
// A service that is destroyed while registered unregisters itself, so a pointer read here is never stale.
// Main thread only.
namespace engine {

class KeyValueStore;
class AnalyticsService;
class SocialService;
class LogWindow;
class HapticsDevice;

class Platform {
  public:
    /// The one instance for the process.
    static Platform& Get();

    KeyValueStore* store() const { return store_; }
    AnalyticsService* analytics() const { return analytics_; }
    SocialService* social() const { return social_; }
    LogWindow* logWindow() const { return logWindow_; }
    HapticsDevice* haptics() const { return haptics_; }

    void SetStore(KeyValueStore* store) { store_ = store; }
    void SetAnalytics(AnalyticsService* analytics) { analytics_ = analytics; }
    void SetSocial(SocialService* social) { social_ = social; }
    void SetLogWindow(LogWindow* logWindow) { logWindow_ = logWindow; }
    void SetHaptics(HapticsDevice* haptics) { haptics_ = haptics; }

    /// Forgets every service (their owners keep them).
    void Reset();

  private:
    Platform() = default;

    KeyValueStore* store_ = nullptr;
    AnalyticsService* analytics_ = nullptr;
    SocialService* social_ = nullptr;
    LogWindow* logWindow_ = nullptr;
    HapticsDevice* haptics_ = nullptr;
};

}  // namespace engine
