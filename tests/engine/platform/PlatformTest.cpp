/*
 * Checks two process-wide things: a singleton that points at services owned elsewhere, and the
 * choice of save folder from environment variables. The services are locals of the test, which
 * lets it show that a destroyed service clears its own slot. The singleton and the environment
 * both outlast a test, so the code resets the one and restores the other.
 */
#include "engine/platform/Platform.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "engine/platform/Analytics.h"
#include "engine/platform/Haptics.h"
#include "engine/platform/KeyValueStore.h"
#include "engine/platform/LogWindow.h"
#include "engine/platform/Paths.h"
#include "engine/platform/Social.h"

namespace engine {
namespace {

TEST(PlatformTest, ServicesAreNullUntilSetAndUnregisterWhenDestroyed) {
    Platform& platform = Platform::Get();
    // Other tests in the same process may have left services registered, so start from empty
    // slots.
    platform.Reset();
    EXPECT_EQ(platform.store(), nullptr);
    EXPECT_EQ(platform.analytics(), nullptr);
    EXPECT_EQ(platform.social(), nullptr);
    EXPECT_EQ(platform.logWindow(), nullptr);
    EXPECT_EQ(platform.haptics(), nullptr);

    {
        auto store = KeyValueStore::OpenInMemory();
        AnalyticsService analytics;
        SocialService social;
        LogWindow logWindow;
        RecordingHaptics haptics;
        platform.SetStore(store.get());
        platform.SetAnalytics(&analytics);
        platform.SetSocial(&social);
        platform.SetLogWindow(&logWindow);
        platform.SetHaptics(&haptics);
        EXPECT_EQ(platform.store(), store.get());
        EXPECT_EQ(platform.analytics(), &analytics);
        EXPECT_EQ(platform.social(), &social);
        EXPECT_EQ(platform.logWindow(), &logWindow);
        EXPECT_EQ(platform.haptics(), &haptics);

        // A second object of a kind that is not registered leaves the registration alone.
        { RecordingHaptics other; }
        // A destructor that cleared the slot without checking whose it is would give null here.
        EXPECT_EQ(platform.haptics(), &haptics);
    }
    EXPECT_EQ(platform.store(), nullptr);
    EXPECT_EQ(platform.analytics(), nullptr);
    EXPECT_EQ(platform.social(), nullptr);
    EXPECT_EQ(platform.logWindow(), nullptr);
    EXPECT_EQ(platform.haptics(), nullptr);

    RecordingHaptics haptics;
    platform.SetHaptics(&haptics);
    platform.Reset();
    EXPECT_EQ(platform.haptics(), nullptr);
}

// Sets or clears an environment variable for one scope.
class EnvOverride {
  public:
    EnvOverride(const char* name, const char* value) : name_(name) {
        // Copied at once, because the setenv call below may invalidate the pointer getenv gave.
        if (const char* old = std::getenv(name)) old_ = old;
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    ~EnvOverride() { old_ ? setenv(name_, old_->c_str(), 1) : unsetenv(name_); }
    EnvOverride(const EnvOverride&) = delete;
    EnvOverride& operator=(const EnvOverride&) = delete;

  private:
    // Kept as a pointer, so the name must outlive this object.
    const char* name_;
    // Empty means the variable was unset, which differs from set to an empty string; the
    // destructor puts back either state.
    std::optional<std::string> old_;
};

TEST(PlatformTest, DefaultSaveDirFollowsTheDataHomeConvention) {
    struct Case {
        const char* xdg;
        const char* home;
        const char* expected;
    };
    // An absolute XDG_DATA_HOME wins and its trailing slash is not doubled: "/" gives "/skycrowd".
    // An empty, relative or unset value falls back to ".local/share" under HOME.
    const Case cases[] = {
        {"/data", "/home/u", "/data/skycrowd"},
        {"/data/", "/home/u", "/data/skycrowd"},
        {"", "/home/u", "/home/u/.local/share/skycrowd"},
        {"relative/dir", "/home/u", "/home/u/.local/share/skycrowd"},
        {nullptr, "/home/u/", "/home/u/.local/share/skycrowd"},
        {"/", "/home/u", "/skycrowd"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("XDG_DATA_HOME=") + (c.xdg ? c.xdg : "(unset)") + " HOME=" + c.home);
        EnvOverride xdg("XDG_DATA_HOME", c.xdg);
        EnvOverride home("HOME", c.home);
        EXPECT_EQ(DefaultSaveDir(), c.expected);
    }
    // With both unset the result depends on the machine's user, so only its ending is checked.
    EnvOverride xdg("XDG_DATA_HOME", nullptr);
    EnvOverride home("HOME", nullptr);
    const std::string fromUserDatabase = DefaultSaveDir();
    EXPECT_TRUE(fromUserDatabase.ends_with("/skycrowd")) << fromUserDatabase;
}

}  // namespace
}  // namespace engine
