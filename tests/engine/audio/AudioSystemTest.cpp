// The audio system over the recording null backend and over the SDL2_mixer device (dummy driver): playing,
// the global mute, AudioSource in a scene, and a machine without sound.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/content/Methods.h"
#include "engine/core/Log.h"
#include "engine/scene/World.h"

namespace {

using engine::AudioSource;
using engine::AudioSystem;
using engine::NullAudioBackend;
using Names = std::vector<std::string>;

class AudioSystemTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::Log::SetStderr(false);
        // The sink holds a pointer to this fixture, so TearDown must remove it before the fixture
        // is destroyed. Anything above or below Info counts as a complaint, which lets tests
        // require silence as well as a single warning.
        logSink_ = engine::Log::AddSink([this](engine::LogLevel l, std::string_view m) {
            if (l != engine::LogLevel::Info) complaints.emplace_back(m);
        });
        engine::RegisterAudioComponents();
        // The clips are generated tones, so no sound files are needed. The names are what the
        // tests later look for in the backend's record.
        audio.AddClip("beep", engine::Synth::Tone(880.0f, 0.1f, 0.5f));
        audio.AddClip("music", engine::Synth::Tone(220.0f, 1.0f, 0.5f));
    }
    void TearDown() override {
        engine::Log::RemoveSink(logSink_);
        engine::Log::SetStderr(true);
    }
    // Fetched anew on each use because the backend can be replaced during a test, and a kept
    // pointer would then be stale. There is none while a device is open, so tests call this just
    // before opening or after closing.
    NullAudioBackend& null() {
        NullAudioBackend* b = audio.nullBackend();
        EXPECT_NE(b, nullptr);
        return *b;
    }
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) world.Step(1.0f / 60.0f);
    }

    // The world must be declared before the reference below, since members are initialised in this
    // order and the audio system is looked up from the world.
    engine::World world;
    AudioSystem& audio = AudioSystem::Of(world);
    Names complaints;  // warnings and errors
    int logSink_ = 0;
};

TEST_F(AudioSystemTest, OneWorldHasOneSystemWithTheNullBackend) {
    EXPECT_EQ(&AudioSystem::Of(world), &audio);
    EXPECT_FALSE(audio.deviceOpen());
    EXPECT_TRUE(null().HasLoaded("beep"));
    // A handle of 0 means that nothing was started, so any other value is success.
    EXPECT_NE(audio.Play("beep", 0.5f), 0u);
    ASSERT_EQ(null().played().size(), 1u);
    EXPECT_EQ(null().played()[0].clip, "beep");
    EXPECT_FLOAT_EQ(null().played()[0].volume, 0.5f);
}

TEST_F(AudioSystemTest, UnknownClipPlaysNothingAndWarnsOnce) {
    EXPECT_EQ(audio.Play("nope"), 0u);
    EXPECT_EQ(audio.Play("nope"), 0u);
    EXPECT_TRUE(null().played().empty());
    // Both calls return 0, but the missing name is logged once, so a sound asked for again and
    // again does not fill the log.
    EXPECT_EQ(complaints.size(), 1u);
}

// Clips made on a worker thread: held by name at once, waited for at their first use, replaced by a clip
// added afterwards, and a worker that fails leaves them unknown with an error instead of a crash.
TEST_F(AudioSystemTest, ClipsMadeLaterAreWaitedForAtTheirFirstUse) {
    std::promise<AudioSystem::NamedClips> made;
    audio.AddClipsLater({"late", "later"}, made.get_future());
    EXPECT_FALSE(null().HasLoaded("late")) << "nothing is waited for before a use";
    std::thread worker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        AudioSystem::NamedClips clips;
        clips.emplace_back("late", engine::Synth::Tone(440.0f, 0.1f, 0.5f));
        clips.emplace_back("later", engine::Synth::Tone(660.0f, 0.2f, 0.5f));
        made.set_value(std::move(clips));
    });
    EXPECT_NE(audio.Play("late"), 0u);  // waits for the worker
    worker.join();
    EXPECT_TRUE(null().HasLoaded("later"));
    ASSERT_NE(audio.FindClip("later"), nullptr);
    EXPECT_GT(audio.FindClip("later")->samples.size(), audio.FindClip("late")->samples.size());

    // A clip added afterwards replaces the one made later, even when the worker finishes after it.
    std::promise<AudioSystem::NamedClips> again;
    audio.AddClipsLater({"beep"}, again.get_future());
    AudioSystem::NamedClips other;
    other.emplace_back("beep", engine::Synth::Tone(100.0f, 2.0f, 0.5f));
    again.set_value(std::move(other));
    audio.AddClip("beep", engine::Synth::Tone(880.0f, 0.01f, 0.5f));
    EXPECT_EQ(audio.FindClip("beep")->samples.size(),
              engine::Synth::Tone(880.0f, 0.01f, 0.5f).samples.size());

    std::promise<AudioSystem::NamedClips> failing;
    audio.AddClipsLater({"broken"}, failing.get_future());
    failing.set_exception(std::make_exception_ptr(std::runtime_error("out of memory")));
    complaints.clear();
    EXPECT_EQ(audio.Play("broken"), 0u);
    ASSERT_EQ(complaints.size(), 2u);  // the worker's failure, then the unknown clip
    EXPECT_NE(complaints[0].find("out of memory"), std::string::npos);
}

