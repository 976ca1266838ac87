// The desktop's run of the app, shared by qevdesktop (through its Java
// launcher's natives) and qevrun: the writable folder held by one instance for
// the whole run (a private temporary one removed at the end unless kept),
// Ctrl-C and kill -TERM ending the run between frames, the time limit of one
// frame, the view, the frame loop with its scheduled input and frame capture,
// and the Java side's per-frame calls. The phone has none of this. Main (GL)
// thread unless said otherwise.
#pragma once

#include <jni.h>

#include <functional>
#include <string>

namespace engine {
class EGLView;
}

class DesktopSession {
public:
    struct Options {
        std::string tool;       // "qevdesktop" or "qevrun": the messages' prefix and the temp name
        std::string writable;   // empty: a new temporary folder
        bool keep = false;      // keep the temporary folder and say where it is
        bool wait = false;      // wait for another instance to leave the folder
        double frameLimit = 0;  // seconds one frame (one script call) may take; 0: no limit
    };

    // Makes (or creates) the writable folder and locks it against other
    // instances, installs the stop signals and makes every script state created
    // from now on interruptible. False with a message naming the folder in
    // `error` (nothing in the folder touched). Once per process.
    static bool open(const Options& options, std::string* error);
    // The writable folder, absolute, without a trailing '/'.
    static const std::string& writable();

    // Why the run should end now, or "": "interrupted by SIGINT", or
    // "SCRIPT did not return within S s". Checked between frames.
    static std::string stopReason();
    // 130 / 143 after a signal, 1 after the frame limit, 0 while none.
    static int stopStatus();

    // Frames run inside a watch: a frame past the limit has its script
    // interrupted. Without open() nothing happens.
    class FrameWatch {
    public:
        FrameWatch();
        ~FrameWatch();
        FrameWatch(const FrameWatch&) = delete;
        FrameWatch& operator=(const FrameWatch&) = delete;
    };

    // The desktop Java side as the loop meets it, through the loop thread's
    // environment: attachJava finds JavaTools' and StoreSandbox's methods (false
    // with the reason when the desktop classes lack one); the others are 0 or
    // do nothing before it. A Java exception they meet is described and cleared.
    static bool attachJava(JNIEnv* env, std::string* error);
    // Presses the message-box buttons answered since the last call.
    static void deliverAnswers();
    // True while answered message boxes wait for deliverAnswers.
    static bool hasPendingAnswers();
    // True once the game asked the Java side to end.
    static bool isExitRequested();
    // Store answers the sandbox stores will give on coming frames.
    static int pendingStoreAnswers();

    // qevdesktop with --watch: a game that fails to start waits for a fix.
    static void setWatching(bool watching);
    static bool isWatching();
    // qevdesktop --strict: the run ends with status 1 at the first script error.
    static void setStrict(bool strict);

    // The view frames are drawn into: a pbuffer of the surface's size (a window
    // takes its place here). Null when no GL context can be made. On the thread
    // that will draw, unless released and made current there later.
    static engine::EGLView* createView(int width, int height);

    // The frame loop of both front ends. Each frame: the session's stop, the
    // front end's `before`, the scheduled input, the frame through the phone's
    // render entry point under the watch, the front end's `after`, and in real
    // time the wait for the frame's turn (the director's interval; a slow frame
    // delays the ones after it, never hurried to make up). A step returns "" to
    // go on or why the run stops.
    struct Loop {
        long frames = -1;  // -1: until a step stops it
        bool realTime = true;
        std::function<std::string(long frame)> before;
        std::function<std::string(long frame)> after;
    };
    // Why the loop stopped ("" when `frames` ran); the frames drawn in `framesRun`.
    static std::string run(const Loop& loop, long* framesRun);
    // The frame after the current one starts without waiting for its turn, and
    // the turns after it count from there. Main thread.
    static void drawNextFrameAtOnce();

    // Input scheduled by frame, one parser and one delivery for both front ends.
    // `option` is "--touch" (X,Y@FRAME: a tap in screen pixels, origin top left,
    // y downwards, that ends a frame later), "--event" (NAME@FRAME: a device
    // event) or "--screenshot" (FILE@FRAME). Returns "" or the misuse, naming the
    // option and the value. Before open() too.
    static std::string schedule(const std::string& option, const std::string& value);
    // Delivers what is due before frame `frame` is drawn, through the entry
    // points the phone's Java side calls. False with the reason in `error` when
    // a screenshot cannot be written.
    static bool deliverScheduled(long frame, std::string* error);
    // "" or the misuse in what was scheduled, found before the run: input at a
    // frame the run never draws (frames 0 to `frames` - 1; -1: no limit), a tap
    // off the width x height surface, a screenshot whose folder cannot be written.
    static std::string checkSchedule(long frames, int width, int height);
    // The last frame with input due (a tap's end included), or -1.
    static long lastScheduledFrame();
    // Draws the running scene again and writes it to a PNG, opaque as a
    // screen shows it. False without a GL view or when the file cannot be written.
    static bool saveFrame(const std::string& file);

    // Removes the temporary folder (or says where the kept one is), flushes and
    // leaves the process with `status` without running static destructors
    // (the JVM's threads still run). Any thread.
    [[noreturn]] static void end(int status);
    // As end(), for the Java launcher, which leaves through System.exit.
    static void close();
};
