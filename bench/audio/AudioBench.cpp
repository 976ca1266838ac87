// The mixing cost: CPU time the audio thread spends per second of audio with
// one music stream and 16 effects playing.
//
// Method: SDL's disk driver writes to /dev/null with no delay, so its thread
// mixes as fast as it can; a post-mix hook (run on that thread after every
// buffer) counts the frames mixed and reads the thread's own CPU clock. Each
// iteration is one second of audio (44100 frames), and its time is the
// thread's CPU time over it: the figure is CPU ms per second of audio, the
// disk driver's write to /dev/null included.
#include <benchmark/benchmark.h>

#include <SDL_mixer.h>
#include <time.h>

#include <atomic>
#include <thread>

#include "DiskAudio.h"
#include "TempDir.h"
#include "engine/audio/AudioEngine.h"
#include "engine/platform/FileUtils.h"

namespace {

std::atomic<long long> framesMixed{0};
std::atomic<long long> cpuNanoseconds{0};

void countMix(void*, Uint8*, int bytes) {
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    cpuNanoseconds.store(now.tv_sec * 1000000000LL + now.tv_nsec);
    framesMixed.fetch_add(bytes / static_cast<int>(testing_support::kFrameBytes));
}

void BM_MixMusicAndEffects(benchmark::State& state) {
    const int effects = static_cast<int>(state.range(0));
    testing_support::TempDir dir;
    for (int i = 0; i < effects; ++i) {
        testing_support::writeFileBytes(
            dir / ("effect" + std::to_string(i) + ".wav"),
            testing_support::toneWav(200 + 50 * i, 0.02, testing_support::kRate));
    }
    testing_support::writeFileBytes(dir / "music.wav",
                                    testing_support::toneWav(110, 0.1, 4 * testing_support::kRate));
    engine::FileUtils::getInstance()->setResourceRoot(dir.path());
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
    ::setenv("SDL_DISKAUDIODELAY", "0", 1);

    engine::AudioEngine* audio = engine::AudioEngine::getInstance();
    if (!audio->playMusic("music.wav", true)) {
        state.SkipWithError("cannot play the music through the disk driver");
        return;
    }
    for (int i = 0; i < effects; ++i) {
        if (!audio->playEffect(("effect" + std::to_string(i) + ".wav").c_str(), true)) {
            state.SkipWithError("cannot play an effect");
            return;
        }
    }
    Mix_SetPostMix(countMix, nullptr);
    for (auto _ : state) {
        const long long startFrames = framesMixed.load();
        const long long startCpu = cpuNanoseconds.load();
        while (framesMixed.load() - startFrames < testing_support::kRate) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        state.SetIterationTime((cpuNanoseconds.load() - startCpu) / 1e9);
    }
    Mix_SetPostMix(nullptr, nullptr);
    state.counters["effects"] = effects;
    audio->end();
    engine::FileUtils::getInstance()->setResourceRoot("");
}

}  // namespace

// Manual time: the audio thread's CPU time per second of audio.
BENCHMARK(BM_MixMusicAndEffects)->Arg(0)->Arg(16)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
