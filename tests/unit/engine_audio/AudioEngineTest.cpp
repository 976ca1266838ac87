// The audio engine mixing for real into SDL's disk driver: every check reads
// the samples it wrote. Tones: the effect at 500 Hz, the music at 1000 Hz, so
// one window tells them apart.
#include "engine/audio/AudioEngine.h"

#include <gtest/gtest.h>

#include <set>

#include "DiskAudio.h"
#include "TempDir.h"
#include "engine/platform/FileUtils.h"

namespace {

using engine::AudioEngine;
using testing_support::DiskAudio;
using testing_support::TempDir;
using testing_support::toneWav;
using testing_support::writeFileBytes;

// A 0.1 s window holds 50 whole cycles of the one tone and 100 of the other, so neither leaks into
// the other's measured amplitude.
constexpr double kEffectHz = 500;
constexpr double kMusicHz = 1000;
// A quarter of full scale: two such tones together peak at no more than 0.5, so mixing them never
// clips and each keeps its own amplitude.
constexpr double kLevel = 0.25;
// Two seconds: longer than any test listens, so "looping" and "not" agree.
constexpr int kToneFrames = 2 * testing_support::kRate;
// Nothing at all is mixed: the disk driver writes exact zeros.
constexpr double kSilence = 1e-4;

// Gives every test its own folder and mix file, while the engine and the file utilities are
// singletons whose settings must be put back by hand.
class AudioEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(dir.path().empty());
        writeFileBytes(dir / "app/sound/effect.wav", toneWav(kEffectHz, kLevel, kToneFrames));
        writeFileBytes(dir / "app/sound/music.wav", toneWav(kMusicHz, kLevel, kToneFrames));
        files->setResourceRoot(dir / "app");
        // The document folder starts without any files, so names resolve to the app's copies until
        // a test writes one there.
        files->setSearchPaths({dir / "doc"});
        // Drops a source an earlier test may have installed, since its lambda refers to that
        // test's local variables.
        audio->setDataSource(nullptr);
    }
    void TearDown() override {
        // Ends the audio before the members go, so the device no longer writes when the mix and
        // its folder are destroyed.
        audio->end();
        // Tests leave the volumes changed, even at zero, and the next one expects full level.
        audio->setEffectsVolume(1);
        audio->setMusicVolume(1);
        files->setSearchPaths({});
        files->setResourceRoot("");
    }

    // Must stay ahead of the mix, whose path is built from it; members are destroyed in reverse,
    // so the folder also outlives the mix.
    TempDir dir;
    DiskAudio mix{dir / "mix.raw"};
    AudioEngine* audio = AudioEngine::getInstance();
    engine::FileUtils* files = engine::FileUtils::getInstance();
};

TEST_F(AudioEngineTest, AnEffectIsMixedAtItsFrequencyAndLevel) {
    ASSERT_NE(0u, audio->playEffect("sound/effect.wav", false));
    ASSERT_TRUE(audio->isDeviceOpen());
    const auto window = mix.next();
    EXPECT_NEAR(kLevel, window.amplitudeAt(kEffectHz), kLevel * 0.02);
    EXPECT_LT(window.amplitudeAt(kMusicHz), 0.002);
    // 50 cycles in 0.1 s cross zero 100 times.
    EXPECT_NEAR(100, window.zeroCrossings(), 2);
    // A sine's RMS is its peak over the square root of two, here about 0.177. Matching it as well
    // as the amplitude means that the window holds hardly anything besides the tone.
    EXPECT_NEAR(kLevel / std::sqrt(2.0), window.rms(), kLevel * 0.02);
}

TEST_F(AudioEngineTest, MusicAndEffectsMixTogether) {
    ASSERT_TRUE(audio->playMusic("sound/music.wav", true));
    ASSERT_NE(0u, audio->playEffect("sound/effect.wav", true));
    EXPECT_TRUE(audio->isMusicPlaying());
    const auto window = mix.next();
    EXPECT_NEAR(kLevel, window.amplitudeAt(kMusicHz), kLevel * 0.02);
    EXPECT_NEAR(kLevel, window.amplitudeAt(kEffectHz), kLevel * 0.02);
}

