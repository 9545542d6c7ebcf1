#pragma once
// GameSounds: the game's sound effects and music, on one object of the persistent scene.
//
// On creation it makes every clip of the game in code (GameSoundClips) into the world's AudioSystem, on a
// worker thread (AudioSystem::AddClipsLater), and listens to the game:
//   EventManager OnBuyUnit → "purchase", OnMergedUnit → "merge", OnMultiplie → "gate",
//   OnFirstPlanerEndedFly → "landing" (the first of each run), OnGameStarted → the "music" loop,
//   OnUnitFillingChanged falling → "hit" (units died; at most `maxHits` per `hitWindow` seconds),
//   OnBossTakedDamage → "bosshit" (the crowd's blows on the boss), OnBossKicked → "kick",
//   GameC OnLevelEnd → music off, then "win" or "lose"; OnLevelStart → music off.
// The saved Settings.SoundEnabled mutes everything (music included) on the first frame and whenever it
// changes. Every subscription is removed on destruction.
//
// Scene bindings can call "PlayTap" (a button's click) and "PlayHit".
#include <string_view>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSystem.h"
#include "engine/content/ComponentRegistry.h"
#include "engine/core/Object.h"
#include "engine/scene/Component.h"

namespace skycrowd {

class GameC;

struct GameSoundClip {
    const char* name;
    /// Seconds.
    float length;
    bool loop;
};

/// The game's clips, all made at start-up.
inline constexpr GameSoundClip GameSoundClips[] = {
    {"tap", 0.06f, false},  {"purchase", 0.38f, false}, {"merge", 0.43f, false},
    {"gate", 0.41f, false}, {"hit", 0.09f, false},      {"landing", 0.25f, false},
    {"win", 1.16f, false},  {"lose", 1.35f, false},     {"music", 8.0f, true},
    {"bosshit", 0.14f, false}, {"kick", 0.22f, false},
};

/// Synthesises one of GameSoundClips by name; an empty clip for another name.
engine::AudioClip MakeGameSound(std::string_view name);

class GameSounds : public engine::Component {
  public:
    ENGINE_COMPONENT(GameSounds)
    /// Before every AudioSource of the same load wakes, so the clips exist when one plays on awake.
    int ExecutionOrder() const override { return -5; }

    /// Scene: loudness of the effects [Limit: 0..1].
    float effectsVolume = 0.8f;
    /// Scene: loudness of the music [Limit: 0..1].
    float musicVolume = 0.45f;
    /// Scene: at most `maxHits` hit sounds start within any `hitWindow` seconds of game time
    /// [Limit: maxHits >= 0, hitWindow > 0].
    int maxHits = 3;
    float hitWindow = 0.1f;

    /// Adds the clips of GameSoundClips that `audio` does not hold yet.
    static void AddGameClips(engine::AudioSystem& audio);

    void PlayTap();
    /// A unit or an enemy died; throttled by maxHits / hitWindow.
    void PlayHit();
    bool musicPlaying() const;

    void Reflect(engine::Fields& fields) override;
    void Validate(engine::ValidationReport& report) const override;
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

  private:
    void BuyUnit();
    void MergedUnit();
    void Multiplie();
    void GameStarted();
    void FirstPlanerEndedFly();
    void UnitFillingChanged(float filling);
    void BossTakedDamage(float hp);
    void BossKicked();
    void LevelStart(int level);
    void LevelEnd(bool playerWin);
    void SoundEnabledChanged(bool on);

    void BindSettings();
    void PlayEffect(const char* clip);
    void StopMusic();
    engine::AudioSystem& audio() const { return engine::AudioSystem::Of(world()); }

    engine::Ref<GameC> game_;
    bool settingsBound_ = false;
    bool landedThisRun_ = false;
    float lastFilling_ = -1.0f;       // -1: no count seen since the level started or ended
    std::vector<double> recentHits_;  // game times of the hits inside the last window, oldest first
    engine::AudioSystem::Handle music_ = 0;
};

/// Registers GameSounds, AudioSource and their scene-callable operations.
void RegisterGameSoundsComponents();

}  // namespace skycrowd
