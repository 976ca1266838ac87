// Start-up, each run a whole new process, timed from its spawn:
// - FloorSerial, FloorOverlapped: startup_floor without and with --parallel,
//   to its exit: the least any runner of the core does (the Java VM and the GL
//   context, one after the other or side by side);
// - QevrunPrint: `qevrun one.lua` with `print(1)`, to its exit;
// - QevdesktopFirstFrame: `qevdesktop --game DIR --offline --headless --mute`,
//   to the line the game's script prints once its first frame was drawn (the
//   time the process takes to end after it is not counted).
//
//   build/bin/startup_bench --benchmark_repetitions=10
//       --benchmark_enable_random_interleaving=true   (one command line)
//
// The times are manual: a spawn is timed by the clock around it, not by the
// benchmark's own loop.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "TempDir.h"

extern char** environ;

namespace {

constexpr const char kFirstFrameLine[] = "first game frame drawn";

// The game: a scene, and a per-frame function whose second call comes after
// the scene's first frame was drawn; it says so and ends the game.
constexpr const char kGameMain[] = R"(
local director = Director:getInstance()
director:replaceScene(Scene:create())
local calls = 0
director:getScheduler():scheduleScriptFunc(function()
    calls = calls + 1
    if calls == 2 then
        print("first game frame drawn")
        director["end"](director)
    end
end, 0, false)
)";

struct Files {
    testing_support::TempDir dir;
    std::string script = dir / "one.lua";
    std::string game = dir / "game";

    Files() {
        testing_support::writeFileBytes(script, "print(1)\n");
        testing_support::writeFileBytes(game + "/luaScript/main.lua", kGameMain);
    }
};

Files& files() {
    static Files instance;
    return instance;
}

using Clock = std::chrono::steady_clock;

// Spawns `command` with its output on a pipe and returns the seconds from the
// spawn to the first output line holding `line` (to the exit when `line` is
// null); the process is then waited for. Negative, with `error` set, when it
// could not run, ended with a failure or never printed the line.
double timeProcess(const std::vector<std::string>& command, const char* line, std::string* error) {
    int output[2];
    if (::pipe(output) != 0) {
        *error = "pipe failed";
        return -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, output[0]);
    std::vector<char*> argv;
    for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const Clock::time_point start = Clock::now();
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(output[1]);
    if (spawned != 0) {
        ::close(output[0]);
        *error = "cannot run " + command[0] + ": " + std::strerror(spawned);
        return -1;
    }
    std::string seen;
    double seconds = -1;
    char chunk[4096];
    for (;;) {
        const ssize_t got = ::read(output[0], chunk, sizeof chunk);
        if (got <= 0) break;
        if (line && seconds < 0) {
            seen.append(chunk, static_cast<size_t>(got));
            if (seen.find(line) != std::string::npos) {
                seconds = std::chrono::duration<double>(Clock::now() - start).count();
            }
        }
    }
    ::close(output[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!line) seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        *error = command[0] + " failed (status " + std::to_string(status) + "): " + seen;
        return -1;
    }
    if (seconds < 0) *error = command[0] + " never printed \"" + line + "\": " + seen;
    return seconds;
}

void timeRuns(benchmark::State& state, const std::vector<std::string>& command,
              const char* line = nullptr) {
    for (auto _ : state) {
        std::string error;
        const double seconds = timeProcess(command, line, &error);
        if (seconds < 0) return state.SkipWithError(error.c_str());
        state.SetIterationTime(seconds);
    }
}

void BM_FloorSerial(benchmark::State& state) {
    timeRuns(state, {QEV_STARTUP_FLOOR});
}
BENCHMARK(BM_FloorSerial)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_FloorOverlapped(benchmark::State& state) {
    timeRuns(state, {QEV_STARTUP_FLOOR, "--parallel"});
}
BENCHMARK(BM_FloorOverlapped)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_QevrunPrint(benchmark::State& state) {
    timeRuns(state, {QEV_QEVRUN, files().script});
}
BENCHMARK(BM_QevrunPrint)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_QevdesktopFirstFrame(benchmark::State& state) {
    timeRuns(state, {QEV_QEVDESKTOP, "--game", files().game, "--offline", "--headless", "--mute"},
             kFirstFrameLine);
}
BENCHMARK(BM_QevdesktopFirstFrame)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