TEST_F(AudioSystemTest, MuteSilencesAtOnceAndUnmuteResumesTheMusic) {
    const AudioSystem::Handle music = audio.Play("music", 0.4f, true);
    EXPECT_EQ(null().audibleLoops(), Names{"music"});

    audio.SetMuted(true);  // no frame in between: the music is silent inside the call
    EXPECT_TRUE(null().audibleLoops().empty());
    EXPECT_TRUE(audio.IsPlaying(music)) << "a muted loop still counts as playing";
    // A single sound asked for while muted is dropped, not queued, and the caller sees that from
    // the 0.
    EXPECT_EQ(audio.Play("beep"), 0u);
    EXPECT_EQ(null().playedNames(), Names{"music"}) << "nothing reaches the backend while muted";

    audio.SetMuted(false);
    EXPECT_EQ(null().audibleLoops(), Names{"music"});
    // The record still has one entry. A restart on unmuting would have added a second "music".
    EXPECT_EQ(null().playedNames(), Names{"music"}) << "resumed where it was, not started again";

    audio.Stop(music);
    EXPECT_FALSE(audio.IsPlaying(music));
    EXPECT_TRUE(null().audibleLoops().empty());
}

TEST_F(AudioSystemTest, LoopStartedWhileMutedSoundsOnlyAfterUnmute) {
    audio.SetMuted(true);
    const AudioSystem::Handle music = audio.Play("music", 0.4f, true);
    // Unlike a single sound, a loop gets a valid handle even while muted. It is remembered and
    // reaches the backend once the mute is lifted.
    EXPECT_NE(music, 0u);
    EXPECT_TRUE(null().played().empty());
    audio.SetMuted(false);
    EXPECT_EQ(null().audibleLoops(), Names{"music"});
    // The handle given out during the mute must still control the loop after the backend has
    // started it.
    audio.Stop(music);
    EXPECT_TRUE(null().audibleLoops().empty());
}

TEST_F(AudioSystemTest, ReplacingTheBackendCarriesTheLoopsAndTheClips) {
    audio.Play("music", 0.4f, true);
    audio.Play("beep");
    audio.SetBackend(std::make_unique<NullAudioBackend>());
    EXPECT_TRUE(null().HasLoaded("beep"));
    // The new backend began with an empty record, so "music" was started by the handover. The beep
    // plays once and is not carried over.
    EXPECT_EQ(null().playedNames(), Names{"music"});
    EXPECT_EQ(null().audibleLoops(), Names{"music"});
}

TEST_F(AudioSystemTest, AudioSourcePlaysOnEnableStopsWithItsObjectAndAnswersBindings) {
    engine::GameObject* go = world.CreateObject("Music");
    auto* music = go->AddComponent<AudioSource>();  // wakes and enables inside the call
    music->clip = "music";
    music->loop = true;
    // The clip was named only after the component had woken, so this first play has to be asked
    // for.
    music->Play();
    EXPECT_TRUE(music->isPlaying());
    EXPECT_EQ(null().audibleLoops(), Names{"music"});
    go->SetActive(false);
    EXPECT_TRUE(null().audibleLoops().empty());

    engine::GameObject* button = world.CreateObject("Button");
    auto* tap = button->AddComponent<AudioSource>();
    tap->clip = "beep";
    // Empties the record, so that the names checked below come from the button alone.
    null().Clear();
    EXPECT_TRUE(engine::Methods::Invoke(*tap, "Play"));
    EXPECT_TRUE(engine::Methods::Has("AudioSource", "Stop"));
    EXPECT_EQ(null().playedNames(), Names{"beep"});

    go->SetActive(true);
    EXPECT_EQ(null().audibleLoops(), Names{"music"}) << "playOnAwake starts it again on enable";
    world.Destroy(go);
    // A step runs between Destroy and the check, so the sound need not stop inside Destroy itself.
    Step();
    EXPECT_TRUE(null().audibleLoops().empty());
    EXPECT_TRUE(complaints.empty());
}

// SDL reads the driver name when its audio starts, so each case sets it first.
class AudioDeviceTest : public AudioSystemTest {
  protected:
    void TearDown() override {
        // Closing comes first, so that the next test can open the device and complaints made while
        // closing still reach the sink. The driver name is then put back, because the environment
        // is shared by the whole process and outlives the test.
        audio.CloseDevice();
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        AudioSystemTest::TearDown();
    }
};