TEST_F(AudioEngineTest, VolumesScaleTheirOwnSoundOnly) {
    audio->playMusic("sound/music.wav", true);
    audio->playEffect("sound/effect.wav", true);
    // The baseline for the ratios below, so the volume checks do not depend on the absolute level.
    const auto full = mix.next();
    audio->setEffectsVolume(0.5f);
    const auto halfEffects = mix.next();
    EXPECT_NEAR(0.5, halfEffects.amplitudeAt(kEffectHz) / full.amplitudeAt(kEffectHz), 0.01);
    EXPECT_NEAR(1.0, halfEffects.amplitudeAt(kMusicHz) / full.amplitudeAt(kMusicHz), 0.01);
    audio->setMusicVolume(0.25f);
    const auto quarterMusic = mix.next();
    EXPECT_NEAR(0.25, quarterMusic.amplitudeAt(kMusicHz) / full.amplitudeAt(kMusicHz), 0.01);
    EXPECT_FLOAT_EQ(0.25f, audio->getMusicVolume());
    EXPECT_FLOAT_EQ(0.5f, audio->getEffectsVolume());
    // Out of range is clamped, not wrapped.
    audio->setEffectsVolume(7);
    EXPECT_FLOAT_EQ(1.0f, audio->getEffectsVolume());
    audio->setEffectsVolume(-1);
    // Minus one is clamped to silence. The music still plays, so only the effect's frequency is
    // checked and not the RMS.
    EXPECT_LT(mix.next().amplitudeAt(kEffectHz), 0.002);
}

TEST_F(AudioEngineTest, StopPauseAndResumeActOnTheirEffectOnly) {
    const unsigned int first = audio->playEffect("sound/effect.wav", true);
    // The second effect uses the music's frequency, so one window shows which of the two effects
    // is sounding.
    writeFileBytes(dir / "app/sound/other.wav", toneWav(kMusicHz, kLevel, kToneFrames));
    const unsigned int second = audio->playEffect("sound/other.wav", true);
    ASSERT_NE(first, second);

    audio->pauseEffect(first);
    auto window = mix.next();
    EXPECT_LT(window.amplitudeAt(kEffectHz), 0.002);
    EXPECT_NEAR(kLevel, window.amplitudeAt(kMusicHz), kLevel * 0.02);
    audio->resumeEffect(first);
    EXPECT_NEAR(kLevel, mix.next().amplitudeAt(kEffectHz), kLevel * 0.02);

    audio->stopEffect(second);
    window = mix.next();
    EXPECT_LT(window.amplitudeAt(kMusicHz), 0.002);
    EXPECT_NEAR(kLevel, window.amplitudeAt(kEffectHz), kLevel * 0.02);
    // A stopped effect's id no longer reaches anything.
    audio->resumeEffect(second);
    EXPECT_LT(mix.next().amplitudeAt(kMusicHz), 0.002);

    audio->pauseAllEffects();
    // The second effect is already stopped and no music plays, so the whole mix must be silent.
    EXPECT_LT(mix.next().rms(), kSilence);
    audio->resumeAllEffects();
    EXPECT_NEAR(kLevel, mix.next().amplitudeAt(kEffectHz), kLevel * 0.02);
    audio->stopAllEffects();
    EXPECT_LT(mix.next().rms(), kSilence);
}

TEST_F(AudioEngineTest, AnEffectThatIsNotLoopedEndsByItself) {
    writeFileBytes(dir / "app/sound/short.wav",
                   toneWav(kEffectHz, kLevel, testing_support::kWindowFrames));
    // Taken before the effect starts, so the offset below counts from a point that cannot lie
    // after its beginning.
    const std::size_t start = mix.size();
    ASSERT_NE(0u, audio->playEffect("sound/short.wav", false));
    // Well past its 0.1 s, wherever it began.
    EXPECT_LT(
        mix.window(start + 8 * testing_support::kBufferBytes + testing_support::kWindowFrames * 4)
            .rms(),
        kSilence);
}

