/*
 * Runs the game on the desktop as one session. open prepares and locks the writable folder,
 * installs the stop signals and starts the frame watcher; run then draws frames through the
 * phone's render entry point, and close removes a temporary folder. A signal or a frame that takes
 * too long sets an atomic and puts a raising hook into the Lua state, and run learns of it through
 * stopReason before the next frame. Touches, events and screenshots are queued by schedule,
 * checked by checkSchedule and delivered by frame number. The exported functions give the Java
 * launcher these steps.
 */
#include "app/DesktopSession.h"

#include <GLES2/gl2.h>
#include <fcntl.h>
#include <jni.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "app/ConsoleProgress.h"
#include "app/DesktopWindow.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/nodes/Scene.h"
#include "engine/platform/EGLView.h"
#include "engine/renderer/FrameRenderer.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/Image.h"
#include "engine/script/LuaStack.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <luajit.h>
}

namespace fs = std::filesystem;

namespace {

// In the writable folder's root: a reset deletes only the document copy below it.
const char kLockName[] = ".instance.lock";

// Read by the signal handler: before kRunning there is no loop that could notice a request to
// stop, so a signal then cleans up and exits at once.
enum Stage { kClosed, kOpening, kRunning };

DesktopSession::Options options;
std::string writablePath;
bool temporary = false;
// Stays open until the process ends: flock belongs to the open file, and closing it would let
// another instance into the folder.
int lockFile = -1;
std::atomic<int> stage{kClosed};

// What the signal handler may read: prepared before the handler is installed.
char removalPath[4096];
char stopMessages[2][256];  // SIGINT, SIGTERM

// 0 until a signal arrives, then the first one's number, which is not overwritten; the stop reason
// and the exit status both derive from it.
std::atomic<int> stopSignal{0};
std::atomic<bool> frameOverran{false};
// The Lua state opened last, or null before the first, when there is nothing to interrupt.
std::atomic<lua_State*> scriptState{nullptr};
std::string overranScript;

std::mutex watchMutex;
std::condition_variable watchChanged;
// Counts up with each FrameWatch, so that the watcher can tell a new frame from the old one even
// if it slept through the gap between them.
long watchedFrame = 0;
bool frameRunning = false;
std::chrono::steady_clock::time_point frameStart;
// Main thread only, as the loop.
bool nextFrameAtOnce = false;

// The record layout that getdents64 writes, for walking its raw buffer. The name runs on past its
// one declared char to a terminating zero, so length, not sizeof, leads to the next record.
struct DirectoryEntry {
    unsigned long long inode;
    long long offset;
    unsigned short length;
    unsigned char type;
    char name[1];
};

bool isDotOrDotDot(const char* name) {
    return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

// Only system calls, so that a second signal can still clean up: no malloc,
// no stdio. Entries removed while a folder is read may hide others, so each
// folder is read again until it is empty.
void removeTreeAt(int parent, const char* name, int depth) {
    // O_NOFOLLOW makes a symbolic link fail to open, so the branch below removes the link itself
    // and not what it points at. O_DIRECTORY sends a plain file the same way.
    const int folder = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) {
        unlinkat(parent, name, 0);
        return;
    }
    alignas(8) char buffer[4096];
    // Ends with the first pass that finds the folder empty. The bound is for an entry that cannot
    // be removed: it would turn up in each pass and keep the loop going forever.
    for (int pass = 0; pass < 64; ++pass) {
        lseek(folder, 0, SEEK_SET);
        bool any = false;
        for (;;) {
            const long got = syscall(SYS_getdents64, folder, buffer, sizeof buffer);
            if (got <= 0) break;
            for (long at = 0; at < got;) {
                auto* entry = reinterpret_cast<DirectoryEntry*>(buffer + at);
                // Moved on before the continue below, which would otherwise meet the same record
                // again.
                at += entry->length;
                if (isDotOrDotDot(entry->name)) continue;
                any = true;
                if (entry->type == 4 /* DT_DIR */ && depth < 64) {
                    removeTreeAt(folder, entry->name, depth + 1);
                } else {
                    unlinkat(folder, entry->name, 0);
                }
            }
        }
        if (!any) break;
    }
    close(folder);
    unlinkat(parent, name, AT_REMOVEDIR);
}

// removalPath is empty unless open made a temporary folder that is not to be kept, so a folder
// named by the user is not deleted here.
void removeTemporary() {
    if (removalPath[0]) removeTreeAt(AT_FDCWD, removalPath, 0);
}

// Runs within the interpreter once interruptScripts has set it, and unwinds the script with a Lua
// error. It stays set, so a script that catches the error in a pcall is interrupted again. The
// script's name is taken once, and only for an overrun without a signal.
void interruptHook(lua_State* state, lua_Debug*) {
    if (frameOverran.load() && stopSignal.load() == 0 && overranScript.empty()) {
        // The outermost script function is the one the frame called.
        lua_Debug frame;
        // Level 0 is the running function and higher levels are its callers. Each Lua level
        // overwrites the name: with util.lua at 0, a C function at 1 and main.lua at 2, main.lua
        // remains.
        for (int level = 0; lua_getstack(state, level, &frame); ++level) {
            if (lua_getinfo(state, "S", &frame) && std::strcmp(frame.what, "C") != 0) {
                overranScript = frame.short_src;
            }
        }
    }
    luaL_error(state, "interrupted");
}

// Called from the signal handler and from the watcher thread while a script may be running;
// lua_sethook is made for such asynchronous use. The count of 1 fires the hook at the next
// instruction.
void interruptScripts() {
    if (lua_State* state = scriptState.load()) lua_sethook(state, interruptHook, LUA_MASKCOUNT, 1);
}

// Compiled traces never call hooks: only the interpreter keeps a looping
// script interruptible, so the desktop runs scripts without the JIT.
int makeInterruptible(lua_State* state) {
    luaJIT_setmode(state, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_OFF);
    scriptState.store(state);
    return 0;
}

// The first signal of a run only records itself, prints its message and interrupts the scripts;
// the loop then ends the run in order. A second one, or one outside a run, removes the temporary
// folder and exits from within the handler.
void onStopSignal(int signal) {
    const int saved = errno;
    int none = 0;
    if (stage.load() != kRunning || !stopSignal.compare_exchange_strong(none, signal)) {
        removeTemporary();
        _exit(128 + signal);
    }
    const char* message = stopMessages[signal == SIGINT ? 0 : 1];
    ssize_t ignored = write(STDERR_FILENO, message, std::strlen(message));
    (void)ignored;
    interruptScripts();
    errno = saved;
}

void installStopSignals() {
    std::snprintf(stopMessages[0], sizeof stopMessages[0],
                  "%s: SIGINT: the run ends after this frame (again to end at once)\n",
                  options.tool.c_str());
    std::snprintf(stopMessages[1], sizeof stopMessages[1],
                  "%s: SIGTERM: the run ends after this frame (again to end at once)\n",
                  options.tool.c_str());
    struct sigaction action = {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    // The JVM's threads must not see their system calls fail with EINTR.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

// The watcher thread, started only for a positive limit. It sleeps until a frame runs, then until
// that frame ends or its time is up. With a limit of 2 s, a frame begun at 10 s has its scripts
// interrupted at 12 s and, if it still runs at 17 s, ends the process with status 1.
void watchFrames() {
    const auto limit = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(options.frameLimit));
    std::unique_lock<std::mutex> lock(watchMutex);
    for (;;) {
        watchChanged.wait(lock, [] { return frameRunning; });
        const long frame = watchedFrame;
        // True once the watched frame is over. The flag alone would not do: the next frame may
        // have set it again before this thread wakes.
        const auto same = [frame] { return !frameRunning || watchedFrame != frame; };
        if (watchChanged.wait_until(lock, frameStart + limit, same)) continue;
        frameOverran.store(true);
        interruptScripts();
        // Native code does not reach the hook: a frame stuck there ends the run here.
        if (watchChanged.wait_for(lock, std::chrono::seconds(5), same)) return;
        // The frame is still running five seconds after the interruption. An open progress line is
        // ended first, so that the message gets a line to itself.
        ConsoleProgress::finish();
        std::fprintf(stderr, "%s: a frame did not return within %g s (stuck outside the scripts)\n",
                     options.tool.c_str(), options.frameLimit);
        DesktopSession::end(1);
    }
}

// The kernel drops the lock when the process ends, in whatever way, so a lock file left behind
// blocks nobody. The first try does not block, which leaves room to tell the user before waiting.
bool lockWritable(std::string* error) {
    const std::string lockPath = writablePath + "/" + kLockName;
    lockFile = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (lockFile < 0) {
        *error = "cannot open the lock file " + lockPath + ": " + std::strerror(errno) +
                 "; is the writable folder writable?";
        return false;
    }
    if (flock(lockFile, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno != EWOULDBLOCK || !options.wait) {
        *error = errno == EWOULDBLOCK ? "another instance is using " + writablePath +
                                            "; end it, or pass --wait to start when it ends"
                                      : "cannot lock " + lockPath + ": " + std::strerror(errno);
        return false;
    }
    std::fprintf(stderr, "%s: waiting for another instance to leave %s\n", options.tool.c_str(),
                 writablePath.c_str());
    if (flock(lockFile, LOCK_EX) == 0) return true;
    *error = "cannot lock " + lockPath + ": " + std::strerror(errno);
    return false;
}

// The phone's entry points that scheduled input goes through; they need no Java environment.
extern "C" {
void Java_com_quorvan_qevxy_QevRenderer_nativeTouchesBegin(JNIEnv*, jclass, jint, jfloat, jfloat);
void Java_com_quorvan_qevxy_QevRenderer_nativeTouchesEnd(JNIEnv*, jclass, jint, jfloat, jfloat);
void Java_com_quorvan_qevxy_QevRenderer_nativeOnPause(JNIEnv*, jclass);
void Java_com_quorvan_qevxy_QevRenderer_nativeOnResume(JNIEnv*, jclass);
void Java_com_quorvan_qevxy_QevRenderer_nativeOnLowMemory(JNIEnv*, jclass);
void Java_com_quorvan_qevxy_JavaTools_Enterbackground(JNIEnv*, jclass);
void Java_com_quorvan_qevxy_JavaTools_Enterforeground(JNIEnv*, jclass);
void Java_com_quorvan_qevxy_JavaTools_Quit(JNIEnv*, jclass);
void Java_com_quorvan_qevxy_JavaTools_SensorBegan(JNIEnv*, jclass);
void Java_com_quorvan_qevxy_JavaTools_SensorEnded(JNIEnv*, jclass);
void Java_com_quorvan_qevxy_JavaTools_ExitMenu(JNIEnv*, jclass);
void Java_com_quorvan_qevxy_QevRenderer_nativeRender(JNIEnv*, jclass);
jboolean Java_com_quorvan_qevxy_QevRenderer_nativeIsEnded(JNIEnv*, jclass);
jstring Java_com_quorvan_qevxy_QevRenderer_nativeStatus(JNIEnv*, jclass);
jstring Java_com_quorvan_qevxy_QevRenderer_nativeStartFailure(JNIEnv*, jclass);
}

// schedule looks names up here, deliverScheduled calls them and eventNames lists them, so an entry
// added here is known to all three. "touch" and "screenshot" are taken: deliverScheduled tells
// those inputs apart by the same field.
const struct {
    const char* name;
    void (*call)(JNIEnv*, jclass);
} kEvents[] = {{"pause", Java_com_quorvan_qevxy_QevRenderer_nativeOnPause},
               {"resume", Java_com_quorvan_qevxy_QevRenderer_nativeOnResume},
               {"lowmemory", Java_com_quorvan_qevxy_QevRenderer_nativeOnLowMemory},
               {"background", Java_com_quorvan_qevxy_JavaTools_Enterbackground},
               {"foreground", Java_com_quorvan_qevxy_JavaTools_Enterforeground},
               {"quit", Java_com_quorvan_qevxy_JavaTools_Quit},
               {"shakebegin", Java_com_quorvan_qevxy_JavaTools_SensorBegan},
               {"shakeend", Java_com_quorvan_qevxy_JavaTools_SensorEnded},
               {"exitmenu", Java_com_quorvan_qevxy_JavaTools_ExitMenu}};

// One input of the run. Only a touch uses x and y, and only a screenshot has a file, which
// checkSchedule relies on. A touch also takes up the frame after its own, where it is lifted.
struct Scheduled {
    long frame = 0;
    std::string what;  // "touch", "screenshot" or an event's name
    float x = 0, y = 0;
    std::string file;
};

std::vector<Scheduled> scheduled;
bool watching = false;
bool strict = false;
bool strictFailed = false;

// attachJava fills this completely or resets it, so testing one class is enough before a call. A
// JNIEnv is valid only on its own thread, so the calls must stay on the thread that attached.
struct JavaSide {
    JNIEnv* env = nullptr;
    jclass tools = nullptr;
    jclass stores = nullptr;
    jmethodID deliverAnswers = nullptr;
    jmethodID isExitRequested = nullptr;
    jmethodID hasPendingAnswers = nullptr;
    jmethodID pendingStoreAnswers = nullptr;
} java;

void clearJavaException() {
    if (!java.env->ExceptionCheck()) return;
    java.env->ExceptionDescribe();
    java.env->ExceptionClear();
}

// FindClass gives a local reference, which ends with the native call; the global one lets later
// calls use the class. Null, with a Java exception pending, when there is no such class.
jclass globalClass(JNIEnv* env, const char* name) {
    jclass local = env->FindClass(name);
    if (!local) return nullptr;
    auto* global = static_cast<jclass>(env->NewGlobalRef(local));
    env->DeleteLocalRef(local);
    return global;
}

// What the Java launcher's loop left for it to read.
long framesRun = 0;
bool inputFailed = false;

// The whole text must be a number: "12" gives 12, while "12x", "-1" and the empty text are
// refused.
bool frameNumber(const std::string& text, long* frame) {
    char* end = nullptr;
    *frame = std::strtol(text.c_str(), &end, 10);
    return !text.empty() && !*end && *frame >= 0;
}

// strtof also reads "nan" and "inf". They are refused here because a NaN would pass the range
// comparisons in checkSchedule; a negative number is left for that check.
bool pixels(const std::string& text, float* value) {
    char* end = nullptr;
    *value = std::strtof(text.c_str(), &end);
    return !text.empty() && !*end && std::isfinite(*value);
}

std::string eventNames() {
    std::string names;
    for (const auto& event : kEvents) names += std::string(names.empty() ? "" : ", ") + event.name;
    return names;
}

std::string textOf(JNIEnv* env, jstring value) {
    if (!env || !value) return std::string();
    const char* chars = env->GetStringUTFChars(value, nullptr);
    std::string copy = chars ? chars : "";
    if (chars) env->ReleaseStringUTFChars(value, chars);
    return copy;
}

// A frame loop inside one native call makes these every frame: let each go.
std::string takeText(JNIEnv* env, jstring value) {
    std::string copy = textOf(env, value);
    if (value) env->DeleteLocalRef(value);
    return copy;
}

}  // namespace

// The order matters. The signal handlers come before the folder that they may have to remove, the
// lock needs the folder, and the watcher starts only for a session that holds the lock. kRunning
// comes last, since from then on the first signal relies on the loop to end the run.
bool DesktopSession::open(const Options& given, std::string* error) {
    options = given;
    stage.store(kOpening);
    installStopSignals();
    std::error_code failure;
    if (options.writable.empty()) {
        std::string pattern =
            (fs::temp_directory_path(failure) / (options.tool + "-XXXXXX")).string();
        if (failure || !mkdtemp(pattern.data())) {
            *error = "cannot make a temporary writable folder in " +
                     fs::temp_directory_path(failure).string() + ": " + std::strerror(errno);
            return false;
        }
        options.writable = pattern;
        temporary = true;
    } else if (!fs::create_directories(options.writable, failure) && failure) {
        *error = "cannot make the writable folder '" + options.writable + "': " + failure.message();
        return false;
    }
    // Made absolute so that a later change of the working folder does not move it. Started in
    // /work, "./out/" becomes "/work/out/", and the loop below takes off the last slash.
    writablePath = fs::absolute(options.writable, failure).lexically_normal().string();
    while (writablePath.size() > 1 && writablePath.back() == '/') writablePath.pop_back();
    // A path too long for the buffer is left undeleted rather than cut short, as a shortened path
    // could name another folder.
    if (temporary && !options.keep && writablePath.size() < sizeof removalPath) {
        std::memcpy(removalPath, writablePath.c_str(), writablePath.size() + 1);
    }
    if (!lockWritable(error)) {
        removeTemporary();
        return false;
    }
    engine::LuaStack::addStateOpener(makeInterruptible);
    if (options.frameLimit > 0) std::thread(watchFrames).detach();
    stage.store(kRunning);
    return true;
}

const std::string& DesktopSession::writable() {
    return writablePath;
}

// Empty as long as nothing asked for a stop. A signal goes before an overrun here and in
// stopStatus, so that text and status agree. With a limit of 2.5: "main.lua did not return within
// 2.5 s".
std::string DesktopSession::stopReason() {
    if (const int signal = stopSignal.load()) {
        return signal == SIGINT ? "interrupted by SIGINT" : "interrupted by SIGTERM";
    }
    if (!frameOverran.load()) return std::string();
    char limit[32];
    std::snprintf(limit, sizeof limit, "%g", options.frameLimit);
    const std::string script = overranScript.empty() ? "a script" : overranScript;
    return script + " did not return within " + limit + " s";
}

// 128 plus the signal is the shells' convention: 130 for SIGINT, 143 for SIGTERM. An overrun gives
// 1, a run nobody stopped 0.
int DesktopSession::stopStatus() {
    if (const int signal = stopSignal.load()) return 128 + signal;
    return frameOverran.load() ? 1 : 0;
}

// Marks a frame as running for as long as the object lives. Without a limit there is no watcher
// thread to tell, so constructor and destructor return at once.
DesktopSession::FrameWatch::FrameWatch() {
    if (options.frameLimit <= 0) return;
    std::lock_guard<std::mutex> lock(watchMutex);
    ++watchedFrame;
    frameRunning = true;
    frameStart = std::chrono::steady_clock::now();
    watchChanged.notify_all();
}

DesktopSession::FrameWatch::~FrameWatch() {
    if (options.frameLimit <= 0) return;
    std::lock_guard<std::mutex> lock(watchMutex);
    frameRunning = false;
    watchChanged.notify_all();
}

bool DesktopSession::attachJava(JNIEnv* env, std::string* error) {
    java.env = env;
    java.tools = globalClass(env, "com/quorvan/qevxy/JavaTools");
    java.stores = globalClass(env, "com/quorvan/qevxy/StoreSandbox");
    if (java.tools) {
        java.deliverAnswers = env->GetStaticMethodID(java.tools, "deliverAnswers", "()V");
        java.isExitRequested = env->GetStaticMethodID(java.tools, "isExitRequested", "()Z");
        java.hasPendingAnswers = env->GetStaticMethodID(java.tools, "hasPendingAnswers", "()Z");
    }
    if (java.stores) {
        java.pendingStoreAnswers = env->GetStaticMethodID(java.stores, "pendingCount", "()I");
    }
    if (java.deliverAnswers && java.isExitRequested && java.hasPendingAnswers &&
        java.pendingStoreAnswers) {
        return true;
    }
    // A failed lookup leaves a Java exception pending, and the caller still has to make a Java
    // string of the error.
    clearJavaException();
    *error =
        "the desktop JavaTools or StoreSandbox lacks deliverAnswers, isExitRequested, "
        "hasPendingAnswers or pendingCount: is the desktop jar of this build on the class path?";
    java = JavaSide();
    return false;
}

void DesktopSession::deliverAnswers() {
    if (!java.tools) return;
    java.env->CallStaticVoidMethod(java.tools, java.deliverAnswers);
    clearJavaException();
}

bool DesktopSession::hasPendingAnswers() {
    if (!java.tools) return false;
    const bool pending = java.env->CallStaticBooleanMethod(java.tools, java.hasPendingAnswers);
    clearJavaException();
    return pending;
}

bool DesktopSession::isExitRequested() {
    if (!java.tools) return false;
    const bool requested = java.env->CallStaticBooleanMethod(java.tools, java.isExitRequested);
    clearJavaException();
    return requested;
}

int DesktopSession::pendingStoreAnswers() {
    if (!java.stores) return 0;
    const int count = java.env->CallStaticIntMethod(java.stores, java.pendingStoreAnswers);
    clearJavaException();
    return count;
}

void DesktopSession::setWatching(bool on) {
    watching = on;
}

bool DesktopSession::isWatching() {
    return watching;
}

void DesktopSession::setStrict(bool on) {
    strict = on;
}

namespace {

// The first frames start the game; the median and the 90th percentile are
// of the frames after them.
void logFrameWork(std::vector<float> work) {
    // A tenth of the frames, but 30 at most: 100 frames lose 10, 600 lose 30, 9 lose none. It must
    // come before the sort, which mixes the first frames with the rest.
    const size_t skipped = std::min<size_t>(work.size() / 10, 30);
    work.erase(work.begin(), work.begin() + static_cast<std::ptrdiff_t>(skipped));
    if (work.empty()) return;
    // Once sorted, an index is a rank: of 90 frames, element 45 is the median and element 81 the
    // 90th percentile.
    std::sort(work.begin(), work.end());
    double sum = 0;
    for (const float ms : work) sum += ms;
    engine::platformLog(engine::LogPriority::Debug, "qev",
                        "frame work over %zu frames (the first %zu left out): median %.3f ms, "
                        "90th percentile %.3f ms, mean %.3f ms",
                        work.size(), skipped, work[work.size() / 2], work[work.size() * 9 / 10],
                        sum / static_cast<double>(work.size()));
}

}  // namespace

engine::EGLView* DesktopSession::createView(int width, int height) {
    if (engine::EGLView* window = DesktopWindow::createView(width, height)) return window;
    return engine::EGLView::create(static_cast<float>(width), static_cast<float>(height));
}

// Good for one frame: run clears the flag when it skips the wait.
void DesktopSession::drawNextFrameAtOnce() {
    nextFrameAtOnce = true;
}

// Each turn looks for a reason to stop, delivers the frame's input, renders and calls loop.after.
// A reason found before the render leaves the frame uncounted, one from loop.after counts it. The
// result is empty only when loop.frames ran out; a negative loop.frames sets no limit.
std::string DesktopSession::run(const Loop& loop, long* framesRun) {
    const auto interval = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(engine::Director::getInstance()->getAnimationInterval()));
    auto next = std::chrono::steady_clock::now();
    std::string reason;
    long frame = 0;
    // Each frame's work, its wait for its turn left out: what a window costs
    // beside a pbuffer, whatever the frame rate. A pbuffer's frame is drawn
    // behind the loop's back; QEV_FRAME_FINISH=1 (for benchmarks) counts it to
    // its last pixel, as a window's swap does.
    std::vector<float> work;
    const char* finishSetting = std::getenv("QEV_FRAME_FINISH");
    const bool finish = finishSetting && std::strcmp(finishSetting, "1") == 0;
    for (; loop.frames < 0 || frame < loop.frames; ++frame) {
        const auto begun = std::chrono::steady_clock::now();
        reason = stopReason();
        if (reason.empty() && loop.before) reason = loop.before(frame);
        if (!reason.empty()) break;
        // Before the render, so that a touch for frame 5 has arrived when frame 5 is drawn; a
        // screenshot for frame 5 is likewise taken before that frame renders. A failure has put
        // its text into reason.
        if (!deliverScheduled(frame, &reason)) break;
        Java_com_quorvan_qevxy_QevRenderer_nativeRender(nullptr, nullptr);
        if (loop.after) reason = loop.after(frame);
        if (finish) glFinish();
        const auto now = std::chrono::steady_clock::now();
        work.push_back(std::chrono::duration<float, std::milli>(now - begun).count());
        if (!reason.empty()) {
            // The break skips the loop's own increment although this frame was drawn: a stop after
            // frame 0 must report 1.
            ++frame;
            break;
        }
        if (!loop.realTime) continue;
        // Counted from the last due time, not from now, so that a late wake-up does not add up:
        // with 16 ms steps the frames stay due at 16, 32 and 48 even if one woke at 33.
        next += interval;
        if (nextFrameAtOnce) {
            nextFrameAtOnce = false;
            // The schedule starts again from here; otherwise the wait skipped now would be added
            // to the next one.
            next = now;
        } else if (next > now) {
            std::this_thread::sleep_until(next);
        } else {
            // This frame was late. The lost time is given up, or a burst of frames without a wait
            // would follow.
            next = now;
        }
    }
    *framesRun = frame;
    logFrameWork(work);
    return reason;
}

// Queues one input and returns an empty string, or returns the message for the user and queues
// nothing. "--touch" with "10,20@5" presses at 10,20 before frame 5 and lifts before frame 6.
std::string DesktopSession::schedule(const std::string& option, const std::string& value) {
    const char* shape = option == "--touch"   ? "X,Y@FRAME"
                        : option == "--event" ? "NAME@FRAME"
                                              : "FILE@FRAME";
    const size_t sign = value.rfind('@');
    if (sign == std::string::npos || sign == 0 || sign + 1 == value.size()) {
        return option + ": expected " + shape + ", got '" + value + "'";
    }
    Scheduled item;
    // Without its dashes the option is the word deliverScheduled compares with, "touch" or
    // "screenshot"; an event puts its own name here further down.
    item.what = option.substr(2);
    const std::string what = value.substr(0, sign);
    if (!frameNumber(value.substr(sign + 1), &item.frame)) {
        return option + ": '" + value.substr(sign + 1) + "' in '" + value +
               "' is not a frame number (0 or more)";
    }
    if (option == "--touch") {
        const size_t comma = what.find(',');
        if (comma == std::string::npos) return "--touch: expected X,Y@FRAME, got '" + value + "'";
        for (const std::string& part : {what.substr(0, comma), what.substr(comma + 1)}) {
            float ignored = 0;
            if (!pixels(part, &ignored)) {
                return "--touch: '" + part + "' in '" + value + "' is not a number of pixels";
            }
        }
        pixels(what.substr(0, comma), &item.x);
        pixels(what.substr(comma + 1), &item.y);
    } else if (option == "--event") {
        const auto known = std::find_if(std::begin(kEvents), std::end(kEvents),
                                        [&what](const auto& event) { return what == event.name; });
        if (known == std::end(kEvents)) {
            return "--event: '" + what + "' is not an event (" + eventNames() + ")";
        }
        item.what = what;
    } else if (option == "--screenshot") {
        item.file = what;
    } else {
        return option + ": not an option of scheduled input";
    }
    scheduled.push_back(item);
    return std::string();
}

// Goes through the whole queue at each frame and removes nothing; inputs of the same frame arrive
// in the order they were scheduled. Only a screenshot can fail, and the inputs after it are then
// not delivered.
bool DesktopSession::deliverScheduled(long frame, std::string* error) {
    for (const Scheduled& s : scheduled) {
        if (s.what == "touch") {
            if (frame == s.frame) {
                Java_com_quorvan_qevxy_QevRenderer_nativeTouchesBegin(nullptr, nullptr, 0, s.x,
                                                                      s.y);
            }
            if (frame == s.frame + 1) {
                Java_com_quorvan_qevxy_QevRenderer_nativeTouchesEnd(nullptr, nullptr, 0, s.x, s.y);
            }
            continue;
        }
        if (frame != s.frame) continue;
        if (s.what == "screenshot") {
            if (saveFrame(s.file)) continue;
            *error = "--screenshot: cannot write the frame to '" + s.file + "'";
            return false;
        }
        for (const auto& event : kEvents) {
            if (s.what == event.name) event.call(nullptr, nullptr);
        }
    }
    return true;
}

// Finds, before the run, input that could not be delivered, which would otherwise show only when
// its frame came, or not at all. Returns the first misuse found; negative frames mean a run
// without a limit.
std::string DesktopSession::checkSchedule(long frames, int width, int height) {
    for (const Scheduled& s : scheduled) {
        const bool touch = s.what == "touch";
        const std::string option = touch ? "--touch" : s.file.empty() ? "--event" : "--screenshot";
        const long last = touch ? s.frame + 1 : s.frame;
        // With 10 frames, 0 to 9, an event at 9 is accepted but a touch at 9 is not: it would be
        // lifted at 10.
        if (frames >= 0 && last >= frames) {
            return option + ": frame " + std::to_string(s.frame) + " is beyond --frames " +
                   std::to_string(frames) + " (frames 0 to " + std::to_string(frames - 1) +
                   (touch ? "; a tap ends a frame later)" : ")");
        }
        if (touch && (s.x < 0 || s.y < 0 || s.x >= width || s.y >= height)) {
            char where[64];
            std::snprintf(where, sizeof where, "%g,%g", s.x, s.y);
            return "--touch: " + std::string(where) + " is off the " + std::to_string(width) + "x" +
                   std::to_string(height) + " surface";
        }
        if (!s.file.empty()) {
            const std::filesystem::path file(s.file);
            const std::filesystem::path folder =
                file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path();
            std::error_code error;
            if (!std::filesystem::is_directory(folder, error)) {
                return "--screenshot: cannot write '" + s.file + "': no folder " + folder.string();
            }
            // saveFrame writes a second file beside the target and renames it, so the folder
            // itself must be writable, and the target must not be a folder, which the rename could
            // not replace.
            if (::access(folder.c_str(), W_OK) != 0 || std::filesystem::is_directory(file, error)) {
                return "--screenshot: cannot write '" + s.file + "'";
            }
        }
    }
    return std::string();
}

// -1 when nothing is scheduled, so that one more than the result is the number of frames needed: 7
// for a touch at frame 5, 0 for an empty queue.
long DesktopSession::lastScheduledFrame() {
    long last = -1;
    for (const Scheduled& s : scheduled) {
        last = std::max(last, s.what == "touch" ? s.frame + 1 : s.frame);
    }
    return last;
}

// Draws the running scene once more and saves that drawing, not what was last shown. It needs the
// GL context, so it belongs on the loop thread between frames. False when no view is ready, the
// pixels cannot be read or the file cannot be written.
bool DesktopSession::saveFrame(const std::string& file) {
    engine::Director* director = engine::Director::getInstance();
    engine::GLView* view = director->getOpenGLView();
    if (!view || !view->isOpenGLReady()) return false;
    auto* egl = dynamic_cast<engine::EGLView*>(view);
    const engine::Size& size = view->getFrameSize();
    const int width = static_cast<int>(size.width), height = static_cast<int>(size.height);
    // A window may show the surface smaller than it is: the frame is drawn
    // off screen at the surface's size there.
    GLuint target = 0, color = 0, depth = 0;
    const float zoom = view->getFrameZoom();
    // At zoom 1 the drawing covers the width and height read back below. The old zoom is restored
    // before the first return that follows, so a failed read does not leave the window changed.
    view->setFrameZoom(1);
    engine::FrameRenderer::beginFrame(view);
    if (egl && egl->isWindow()) {
        glGenTextures(1, &color);
        engine::GLStateCache::bindTexture2D(color);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     nullptr);
        glGenRenderbuffers(1, &depth);
        glBindRenderbuffer(GL_RENDERBUFFER, depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, width, height);
        glGenFramebuffers(1, &target);
        glBindFramebuffer(GL_FRAMEBUFFER, target);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
        // New attachments have undefined contents, and beginFrame ran before they were bound, so
        // they are cleared here.
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    if (engine::Scene* scene = director->getRunningScene()) scene->visit();
    engine::FrameRenderer::endFrame();
    if (egl) egl->drawBeforeSwap();
    view->setFrameZoom(zoom);
    engine::Image image;
    // Read while the off-screen target is still bound; its deletion below takes the pixels with
    // it.
    const bool read = image.initWithFramebuffer(0, 0, width, height);
    if (target) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &target);
        glDeleteRenderbuffers(1, &depth);
        engine::GLStateCache::deleteTexture(color);
    }
    if (!read) return false;
    // A screen shows no alpha; what was left transparent is black there.
    std::vector<unsigned char> pixels(image.getData(),
                                      image.getData() + image.getWidth() * image.getHeight() * 4);
    for (size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 255;
    engine::Image opaque;
    opaque.initWithRawData(pixels.data(), image.getWidth(), image.getHeight(), false);
    // Written beside and renamed, so that whoever watches the folder never opens
    // half a picture; the dot keeps the part out of a sorted listing's end.
    const size_t slash = file.rfind('/');
    const size_t start = slash == std::string::npos ? 0 : slash + 1;
    // "shots/a.png" is first written as "shots/.a.png.part", in the same folder because a rename
    // cannot cross file systems.
    const std::string part = file.substr(0, start) + "." + file.substr(start) + ".part";
    if (!opaque.saveToPNG(part)) return false;
    if (std::rename(part.c_str(), file.c_str()) != 0) {
        std::remove(part.c_str());
        return false;
    }
    return true;
}