TEST_F(AudioDeviceTest, NoDeviceIsNotAnErrorAndTheNullBackendStays) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    // A machine without sound is an expected case: the call returns false, logs no warning, and
    // playing goes on against the null backend.
    EXPECT_FALSE(audio.OpenDevice());
    EXPECT_FALSE(audio.deviceOpen());
    EXPECT_TRUE(complaints.empty());
    EXPECT_NE(audio.Play("beep"), 0u);
    EXPECT_EQ(null().playedNames(), Names{"beep"});
}

TEST_F(AudioDeviceTest, TheMixerDevicePlaysMutesAndHandsTheMusicBack) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_TRUE(audio.OpenDevice()) << "the dummy driver is part of every SDL2 build";
    EXPECT_TRUE(audio.deviceOpen());
    // The recording backend is gone while the device is open, so from here on the test can rely
    // only on handles and return values.
    EXPECT_EQ(audio.nullBackend(), nullptr);

    engine::World other;
    EXPECT_FALSE(AudioSystem::Of(other).OpenDevice()) << "one world holds the device";

    const AudioSystem::Handle music = audio.Play("music", 0.4f, true);
    ASSERT_NE(music, 0u);
    EXPECT_TRUE(audio.IsPlaying(music));
    EXPECT_NE(audio.Play("beep"), 0u);
    audio.SetMuted(true);
    EXPECT_EQ(audio.Play("beep"), 0u);
    // Muting does not end the loop on a real device either. The handle stays valid through mute
    // and unmute, just as with the null backend.
    EXPECT_TRUE(audio.IsPlaying(music));
    audio.SetMuted(false);
    EXPECT_TRUE(audio.IsPlaying(music));

    audio.CloseDevice();
    // On closing, a null backend takes over again and receives the running loop. The beep is not
    // in the list, as it does not loop.
    EXPECT_EQ(null().audibleLoops(), Names{"music"});
    EXPECT_TRUE(complaints.empty());
}

// The window opens the device on a worker thread after its first frame: what plays meanwhile carries over
// (the music loop) or is simply not heard, and a device that cannot open leaves the null backend.
// Polls as the window does once a frame, until the worker's result is taken.
bool Finish(AudioSystem& audio) {
    while (true) {
        // The result is taken first and the flag read after it, because taking the result is what
        // ends the opening state. Once the flag is down, the value from this same call is the
        // final answer. The short sleep keeps the wait from using a whole core.
        const bool open = audio.FinishOpeningDevice();
        if (!audio.openingDevice()) return open;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

TEST_F(AudioDeviceTest, OpenedInTheBackgroundTheDeviceTakesOverTheMusic) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const AudioSystem::Handle music = audio.Play("music", 0.4f, true);
    audio.OpenDeviceInBackground();
    audio.OpenDeviceInBackground();  // a second call while opening changes nothing
    // True even if the worker has already finished, since opening lasts until FinishOpeningDevice
    // takes the result.
    EXPECT_TRUE(audio.openingDevice());
    ASSERT_TRUE(Finish(audio)) << "the dummy driver did not open";
    EXPECT_TRUE(audio.deviceOpen());
    EXPECT_EQ(audio.nullBackend(), nullptr);
    // The handle was given out by the null backend's time and must keep working after the device
    // takes over.
    EXPECT_TRUE(audio.IsPlaying(music));
    EXPECT_NE(audio.Play("beep"), 0u);
    EXPECT_TRUE(audio.OpenDevice()) << "already open";
    audio.CloseDevice();
    EXPECT_EQ(null().audibleLoops(), Names{"music"});
    EXPECT_TRUE(complaints.empty());
}

TEST_F(AudioDeviceTest, ABackgroundOpenThatFailsLeavesTheNullBackendAndShutsDownCleanly) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    audio.OpenDeviceInBackground();
    // Waits for the first worker to finish before the driver name is changed again further down.
    EXPECT_FALSE(Finish(audio));
    EXPECT_FALSE(audio.deviceOpen());
    EXPECT_NE(audio.Play("beep"), 0u);
    EXPECT_EQ(null().playedNames(), Names{"beep"});
    // Shut down while a (second) open may still be running: it waits for the worker and closes its device.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    audio.OpenDeviceInBackground();
    audio.Shutdown();
    EXPECT_FALSE(audio.deviceOpen());
    engine::World other;
    // One world at a time can hold the device, so opening it from a second world proves that
    // Shutdown released it.
    ASSERT_TRUE(AudioSystem::Of(other).OpenDevice()) << "the device was let go";
    // The fixture closes just its own world's device, so this one has to be closed here.
    AudioSystem::Of(other).CloseDevice();
    EXPECT_TRUE(complaints.empty());
}

}  // namespace