TEST_F(AudioEngineTest, MusicStopsPausesAndResumes) {
    ASSERT_TRUE(audio->playMusic("sound/music.wav", false));
    audio->pauseMusic();
    // A paused track also reports that it is not playing; only the resume below shows that it was
    // kept and not stopped.
    EXPECT_FALSE(audio->isMusicPlaying());
    EXPECT_LT(mix.next().rms(), kSilence);
    audio->resumeMusic();
    EXPECT_TRUE(audio->isMusicPlaying());
    EXPECT_NEAR(kLevel, mix.next().amplitudeAt(kMusicHz), kLevel * 0.02);
    audio->stopMusic();
    EXPECT_FALSE(audio->isMusicPlaying());
    EXPECT_LT(mix.next().rms(), kSilence);
}

// The app going to the background: what played pauses, and coming back resumes
// exactly that; what the game had paused itself stays paused.
TEST_F(AudioEngineTest, BackgroundPausesWhatPlaysAndForegroundResumesOnlyThat) {
    audio->playMusic("sound/music.wav", true);
    const unsigned int kept = audio->playEffect("sound/effect.wav", true);
    audio->pauseForBackground();
    EXPECT_FALSE(audio->isMusicPlaying());
    EXPECT_LT(mix.next().rms(), kSilence);
    audio->resumeFromBackground();
    auto window = mix.next();
    EXPECT_NEAR(kLevel, window.amplitudeAt(kMusicHz), kLevel * 0.02);
    EXPECT_NEAR(kLevel, window.amplitudeAt(kEffectHz), kLevel * 0.02);

    // Second round: both sounds are paused by the game before the background call, so the return
    // must not wake them, nor reuse what the first round had noted.
    audio->pauseMusic();
    audio->pauseEffect(kept);
    audio->pauseForBackground();
    audio->resumeFromBackground();
    EXPECT_FALSE(audio->isMusicPlaying());
    // The RMS covers the music and the effect at once, so the kept effect is shown to have stayed
    // paused too.
    EXPECT_LT(mix.next().rms(), kSilence);
}

// An update puts its copy of a sound in the document folder, a search path:
// after the lookup cache is purged, that copy plays, not the app's.
TEST_F(AudioEngineTest, TheDocumentFoldersCopyWinsOverTheAppsAfterAnUpdate) {
    audio->playEffect("sound/effect.wav", true);
    EXPECT_NEAR(kLevel, mix.next().amplitudeAt(kEffectHz), kLevel * 0.02);
    // Without this the old copy would go on sounding and its 500 Hz would show up in the next
    // window.
    audio->stopAllEffects();

    // The update's copy carries the other tone, so the frequency heard tells which file was
    // played.
    writeFileBytes(dir / "doc/sound/effect.wav", toneWav(kMusicHz, kLevel, kToneFrames));
    // The earlier play looked this name up and found the app's copy; the purge makes the next
    // lookup search again. The decoded effect from before must not be reused either.
    files->purgeCachedEntries();
    audio->playEffect("sound/effect.wav", true);
    const auto window = mix.next();
    EXPECT_NEAR(kLevel, window.amplitudeAt(kMusicHz), kLevel * 0.02);
    EXPECT_LT(window.amplitudeAt(kEffectHz), 0.002);
    audio->stopAllEffects();

    // No purge is needed here, because the music's name has not been looked up yet in this test.
    writeFileBytes(dir / "doc/sound/music.wav", toneWav(kEffectHz, kLevel, kToneFrames));
    audio->playMusic("sound/music.wav", true);
    EXPECT_NEAR(kLevel, mix.next().amplitudeAt(kEffectHz), kLevel * 0.02);
}

