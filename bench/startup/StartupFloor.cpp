// The floor of a runner's start: one process that creates the Java VM (with the
// desktop side's class path and class archive, as qevrun does) and the headless GL context, and
// ends. qevrun of a one-line script does this and more (the core library, the
// script engine, the script), so its whole-process time is measured against
// this one's, by startup_bench (StartupBench.cpp).
//
// Without --parallel the VM and the context are made one after the other; with
// it, the context is made on a second thread while the VM starts, and then made
// current on the main thread. With --times each step's wall time goes to stderr.
#include <jni.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "engine/base/AutoreleasePool.h"
#include "engine/platform/EGLView.h"
#include "java/native/JavaVmStarter.h"

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    bool parallel = false, times = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--parallel") == 0) {
            parallel = true;
        } else if (std::strcmp(argv[i], "--times") == 0) {
            times = true;
        } else {
            std::fprintf(stderr, "usage: startup_floor [--parallel] [--times]\n");
            return 2;
        }
    }
    const Clock::time_point start = Clock::now();
    double viewDone = 0;
    engine::EGLView* view = nullptr;
    std::thread aside;
    if (parallel) {
        aside = std::thread([&] {
            view = engine::EGLView::create(640, 960);
            if (view) {
                view->retain();
                view->releaseCurrent();
            }
            viewDone = millisecondsSince(start);
        });
    }
    qev_java::JavaVmOptions options;
    options.classPath = QEV_DESKTOP_CLASS_PATH;
    // The runners' class archive: the floor's VM starts as fast as theirs can.
    options.options = {"-Xrs", "-XX:SharedArchiveFile=" QEV_DESKTOP_CLASS_ARCHIVE};
    JavaVM* vm = nullptr;
    JNIEnv* env = nullptr;
    std::string error;
    if (!qev_java::startJavaVm(options, &vm, &env, &error)) {
        std::fprintf(stderr, "startup_floor: %s\n", error.c_str());
        return 1;
    }
    const double vmDone = millisecondsSince(start);
    if (aside.joinable()) {
        aside.join();
        if (view && !view->makeCurrent()) view = nullptr;
    } else {
        view = engine::EGLView::create(640, 960);
    }
    if (!view) {
        std::fprintf(stderr, "startup_floor: no GL context\n");
        return 1;
    }
    const double contextDone = millisecondsSince(start);
    if (times) {
        std::fprintf(stderr, "vm %.1f ms, view aside %.1f ms, context current %.1f ms\n", vmDone,
                     viewDone, contextDone);
    }
    std::fflush(stdout);
    // As qevrun ends: the VM's threads are still running.
    _exit(0);
}
