#include "services/GameSounds.h"

#include <algorithm>
#include <future>
#include <string>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/content/Fields.h"
#include "engine/content/Methods.h"
#include "engine/core/Cpus.h"
#include "engine/scene/ValidationReport.h"
#include "game/EventManager.h"
#include "game/GameC.h"
#include "save/SaveLoadSystem.h"

namespace skycrowd {
namespace {

using engine::AudioClip;
using engine::Envelope;
using engine::Wave;
namespace Synth = engine::Synth;

float Note(float midi) {
    return Synth::NoteHz(midi);
}

// Notes one after another, each `step` seconds apart and ringing for `ring` seconds.
void Arpeggio(AudioClip& into, std::initializer_list<float> midi, float at, float step, float ring,
              float volume, Wave wave, Envelope env) {
    // For Gate, a step of 0.07 starts the notes at 0, 0.07 and 0.14 s. Each rings for 0.12 s, so
    // neighbours overlap and the last one ends at 0.26 s.
    float t = at;
    for (float n : midi) {
        Synth::MixInto(into, Synth::Tone(Note(n), ring, volume, wave, env, into.sampleRate), t);
        t += step;
    }
}

// A short high sine, with a 0.01 s burst of noise at its very start to give the click an edge.
AudioClip Tap() {
    AudioClip c = Synth::Tone(1800.0f, 0.06f, 0.8f, Wave::Sine, Envelope::Pluck(0.015f));
    Synth::MixInto(c, Synth::Noise(0.01f, 0.25f, Envelope::Pluck(0.003f), 11), 0.0f);
    return c;
}

AudioClip Purchase() {
    // Two bright notes, the second ringing: a coin.
    AudioClip c = Synth::Tone(Note(83), 0.08f, 0.35f, Wave::Square, {0.002f, 0.05f, 0.4f, 0.01f});
    // Both notes start as the first one ends, and 0.08 + 0.30 gives the 0.38 s listed in
    // GameSoundClips. The quieter one is an octave higher and adds shimmer.
    Synth::MixInto(c, Synth::Tone(Note(88), 0.30f, 0.8f, Wave::Sine, Envelope::Pluck(0.1f)), 0.08f);
    Synth::MixInto(c, Synth::Tone(Note(100), 0.30f, 0.15f, Wave::Sine, Envelope::Pluck(0.05f)), 0.08f);
    return c;
}

AudioClip Merge() {
    AudioClip c = Synth::Sweep(300.0f, 1200.0f, 0.22f, 0.6f, Wave::Triangle, {0.01f, 0.0f, 1.0f, 0.05f});
    Synth::MixInto(
        c, Synth::Chord({Note(84), Note(88), Note(91)}, 0.25f, 0.9f, Wave::Sine, Envelope::Pluck(0.08f)),
        0.18f);
    return c;
}

AudioClip Gate() {
    AudioClip c = Synth::Silence(0.41f);
    Arpeggio(c, {72, 76, 79}, 0.0f, 0.07f, 0.12f, 0.6f, Wave::Triangle, Envelope::Pluck(0.06f));
    // The fourth note falls on the arpeggio's next step, 3 × 0.07 = 0.21 s, but rings longer and
    // fills the clip to 0.41 s.
    Synth::MixInto(c, Synth::Tone(Note(84), 0.20f, 0.7f, Wave::Triangle, Envelope::Pluck(0.08f)), 0.21f);
    return c;
}

// Noise for the smack and a falling sweep for the body, both 0.09 s long and starting together.
AudioClip Hit() {
    AudioClip c = Synth::Noise(0.09f, 0.6f, Envelope::Pluck(0.02f), 7);
    Synth::MixInto(c, Synth::Sweep(220.0f, 90.0f, 0.09f, 0.8f, Wave::Sine, Envelope::Pluck(0.03f)), 0.0f);
    return c;
}

AudioClip BossHit() {
    // A dull blow on something big: low, short, with a knock on top.
    AudioClip c = Synth::Sweep(110.0f, 60.0f, 0.14f, 0.9f, Wave::Sine, Envelope::Pluck(0.06f));
    Synth::MixInto(c, Synth::Noise(0.03f, 0.4f, Envelope::Pluck(0.01f), 31), 0.0f);
    return c;
}

AudioClip Kick() {
    // A swing and a thump: a rising whoosh of noise, then a deep knock where the foot lands.
    AudioClip c = Synth::Noise(0.22f, 0.3f, {0.06f, 0.0f, 1.0f, 0.1f}, 43);
    Synth::MixInto(c, Synth::Sweep(180.0f, 50.0f, 0.14f, 1.0f, Wave::Sine, Envelope::Pluck(0.06f)), 0.08f);
    return c;
}

// A low falling sweep makes the thud; the noise covers just its first 0.06 s.
AudioClip Landing() {
    AudioClip c = Synth::Sweep(140.0f, 45.0f, 0.25f, 0.9f, Wave::Sine, Envelope::Pluck(0.08f));
    Synth::MixInto(c, Synth::Noise(0.06f, 0.35f, Envelope::Pluck(0.015f), 23), 0.0f);
    return c;
}

AudioClip Win() {
    AudioClip c = Synth::Silence(1.16f);
    Arpeggio(c, {72, 76, 79}, 0.0f, 0.12f, 0.16f, 0.6f, Wave::Square, {0.003f, 0.06f, 0.5f, 0.02f});
    // The chord comes in where a fourth arpeggio note would, at 3 × 0.12 = 0.36 s, and its 0.80 s
    // end the clip at 1.16 s.
    Synth::MixInto(c,
                   Synth::Chord({Note(72), Note(76), Note(79), Note(84)}, 0.80f, 0.9f, Wave::Triangle,
                                {0.005f, 0.35f, 0.2f, 0.15f}),
                   0.36f);
    return c;
}

// Three notes, each a semitone below the one before, then a longer slide further down. The third
// note ends at 0.74 s, the slide starts at 0.75 s and ends at 1.35 s, the full clip.
AudioClip Lose() {
    AudioClip c = Synth::Silence(1.35f);
    Arpeggio(c, {67, 66, 65}, 0.0f, 0.25f, 0.24f, 0.6f, Wave::Triangle, {0.01f, 0.0f, 1.0f, 0.04f});
    Synth::MixInto(
        c, Synth::Sweep(Note(64), Note(62), 0.60f, 0.6f, Wave::Triangle, {0.01f, 0.4f, 0.4f, 0.2f}), 0.75f);
    return c;
}

// Four bars at 120 beats a minute over C, G, Am, F: pad, bass on the beats, an arpeggio in eighths.
// Every note ends inside the loop, so the end joins the start without a click.
AudioClip Music() {
    // The parts mixed in below are made at this rate too, so that they match the clip.
    constexpr int kRate = 22050;  // soft, low material; half the memory of the effects' rate
    constexpr float kBeat = 0.5f;
    constexpr float kBar = 4 * kBeat;
    AudioClip c = Synth::Silence(4 * kBar, kRate);
    // One row of MIDI notes per bar. The chords are inverted so that each voice moves by a few
    // semitones at most from one bar to the next.
    const float chords[4][3] = {{60, 64, 67}, {59, 62, 67}, {57, 60, 64}, {57, 60, 65}};
    const float roots[4] = {48, 43, 45, 41};
    // Indexes into the bar's chord, one per eighth, played an octave up: the first bar gives 72,
    // 76, 79, 76, 72, 79, 76, 79.
    const int arp[8] = {0, 1, 2, 1, 0, 2, 1, 2};
    for (int bar = 0; bar < 4; ++bar) {
        const float t0 = bar * kBar;
        Synth::MixInto(c,
                       Synth::Chord({Note(chords[bar][0]), Note(chords[bar][1]), Note(chords[bar][2])}, kBar,
                                    0.35f, Wave::Sine, {0.08f, 0.0f, 1.0f, 0.15f}, kRate),
                       t0);
        // The last bass note starts at 6 + 3 × 0.5 = 7.5 s and ends at 7.9 s, inside the 8 s loop.
        for (int beat = 0; beat < 4; ++beat)
            Synth::MixInto(
                c, Synth::Tone(Note(roots[bar]), 0.4f, 0.5f, Wave::Triangle, Envelope::Pluck(0.15f), kRate),
                t0 + beat * kBeat);
        // The last eighth starts at 6 + 7 × 0.25 = 7.75 s and ends at 7.97 s. A longer note here
        // would run past the loop's end.
        for (int i = 0; i < 8; ++i)
            Synth::MixInto(c,
                           Synth::Tone(Note(chords[bar][arp[i]] + 12), 0.22f, 0.22f, Wave::Sine,
                                       Envelope::Pluck(0.07f), kRate),
                           t0 + i * kBeat / 2);
    }
    return c;
}

}  // namespace

AudioClip MakeGameSound(std::string_view name) {
    AudioClip c;
    if (name == "tap")
        c = Tap();
    else if (name == "purchase")
        c = Purchase();
    else if (name == "merge")
        c = Merge();
    else if (name == "gate")
        c = Gate();
    else if (name == "hit")
        c = Hit();
    else if (name == "landing")
        c = Landing();
    else if (name == "bosshit")
        c = BossHit();
    else if (name == "kick")
        c = Kick();
    else if (name == "win")
        c = Win();
    else if (name == "lose")
        c = Lose();
    else if (name == "music")
        c = Music();
    else
        return c;
    Synth::Normalize(c, name == "music" ? 0.7f : 0.9f);
    for (const GameSoundClip& info : GameSoundClips)
        if (name == info.name) Synth::Fit(c, info.length);
    return c;
}

void GameSounds::AddGameClips(engine::AudioSystem& audio) {
    std::vector<std::string> names;
    for (const GameSoundClip& info : GameSoundClips)
        if (!audio.HasClip(info.name)) names.emplace_back(info.name);
    if (names.empty()) return;
    // Nothing will hear them: the names are enough for the game to play them.
    if (audio.soundless()) {
        for (const std::string& n : names) audio.AddClip(n, {});
        return;
    }
    // Made off the main thread: the first frame needs none of them, and the first sound waits if it must.
    auto made = std::async(engine::WorkerLaunch(), [names] {
        engine::AudioSystem::NamedClips clips;
        for (const std::string& n : names) clips.emplace_back(n, MakeGameSound(n));
        return clips;
    });
    audio.AddClipsLater(std::move(names), std::move(made));
}

void GameSounds::Reflect(engine::Fields& f) {
    f.Field("effectsVolume", effectsVolume);
    f.Field("musicVolume", musicVolume);
    f.Field("maxHits", maxHits);
    f.Field("hitWindow", hitWindow);
}

void GameSounds::Validate(engine::ValidationReport& r) const {
    using engine::ValidationReport;
    // The ranges are written as a negated "inside" test so that NaN is reported too; testing for
    // below 0 or above 1 would let it pass.
    if (!(effectsVolume >= 0.0f && effectsVolume <= 1.0f))
        r.Fault(*this, "effectsVolume", ValidationReport::Number(effectsVolume) + " is outside 0..1");
    if (!(musicVolume >= 0.0f && musicVolume <= 1.0f))
        r.Fault(*this, "musicVolume", ValidationReport::Number(musicVolume) + " is outside 0..1");
    if (maxHits < 0) r.Fault(*this, "maxHits", ValidationReport::Number(maxHits) + " is below 0");
    if (!(hitWindow > 0.0f))
        r.Fault(*this, "hitWindow",
                ValidationReport::Number(hitWindow) + " is not above 0; hits would not be throttled");
}

void GameSounds::Awake() {
    AddGameClips(audio());
    EventManager::OnBuyUnit.Add(this, &GameSounds::BuyUnit);
    EventManager::OnMergedUnit.Add(this, &GameSounds::MergedUnit);
    EventManager::OnMultiplie.Add(this, &GameSounds::Multiplie);
    EventManager::OnGameStarted.Add(this, &GameSounds::GameStarted);
    EventManager::OnFirstPlanerEndedFly.Add(this, &GameSounds::FirstPlanerEndedFly);
    EventManager::OnUnitFillingChanged.Add(this, &GameSounds::UnitFillingChanged);
    EventManager::OnBossTakedDamage.Add(this, &GameSounds::BossTakedDamage);
    EventManager::OnBossKicked.Add(this, &GameSounds::BossKicked);
    // The save record is read when its system wakes; muting this early keeps a source that plays on
    // awake from sounding for a frame against the player's setting.
    BindSettings();
}

void GameSounds::Start() {
    // Binds now if the save record was not there yet in Awake; otherwise settingsBound_ makes this
    // a no-op.
    BindSettings();
    // Kept so that OnDestroy unsubscribes from the same object. If there is no GameC at this
    // point, the level start and end handlers stay unbound.
    game_ = GameC::Instance();
    if (GameC* game = game_.get()) {
        game->OnLevelStart.Add(this, &GameSounds::LevelStart);
        game->OnLevelEnd.Add(this, &GameSounds::LevelEnd);
    }
}

void GameSounds::OnDestroy() {
    EventManager::OnBuyUnit.Remove(this, &GameSounds::BuyUnit);
    EventManager::OnMergedUnit.Remove(this, &GameSounds::MergedUnit);
    EventManager::OnMultiplie.Remove(this, &GameSounds::Multiplie);
    EventManager::OnGameStarted.Remove(this, &GameSounds::GameStarted);
    EventManager::OnFirstPlanerEndedFly.Remove(this, &GameSounds::FirstPlanerEndedFly);
    EventManager::OnUnitFillingChanged.Remove(this, &GameSounds::UnitFillingChanged);
    EventManager::OnBossTakedDamage.Remove(this, &GameSounds::BossTakedDamage);
    EventManager::OnBossKicked.Remove(this, &GameSounds::BossKicked);
    if (GameC* game = game_.get()) {
        game->OnLevelStart.Remove(this, &GameSounds::LevelStart);
        game->OnLevelEnd.Remove(this, &GameSounds::LevelEnd);
    }
    // The record outlives every scene, so the handler has to go with this component.
    if (settingsBound_)
        if (SaveLoadData* data = SLS::Data())
            data->Settings.SoundEnabled.OnValueChanged.Remove(this, &GameSounds::SoundEnabledChanged);
    StopMusic();
}

void GameSounds::BindSettings() {
    if (settingsBound_) return;
    SaveLoadData* data = SLS::Data();
    if (!data) return;
    data->Settings.SoundEnabled.OnValueChanged.Add(this, &GameSounds::SoundEnabledChanged);
    settingsBound_ = true;
    // Reading the document raises no callback, so the saved setting has to be applied by hand
    // once.
    SoundEnabledChanged(data->Settings.SoundEnabled.Value());
}

void GameSounds::SoundEnabledChanged(bool on) {
    audio().SetMuted(!on);
}

void GameSounds::PlayEffect(const char* clip) {
    audio().Play(clip, effectsVolume);
}

void GameSounds::PlayTap() {
    PlayEffect("tap");
}

// With the defaults, hits at 1.00, 1.02 and 1.04 s sound and one at 1.06 s is dropped; at 1.11 s
// the first has left the window and a hit sounds again. A maxHits of 0 silences hits altogether.
void GameSounds::PlayHit() {
    const double now = world().time();
    std::erase_if(recentHits_, [&](double t) { return now - t >= double(hitWindow); });
    // A fight kills many units in a few frames; a wall of identical hits only sounds like noise.
    if (int(recentHits_.size()) >= maxHits) return;
    // Dropped hits are not recorded, so a steady stream of deaths cannot keep the window full and
    // block the sound for good.
    recentHits_.push_back(now);
    PlayEffect("hit");
}

bool GameSounds::musicPlaying() const {
    return music_ && audio().IsPlaying(music_);
}

void GameSounds::BuyUnit() {
    PlayEffect("purchase");
}

void GameSounds::MergedUnit() {
    PlayEffect("merge");
}

void GameSounds::Multiplie() {
    PlayEffect("gate");
}

void GameSounds::GameStarted() {
    landedThisRun_ = false;
    // Stops the old loop before its handle is overwritten; without the handle, StopMusic could no
    // longer reach it.
    StopMusic();
    music_ = audio().Play("music", musicVolume, true);
}

void GameSounds::FirstPlanerEndedFly() {
    if (landedThisRun_) return;
    landedThisRun_ = true;
    PlayEffect("landing");
}

void GameSounds::UnitFillingChanged(float filling) {
    // The crowd recomputes its filling after every change of its size; a fall means units died.
    if (lastFilling_ >= 0.0f && filling < lastFilling_) PlayHit();
    lastFilling_ = filling;
}

void GameSounds::BossTakedDamage(float) {
    PlayEffect("bosshit");
}

void GameSounds::BossKicked() {
    // The kicked unit dies in the fight, where the crowd raises no filling change: the kick is its sound.
    PlayEffect("kick");
}

void GameSounds::LevelStart(int level) {
    StopMusic();
    // Forgets the old crowd, so a smaller filling at the start of the new level is not taken for
    // deaths.
    lastFilling_ = -1.0f;
}

void GameSounds::LevelEnd(bool playerWin) {
    StopMusic();
    lastFilling_ = -1.0f;
    PlayEffect(playerWin ? "win" : "lose");
}

// Also runs during destruction, so it checks that the world still has an audio system. The handle
// goes back to 0, which musicPlaying reads as no music.
void GameSounds::StopMusic() {
    if (engine::AudioSystem* a = world().GetSystem<engine::AudioSystem>()) a->Stop(music_);
    music_ = 0;
}

void RegisterGameSoundsComponents() {
    engine::RegisterAudioComponents();
    engine::ComponentRegistry::Get().Register<GameSounds>("GameSounds");
    // Scene bindings find these operations by their text names, so renaming one here breaks the
    // scenes that use it.
    engine::Methods::Register<GameSounds>("GameSounds", "PlayTap", &GameSounds::PlayTap);
    engine::Methods::Register<GameSounds>("GameSounds", "PlayHit", &GameSounds::PlayHit);
}

}  // namespace skycrowd