TEST_F(AudioEngineTest, ASoundOnlyTheDataSourceHasPlaysFromItsBytes) {
    std::set<std::string> asked;
    audio->setDataSource([&](const std::string& name, std::string& bytes) {
        asked.insert(name);
        // False tells the engine that the source does not have the sound.
        if (name != "packed/tone.wav") return false;
        bytes = toneWav(kEffectHz, kLevel, kToneFrames);
        return true;
    });
    ASSERT_NE(0u, audio->playEffect("packed/tone.wav", true));
    EXPECT_NEAR(kLevel, mix.next().amplitudeAt(kEffectHz), kLevel * 0.02);
    audio->stopAllEffects();
    ASSERT_TRUE(audio->playMusic("packed/tone.wav", true));
    EXPECT_NEAR(kLevel, mix.next().amplitudeAt(kEffectHz), kLevel * 0.02);
    // Files on disk never ask it.
    audio->playEffect("sound/effect.wav", false);
    // A set, so it shows which names were asked for but not how often; the name found on disk must
    // be absent.
    EXPECT_EQ(std::set<std::string>{"packed/tone.wav"}, asked);
}

TEST_F(AudioEngineTest, APreloadedEffectIsDecodedOnceAndUnloadingStopsIt) {
    audio->preloadEffect("sound/effect.wav");
    // The file can go: the decoded effect is kept.
    std::string bytes = testing_support::readFileBytes(dir / "app/sound/effect.wav");
    // The file is emptied, not removed: the name still resolves, but decoding it again would fail,
    // so the sound heard next can only come from the preloaded data.
    writeFileBytes(dir / "app/sound/effect.wav", "");
    ASSERT_NE(0u, audio->playEffect("sound/effect.wav", true));
    EXPECT_NEAR(kLevel, mix.next().amplitudeAt(kEffectHz), kLevel * 0.02);
    audio->unloadEffect("sound/effect.wav");
    EXPECT_LT(mix.next().rms(), kSilence);
    testing::internal::CaptureStderr();
    // With the decoded copy gone the engine has to go back to the empty file, so the play fails
    // with id 0 and a warning that names it.
    EXPECT_EQ(0u, audio->playEffect("sound/effect.wav", true));
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("sound/effect.wav"));
}

TEST_F(AudioEngineTest, ManyEffectsAtOnceAllPlay) {
    // A constant level instead of a tone: the sum does not depend on when each effect started, and
    // the window's mean measures it directly.
    writeFileBytes(dir / "app/sound/level.wav", testing_support::levelWav(8192, kToneFrames));
    // At full volume eighty of these would add up to 655360, far beyond the 16-bit range; scaled
    // down they reach 5120, or about 0.156 of full scale.
    audio->setEffectsVolume(1.0f / 128);
    std::set<unsigned int> ids;
    for (int i = 0; i < 80; ++i) ids.insert(audio->playEffect("sound/level.wav", true));
    EXPECT_EQ(80u, ids.size());
    // Zero is the id of a failed play and would otherwise count as one of the eighty.
    EXPECT_EQ(0u, ids.count(0));
    // Each at 1/128 of 8192 is 64; eighty of them add up.
    EXPECT_NEAR(80 * 64 / 32768.0, mix.next().mean(), 80 * 64 / 32768.0 * 0.02);
    audio->stopEffect(*ids.begin());
    EXPECT_NEAR(79 * 64 / 32768.0, mix.next().mean(), 80 * 64 / 32768.0 * 0.02);
}

// A sound that cannot be loaded and the word its warning must contain.
struct BadSound {
    const char* name;
    const char* file;  // written below app/ under that name; null: none
    std::string bytes;
    const char* because;  // a word the warning carries
};

// The fixture already derives from Test, so the parameter comes in through WithParamInterface;
// TestWithParam would bring in a second Test base.
class BadSoundTest : public AudioEngineTest, public ::testing::WithParamInterface<BadSound> {};

