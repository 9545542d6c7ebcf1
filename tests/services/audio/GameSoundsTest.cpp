// GameSounds in a headless game: the clips it makes, the sound of each gameplay event, the music of a run,
// throttled hits, and the saved sound setting muting everything at once.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/audio/AudioSystem.h"
#include "engine/content/ComponentRegistry.h"
#include "engine/content/Methods.h"
#include "game/EventManager.h"
#include "game/GameC.h"
#include "save/SaveLoadSystem.h"
#include "services/GameSounds.h"
#include "services/RegisterServicesComponents.h"
#include "tests/support/GameFixture.h"

namespace skycrowd {
namespace {

using Names = std::vector<std::string>;

TEST(GameSoundClips, EveryClipIsHeardForItsLengthAndEndsWithoutAClick) {
    // Lengths in seconds, written out here so that a recipe that grows or shrinks is noticed.
    const std::pair<const char*, float> expected[] = {
        {"tap", 0.06f},     {"purchase", 0.38f}, {"merge", 0.43f}, {"gate", 0.41f}, {"hit", 0.09f},
        {"landing", 0.25f}, {"win", 1.16f},      {"lose", 1.35f},  {"music", 8.0f}, {"bosshit", 0.14f},
        {"kick", 0.22f},
    };
    // A clip added to GameSoundClips without a length in the table above fails here.
    ASSERT_EQ(std::size(GameSoundClips), std::size(expected));
    for (const auto& [name, seconds] : expected) {
        SCOPED_TRACE(name);
        const engine::AudioClip clip = MakeGameSound(name);
        EXPECT_NEAR(clip.Duration(), seconds, 1e-3f);
        EXPECT_GT(clip.Rms(), 0.05f) << "too quiet to hear";
        // The small allowance is for float rounding around the 0.9 limit.
        EXPECT_LE(clip.Peak(), 0.9f + 1e-4f) << "would clip";
        // Sound over the whole length, not a burst followed by padding.
        const std::size_t n = clip.samples.size();
        // The two checks on the tail pull against each other: something must still sound in the
        // last quarter, for the 0.06 s tap its last 0.015 s, yet the very last sample must be near
        // zero, because a jump from a loud sample to silence is heard as a click.
        float lastQuarterPeak = 0.0f;
        for (std::size_t i = n * 3 / 4; i < n; ++i)
            lastQuarterPeak = std::max(lastQuarterPeak, std::fabs(clip.samples[i]));
        EXPECT_GT(lastQuarterPeak, 0.005f);
        EXPECT_LT(std::fabs(clip.samples.back()), 0.02f);
    }
    // An unknown name gives an empty clip, not an error.
    EXPECT_TRUE(MakeGameSound("no such sound").Empty());
}

class GameSoundsTest : public test::GameFixture {
  protected:
    void SetUp() override {
        GameFixture::SetUp();
        RegisterServicesComponents();
    }
    // Boots and puts GameSounds into the persistent scene; steps until the first level plays.
    void BootWithSounds(bool soundless = false) {
        Boot();
        // Set before the component is added, so that GameSounds already finds the world soundless
        // when it deals with its clips.
        audio().SetSoundless(soundless);
        engine::GameObject* go = world->CreateObject("Sounds", GameC::Instance()->gameObject().scene());
        sounds = go->AddComponent<GameSounds>();
        // Events raised by a test therefore meet a level in play, with GameSounds already in the
        // world.
        ASSERT_TRUE(StepUntil([] { return GameC::isGameActive; }));
    }
    engine::AudioSystem& audio() { return engine::AudioSystem::Of(*world); }
    // The headless backend, which records what is played. Tests clear its record just before the
    // action they look at, so that earlier sounds do not count.
    engine::NullAudioBackend& played() {
        engine::NullAudioBackend* b = audio().nullBackend();
        EXPECT_NE(b, nullptr);
        return *b;
    }
    // Goes through the stored value's setter, so subscribers hear of a change at once; setting the
    // value it already has raises nothing.
    void SetSound(bool on) { SLS::Data()->Settings.SoundEnabled.Value(on); }