// The lock is not released here but by the end of the process.
void DesktopSession::close() {
    if (temporary && options.keep) {
        std::printf("%s: kept the writable folder %s\n", options.tool.c_str(),
                    writablePath.c_str());
    }
    removeTemporary();
    // Emptied after the removal, so that a signal in the middle of it still finds the path and can
    // finish the work. A second close then removes nothing.
    removalPath[0] = 0;
    std::fflush(stdout);
    std::fflush(stderr);
}

// _exit runs no destructors or exit handlers, which could wait for a thread stuck in a frame. It
// does not flush stdio either, hence the flushes in close.
void DesktopSession::end(int status) {
    close();
    _exit(status);
}

// The Java launcher's side of the session; on its main thread, before the loop.
extern "C" {

// "" once the folder is locked for this process, else what stopped it.
JNIEXPORT jstring JNICALL Java_com_quorvan_qevxy_QevRenderer_nativeOpenSession(
    JNIEnv* env, jclass, jstring writable, jboolean keep, jboolean wait, jdouble frameLimit) {
    DesktopSession::Options given;
    given.tool = "qevdesktop";
    given.writable = textOf(env, writable);
    given.keep = keep == JNI_TRUE;
    given.wait = wait == JNI_TRUE;
    given.frameLimit = frameLimit;
    std::string error;
    // The GL driver loads while the Java side goes on to its first frame (a
    // window's context needs the same driver). Only for a session that runs: a
    // refused one exits at once, and an exit that runs the driver's destructors
    // under a worker still inside them crashes.
    if (DesktopSession::open(given, &error)) engine::EGLView::initialiseDisplayAside();
    return env->NewStringUTF(error.c_str());
}

JNIEXPORT jstring JNICALL Java_com_quorvan_qevxy_QevRenderer_nativeSessionWritable(JNIEnv* env,
                                                                                   jclass) {
    return env->NewStringUTF(DesktopSession::writable().c_str());
}

JNIEXPORT jstring JNICALL Java_com_quorvan_qevxy_QevRenderer_nativeStopReason(JNIEnv* env, jclass) {
    return env->NewStringUTF(DesktopSession::stopReason().c_str());
}

JNIEXPORT jint JNICALL Java_com_quorvan_qevxy_QevRenderer_nativeStopStatus(JNIEnv*, jclass) {
    // Failed input and a strict script error go before the session's own status: the answer is 1
    // even if a signal arrived too.
    return inputFailed || strictFailed ? 1 : DesktopSession::stopStatus();
}

JNIEXPORT void JNICALL Java_com_quorvan_qevxy_QevRenderer_nativeCloseSession(JNIEnv*, jclass) {
    DesktopSession::close();
}

// The app's frames until it ends, asks to exit, cannot start, is stopped, or
// `frameLimit` (-1: none) frames ran; a PNG into `screenshots` (null: none) at
// each change of the update screen's status and every `every` frames. On the
// loop thread, after nativeInit. Returns why it stopped.
JNIEXPORT jstring JNICALL Java_com_quorvan_qevxy_QevRenderer_nativeRunFrames(JNIEnv* env, jclass,
                                                                             jlong frameLimit,
                                                                             jstring screenshots,
                                                                             jlong every) {
    std::string missing;
    if (!DesktopSession::attachJava(env, &missing)) return env->NewStringUTF(missing.c_str());
    ConsoleProgress::install();
    const std::string folder = textOf(env, screenshots);
    std::string lastStatus;
    // Holds the reason given by loop.before, so that after the run it can be told from an input
    // failure. Each return with a reason there must set it.
    std::string ownReason;
    bool waitingForFix = false;
    DesktopSession::Loop loop;
    loop.frames = static_cast<long>(frameLimit);
    loop.before = [&](long) -> std::string {
        ownReason = DesktopWindow::pumpEvents();
        if (!ownReason.empty()) return ownReason;
        if (DesktopSession::isExitRequested()) {
            return ownReason = "the game asked to exit";
        }
        if (Java_com_quorvan_qevxy_QevRenderer_nativeIsEnded(env, nullptr)) {
            return ownReason = "the game ended";
        }
        if (strict && engine::LuaStack::errorCount() > 0) {
            strictFailed = true;
            return ownReason = "a script error (--strict): " + engine::LuaStack::firstError();
        }
        const std::string failure =
            takeText(env, Java_com_quorvan_qevxy_QevRenderer_nativeStartFailure(env, nullptr));
        if (!failure.empty() && !watching) return ownReason = "the game could not start";
        if (!failure.empty() && !waitingForFix) {
            ConsoleProgress::finish();
            std::fprintf(stderr,
                         "qevdesktop: the game could not start: %s\n"
                         "qevdesktop: --watch: waiting for a fix; save a file to reload\n",
                         failure.c_str());
        }
        // Remembers that this failure was reported, so the message does not come at every frame. A
        // start that succeeds clears it, and a later failure is reported again.
        waitingForFix = !failure.empty();
        DesktopSession::deliverAnswers();
        return std::string();
    };
    loop.after = [&](long frame) -> std::string {
        const std::string status =
            takeText(env, Java_com_quorvan_qevxy_QevRenderer_nativeStatus(env, nullptr));
        // An empty status is no change but is still remembered, so a status that returns after a
        // gap counts as new: "a", empty, "a" gives two pictures.
        const bool changed = !status.empty() && status != lastStatus;
        lastStatus = status;
        // Testing every first keeps the remainder from dividing by 0. With 100, frames 0, 100 and
        // 200 are saved, once each even if the status changed there too.
        if (!folder.empty() && (changed || (every > 0 && frame % every == 0))) {
            char name[32];
            std::snprintf(name, sizeof name, "/frame-%05ld.png", frame);
            DesktopSession::saveFrame(folder + name);
        }
        return std::string();
    };
    std::string reason = DesktopSession::run(loop, &framesRun);
    // The launcher prints the summary next, outside the log.
    ConsoleProgress::finish();
    // Filled in before the test below, which compares with this very text.
    if (reason.empty()) reason = "the frame limit was reached";
    // Neither the app nor a stop: scheduled input that could not be delivered.
    inputFailed = reason != ownReason && DesktopSession::stopReason().empty() &&
                  reason != "the frame limit was reached";
    return env->NewStringUTF(reason.c_str());
}

// The frames the last nativeRunFrames drew.
JNIEXPORT jlong JNICALL Java_com_quorvan_qevxy_QevRenderer_nativeFramesRun(JNIEnv*, jclass) {
    return framesRun;
}

// "" or the misuse of OPTION VALUE, as DesktopSession::schedule.
JNIEXPORT jstring JNICALL Java_com_quorvan_qevxy_QevRenderer_nativeSchedule(JNIEnv* env, jclass,
                                                                            jstring option,
                                                                            jstring value) {
    return env->NewStringUTF(
        DesktopSession::schedule(textOf(env, option), textOf(env, value)).c_str());
}

// "" or the misuse in what was scheduled, as DesktopSession::checkSchedule.
JNIEXPORT jstring JNICALL Java_com_quorvan_qevxy_QevRenderer_nativeCheckSchedule(
    JNIEnv* env, jclass, jlong frames, jint width, jint height) {
    return env->NewStringUTF(
        DesktopSession::checkSchedule(static_cast<long>(frames), width, height).c_str());
}

// "" or why the input due before frame `frame` failed.
JNIEXPORT jstring JNICALL Java_com_quorvan_qevxy_QevRenderer_nativeDeliverScheduled(JNIEnv* env,
                                                                                    jclass,
                                                                                    jlong frame) {
    std::string error;
    // The result is not needed: error stays empty unless the delivery failed.
    DesktopSession::deliverScheduled(static_cast<long>(frame), &error);
    return env->NewStringUTF(error.c_str());
}

}  // extern "C"
