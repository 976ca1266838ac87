// What SDL's disk audio driver wrote: the mix as 16-bit stereo samples at
// 44100 Hz, read back by sample position, never by wall time.
//
// A change made through the mixer is seen by every buffer mixed after the call
// returns; at most one buffer mixed before it may still be on its way to the
// file. So markAfterChange() (the file's end now plus two buffers) starts a
// window that holds only the new state. Tone files are mono 16-bit WAVs whose
// frequency fits a whole number of cycles in kWindowFrames, so a window's
// Goertzel amplitude is exact whatever the phase.
#pragma once

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

constexpr int kRate = 44100;
// 0.1 s: tones of a multiple of 10 Hz have whole cycles in it.
constexpr int kWindowFrames = 4410;
constexpr std::size_t kFrameBytes = 4;  // two 16-bit channels
constexpr std::size_t kBufferBytes = 1024 * kFrameBytes;

// A mono 16-bit PCM WAV at kRate holding `samples`.
inline std::string monoWav(const std::vector<int16_t>& samples) {
    std::string data;
    for (int16_t sample : samples) {
        data.push_back(static_cast<char>(sample & 0xff));
        data.push_back(static_cast<char>((sample >> 8) & 0xff));
    }
    auto u32 = [](uint32_t v) {
        return std::string{static_cast<char>(v), static_cast<char>(v >> 8),
                           static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
    };
    auto u16 = [](uint16_t v) {
        return std::string{static_cast<char>(v), static_cast<char>(v >> 8)};
    };
    return "RIFF" + u32(static_cast<uint32_t>(36 + data.size())) + "WAVE" + "fmt " + u32(16) +
           u16(1) + u16(1) + u32(kRate) + u32(kRate * 2) + u16(2) + u16(16) + "data" +
           u32(static_cast<uint32_t>(data.size())) + data;
}

// A sine of `hz` with peak `amplitude` (of full scale), `frames` long.
inline std::string toneWav(double hz, double amplitude, int frames) {
    std::vector<int16_t> samples;
    for (int i = 0; i < frames; ++i) {
        samples.push_back(static_cast<int16_t>(
            std::lround(amplitude * 32767.0 * std::sin(2.0 * M_PI * hz * i / kRate))));
    }
    return monoWav(samples);
}

// One sample value throughout: sums of it do not depend on when each began.
inline std::string levelWav(int16_t value, int frames) {
    return monoWav(std::vector<int16_t>(static_cast<std::size_t>(frames), value));
}

struct Window {
    std::vector<double> left;  // the left channel, -1..1

    double mean() const {
        double sum = 0;
        for (double v : left) sum += v;
        return left.empty() ? 0 : sum / left.size();
    }
    double rms() const {
        double sum = 0;
        for (double v : left) sum += v * v;
        return left.empty() ? 0 : std::sqrt(sum / left.size());
    }
    // The peak amplitude of the `hz` component (Goertzel).
    double amplitudeAt(double hz) const {
        const double w = 2.0 * M_PI * hz / kRate;
        const double coefficient = 2.0 * std::cos(w);
        double s1 = 0, s2 = 0;
        for (double v : left) {
            const double s0 = v + coefficient * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        const double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
        return 2.0 * std::sqrt(std::max(0.0, power)) / left.size();
    }
    int zeroCrossings() const {
        int count = 0;
        for (std::size_t i = 1; i < left.size(); ++i) {
            if ((left[i - 1] < 0) != (left[i] < 0)) ++count;
        }
        return count;
    }
};

class DiskAudio {
public:
    // Points SDL's disk driver at `file`; the device opens later, at the first sound.
    explicit DiskAudio(std::string file) : file_(std::move(file)) {
        std::remove(file_.c_str());
        ::setenv("SDL_AUDIODRIVER", "disk", 1);
        ::setenv("SDL_DISKAUDIOFILE", file_.c_str(), 1);
        // A buffer every 2 ms instead of every 23: the tests wait for samples.
        ::setenv("SDL_DISKAUDIODELAY", "2", 1);
    }
    ~DiskAudio() { std::remove(file_.c_str()); }

    std::size_t size() const {
        std::ifstream in(file_, std::ios::binary | std::ios::ate);
        return in ? static_cast<std::size_t>(in.tellg()) : 0;
    }
    // Where a window that sees only what was changed just now may start.
    std::size_t markAfterChange() const {
        return size() / kFrameBytes * kFrameBytes + 2 * kBufferBytes;
    }

    // The `frames` frames from byte `from` on, once the driver has written them.
    // Empty when it writes nothing more for a long while (the device is not open).
    Window window(std::size_t from, int frames = kWindowFrames) const {
        const std::size_t end = from + static_cast<std::size_t>(frames) * kFrameBytes;
        // A backstop against a hang, not a measure: the driver writes 2 MB a second.
        for (int waited = 0; size() < end; ++waited) {
            if (waited > 20000) return {};
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        std::ifstream in(file_, std::ios::binary);
        in.seekg(static_cast<std::streamoff>(from));
        std::vector<int16_t> samples(static_cast<std::size_t>(frames) * 2);
        in.read(reinterpret_cast<char*>(samples.data()),
                static_cast<std::streamsize>(samples.size() * sizeof(int16_t)));
        Window window;
        for (std::size_t i = 0; i < samples.size(); i += 2)
            window.left.push_back(samples[i] / 32768.0);
        return window;
    }
    // The next window after a change.
    Window next(int frames = kWindowFrames) const { return window(markAfterChange(), frames); }

private:
    std::string file_;
};

}  // namespace testing_support