// No sound, no crash, and one warning that names the file.
TEST_P(BadSoundTest, WarnsNamingItAndStaysSilent) {
    const BadSound& bad = GetParam();
    if (bad.file) writeFileBytes(dir / "app/" + bad.file, bad.bytes);
    testing::internal::CaptureStderr();
    // The same bad file goes through all three ways of loading, and their warnings are captured
    // together.
    const unsigned int id = audio->playEffect(bad.name, false);
    const bool music = audio->playMusic(bad.name, true);
    audio->preloadEffect(bad.name);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(0u, id);
    EXPECT_FALSE(music);
    EXPECT_FALSE(audio->isMusicPlaying());
    EXPECT_NE(std::string::npos, said.find(std::string("'") + bad.name + "'")) << said;
    EXPECT_NE(std::string::npos, said.find(bad.because)) << said;
    // A bad file does not keep the device from opening, which the silence check needs in order to
    // have a mix to read.
    ASSERT_TRUE(audio->isDeviceOpen());
    EXPECT_LT(mix.next().rms(), kSilence);
}

// Keeps the first third: the header is whole and still promises the full length, but most of the
// samples are gone.
std::string cutOffWave() {
    std::string whole = toneWav(kEffectHz, kLevel, kToneFrames);
    return whole.substr(0, whole.size() / 3);
}

// Headers that once reached SDL: a data chunk claiming 4 GB (allocated before
// reading), 512 channels (a division by zero in its converter).
std::string patched(std::size_t at, std::string bytes) {
    std::string wave = toneWav(kEffectHz, kLevel, kToneFrames);
    // Overwrites as many bytes as it is given, so the file keeps its length and only the header
    // field is wrong.
    return wave.replace(at, bytes.size(), bytes);
}

// Offset 40 is the data chunk's size, little-endian, so the bytes give 0xFFFFFFA0. Offset 22 is
// the channel count, where 0 and 2 give 512; that string needs its length spelled out because it
// begins with a zero byte.
INSTANTIATE_TEST_SUITE_P(
    Files, BadSoundTest,
    ::testing::Values(
        BadSound{"sound/missing.wav", nullptr, "", "cannot find"},
        BadSound{"sound/text.ogg", "sound/text.ogg", "these are words, not a sound\n", "cannot"},
        BadSound{"sound/cut.wav", "sound/cut.wav", cutOffWave(), "cut off"},
        BadSound{"sound/empty.wav", "sound/empty.wav", "", "cannot"},
        BadSound{"sound/huge.wav", "sound/huge.wav", patched(40, "\xa0\xff\xff\xff"), "cut off"},
        BadSound{"sound/channels.wav", "sound/channels.wav", patched(22, std::string("\0\2", 2)),
                 "channels"}),
    [](const auto& info) {
        // Turns "sound/missing.wav" into "missing", as gtest allows neither slashes nor dots in a
        // test name. The base names must therefore stay unique.
        std::string name = info.param.name;
        name = name.substr(name.find('/') + 1);
        return name.substr(0, name.find('.'));
    });

// No sound card: one warning however many calls, and the game goes on.
TEST_F(AudioEngineTest, WithoutADeviceTheGameRunsSilentWithOneWarning) {
    ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    testing::internal::CaptureStderr();
    // From here to the end of the capture, five calls meet the missing device, and the warning may
    // appear only once.
    EXPECT_EQ(0u, audio->playEffect("sound/effect.wav", false));
    EXPECT_FALSE(audio->playMusic("sound/music.wav", true));
    audio->pauseForBackground();
    audio->resumeFromBackground();
    audio->preloadEffect("sound/effect.wav");
    const std::string said = testing::internal::GetCapturedStderr();
    // Checks up to the driver's reset use EXPECT: an ASSERT would return early and leave later
    // tests in this process with the driver that does not exist.
    EXPECT_FALSE(audio->isDeviceOpen());
    std::size_t warnings = 0;
    // Each search starts one character past the last match, so every occurrence is counted once.
    for (std::size_t at = said.find("runs silent"); at != std::string::npos;
         at = said.find("runs silent", at + 1)) {
        ++warnings;
    }
    EXPECT_EQ(1u, warnings) << said;
    // end() forgets the failure: with a device the next sound plays.
    audio->end();
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    EXPECT_NE(0u, audio->playEffect("sound/effect.wav", true));
    EXPECT_NEAR(kLevel, mix.next().amplitudeAt(kEffectHz), kLevel * 0.02);
}

}  // namespace