    // Filled in by BootWithSounds; it stays null in tests that call only Boot and add the
    // component themselves.
    GameSounds* sounds = nullptr;
};

TEST_F(GameSoundsTest, EachGameplayEventPlaysItsSound) {
    struct Case {
        const char* what;
        std::function<void()> raise;
        // The full list of sounds expected, in order; an empty list means that the event must stay
        // silent.
        Names heard;
    };
    // The table is built before the game boots. That works because the tap row captures this and
    // reads sounds only when it is raised, by which time BootWithSounds has set it. All rows share
    // one boot and run in this order.
    const Case cases[] = {
        {"purchase", [] { EventManager::BuyUnit(); }, {"purchase"}},
        {"merge", [] { EventManager::MergedUnit(); }, {"merge"}},
        {"gate", [] { EventManager::Multiplie(); }, {"gate"}},
        {"win", [] { GameC::Instance()->LevelEnd(true); }, {"win"}},
        {"lose", [] { GameC::Instance()->LevelEnd(false); }, {"lose"}},
        {"a blow on the boss", [] { EventManager::BossTakedDamage(8.5f); }, {"bosshit"}},
        {"the boss's kick", [] { EventManager::BossKicked(); }, {"kick"}},
        {"tap binding", [this] { engine::Methods::Invoke(*sounds, "PlayTap"); }, {"tap"}},
        {"unrelated event", [] { EventManager::FlyStarted(); }, {}},
    };
    BootWithSounds();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        played().Clear();
        c.raise();
        EXPECT_EQ(played().playedNames(), c.heard);
    }
}

// A headless game never sounds: its clips are named but not made, and every event still plays its sound.
TEST_F(GameSoundsTest, ASoundlessGameNamesItsClipsWithoutMakingThem) {
    BootWithSounds(true);
    for (const GameSoundClip& info : GameSoundClips) {
        // The clip must be found by name even here; only its samples are left out.
        const engine::AudioClip* clip = audio().FindClip(info.name);
        ASSERT_NE(clip, nullptr) << info.name;
        EXPECT_TRUE(clip->Empty()) << info.name;
    }
    EXPECT_FALSE(audio().OpenDevice()) << "a soundless world opens no device";
    played().Clear();
    EventManager::BuyUnit();
    EventManager::GameStarted();
    EXPECT_EQ(played().playedNames(), (Names{"purchase", "music"}));
    // Both sounds were played, but only the music loops, so the purchase does not appear here.
    EXPECT_EQ(played().audibleLoops(), (Names{"music"}));
}

TEST_F(GameSoundsTest, MusicPlaysFromTheStartOfARunToItsEnd) {
    BootWithSounds();
    EXPECT_TRUE(played().audibleLoops().empty()) << "no music on the merge board";
    EventManager::GameStarted();
    EXPECT_EQ(played().audibleLoops(), Names{"music"});
    EXPECT_TRUE(sounds->musicPlaying());
    Step(30);
    EventManager::GameStarted();  // a second start does not stack a second loop
    EXPECT_EQ(played().audibleLoops(), Names{"music"});
    played().Clear();
    GameC::Instance()->LevelEnd(true);
    EXPECT_TRUE(played().audibleLoops().empty());
    // The music stops without being played again, so the win sound stands alone in the record.
    EXPECT_EQ(played().playedNames(), Names{"win"});
}

TEST_F(GameSoundsTest, LandingSoundsOnceARun) {
    BootWithSounds();
    EventManager::GameStarted();
    played().Clear();
    // Raised twice with no new run between, so the second one must be ignored.
    EventManager::FirstPlanerEndedFly();
    EventManager::FirstPlanerEndedFly();
    EXPECT_EQ(played().playedNames(), Names{"landing"});
    // A new start arms the landing sound again; clearing afterwards removes the music that this
    // start plays.
    EventManager::GameStarted();
    played().Clear();
    EventManager::FirstPlanerEndedFly();
    EXPECT_EQ(played().playedNames(), Names{"landing"});
}

TEST_F(GameSoundsTest, DeathsPlayHitsAtMostMaxHitsPerWindow) {
    BootWithSounds();
    // The three hits expected below rest on this default.
    ASSERT_EQ(sounds->maxHits, 3);
    // A hit is a fall from the previous value. The first value has nothing before it and the
    // second is a rise, so both are silent.
    EventManager::UnitFillingChanged(0.5f);  // the crowd's size at the start of the run
    EventManager::UnitFillingChanged(1.0f);  // a gate cloned it
    EXPECT_TRUE(played().playedNames().empty());
    // Ten falls, from 0.95 down to 0.5, with no frame between them, so they share one window and
    // only the first three are heard.
    for (int died = 1; died <= 10; ++died) EventManager::UnitFillingChanged(1.0f - 0.05f * float(died));
    EXPECT_EQ(played().playedNames(), (Names{"hit", "hit", "hit"}));

    Step(7);  // more than 0.1 s later
    // 0.4 is below the last value of 0.5, and the new window has room again: the fourth hit.
    EventManager::UnitFillingChanged(0.4f);
    EXPECT_EQ(played().playedNames().size(), 4u);

    // A new level's crowd is not a fall from the last one's.
    GameC::Instance()->LevelEnd(true);
    GameC::Instance()->NextLevel();
    // Lets the window pass once more, so that the silence below cannot come from the limit on
    // hits.
    Step(7);
    played().Clear();
    // 0.1 is far below the 0.4 of the last level and would be a hit if that value were still
    // remembered.
    EventManager::UnitFillingChanged(0.1f);
    EXPECT_TRUE(played().playedNames().empty());
}

TEST_F(GameSoundsTest, SwitchingSoundOffSilencesEverythingAtOnce) {
    BootWithSounds();
    EventManager::GameStarted();
    played().Clear();
    SetSound(false);  // what the settings toggle does; no frame passes before the checks
    EXPECT_TRUE(audio().muted());
    EXPECT_TRUE(played().audibleLoops().empty());
    EventManager::BuyUnit();
    GameC::Instance()->LevelEnd(true);
    // Sounds asked for while muted are not recorded at all, neither the purchase nor the win.
    EXPECT_TRUE(played().playedNames().empty());

    // This run starts while muted. Its music has to be remembered, because switching sound on must
    // bring it in without another start.
    EventManager::GameStarted();
    SetSound(true);
    EXPECT_FALSE(audio().muted());
    EXPECT_EQ(played().audibleLoops(), Names{"music"});
    EventManager::MergedUnit();
    // The music counts as played when the sound comes back, ahead of the merge. The purchase and
    // the win from the muted time are not made up for.
    EXPECT_EQ(played().playedNames(), (Names{"music", "merge"}));
}

TEST_F(GameSoundsTest, TheSavedSettingMutesFromTheStart) {
    Boot();
    SetSound(false);
    // An explicit save puts the setting into the store before the restart, whether or not a
    // cool-down is holding writes back.
    SLS::Save();
    Reboot();
    // BootWithSounds is not used here because it steps frames, and the mute must be seen before
    // any frame has passed.
    engine::GameObject* go = world->CreateObject("Sounds", GameC::Instance()->gameObject().scene());
    go->AddComponent<GameSounds>();
    EXPECT_TRUE(audio().muted()) << "muted inside the call that made the component";
    ASSERT_TRUE(StepUntil([] { return GameC::isGameActive; }));
    EventManager::GameStarted();
    EventManager::BuyUnit();
    EXPECT_TRUE(played().playedNames().empty());
    EXPECT_TRUE(played().audibleLoops().empty());
}

TEST_F(GameSoundsTest, DestructionRemovesEverySubscription) {
    Boot();
    ASSERT_TRUE(StepUntil([] { return GameC::isGameActive; }));  // the others have subscribed
    // Counts are taken with the other subscribers already in place, so any handler left behind by
    // GameSounds shows as a higher number.
    const std::size_t hubBefore = EventManager::HandlerCount();
    const std::size_t settingBefore = SLS::Data()->Settings.SoundEnabled.OnValueChanged.Count();
    const std::size_t endBefore = GameC::Instance()->OnLevelEnd.Count();
    const std::size_t startBefore = GameC::Instance()->OnLevelStart.Count();
    engine::GameObject* go = world->CreateObject("Sounds", GameC::Instance()->gameObject().scene());
    go->AddComponent<GameSounds>();
    Step(2);
    // Without this check the comparisons below would also pass for a component that had never
    // subscribed.
    EXPECT_GT(EventManager::HandlerCount(), hubBefore);
    world->Destroy(go);
    Step();
    EXPECT_EQ(EventManager::HandlerCount(), hubBefore);
    EXPECT_EQ(SLS::Data()->Settings.SoundEnabled.OnValueChanged.Count(), settingBefore);
    EXPECT_EQ(GameC::Instance()->OnLevelEnd.Count(), endBefore);
    EXPECT_EQ(GameC::Instance()->OnLevelStart.Count(), startBefore);
    EXPECT_TRUE(engine::ComponentRegistry::Get().Has("GameSounds"));
    EXPECT_TRUE(engine::ComponentRegistry::Get().Has("AudioSource"));
}

}  // namespace
}  // namespace skycrowd
