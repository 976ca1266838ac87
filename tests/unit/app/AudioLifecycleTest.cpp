// The app's lifecycle drives the sound: the background pauses the music and
// the effects, the foreground brings back what played, and the application's
// end closes the device. Read from the mix SDL's disk driver writes.
#include <gtest/gtest.h>

#include "DiskAudio.h"
#include "TempDir.h"
#include "app/GameApplication.h"
#include "engine/audio/AudioEngine.h"
#include "engine/platform/FileUtils.h"

namespace {

using testing_support::toneWav;

constexpr double kMusicHz = 1000;
constexpr double kEffectHz = 500;
constexpr double kLevel = 0.25;

TEST(AudioLifecycleTest, BackgroundSilencesUntilForegroundAndTheEndClosesTheDevice) {
    testing_support::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    testing_support::DiskAudio mix(dir / "mix.raw");
    testing_support::writeFileBytes(dir / "sound/music.wav",
                                    toneWav(kMusicHz, kLevel, 2 * testing_support::kRate));
    testing_support::writeFileBytes(dir / "sound/tap.wav",
                                    toneWav(kEffectHz, kLevel, 2 * testing_support::kRate));
    engine::FileUtils::getInstance()->setResourceRoot(dir.path());
    engine::AudioEngine* audio = engine::AudioEngine::getInstance();

    // The update screen's phase: the music is paused there too.
    auto* app = new GameApplication();
    ASSERT_TRUE(audio->playMusic("sound/music.wav", true));
    ASSERT_NE(0u, audio->playEffect("sound/tap.wav", true));
    EXPECT_NEAR(kLevel, mix.next().amplitudeAt(kMusicHz), kLevel * 0.02);

    app->applicationDidEnterBackground();
    EXPECT_FALSE(audio->isMusicPlaying());
    EXPECT_LT(mix.next().rms(), 1e-4);
    EXPECT_LT(mix.next().rms(), 1e-4);

    app->applicationWillEnterForeground();
    EXPECT_TRUE(audio->isMusicPlaying());
    const auto back = mix.next();
    EXPECT_NEAR(kLevel, back.amplitudeAt(kMusicHz), kLevel * 0.02);
    EXPECT_NEAR(kLevel, back.amplitudeAt(kEffectHz), kLevel * 0.02);

    delete app;
    EXPECT_FALSE(audio->isDeviceOpen());
    EXPECT_FALSE(audio->isMusicPlaying());
    engine::FileUtils::getInstance()->setResourceRoot("");
}

}  // namespace
