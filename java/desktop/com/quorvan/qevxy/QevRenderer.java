package com.quorvan.qevxy;

/**
 * The engine renderer's native side, as the Android renderer calls it: the surface, the frames,
 * pause and resume, low memory and touches. The desktop adds the folders that stand in for the
 * app package and the writable folder, a frame read-back, the update screen's status line and a
 * summary of the run. Every call belongs to the loop thread.
 */
public final class QevRenderer {
    private QevRenderer() {}

    /**
     * Locks the writable folder for this process (a new temporary one when null) and makes
     * SIGINT, SIGTERM and a frame past frameLimit seconds (0: none) end the run between frames.
     * Returns "" or why the folder cannot be used; before anything touches the folder.
     */
    public static native String nativeOpenSession(String writable, boolean keep, boolean wait,
            double frameLimit);

    /** The locked writable folder, absolute. */
    public static native String nativeSessionWritable();

    /** Why the run must end now, or "". */
    public static native String nativeStopReason();

    /** The exit status the stop asks for: 130 SIGINT, 143 SIGTERM, 1 a frame past the limit. */
    public static native int nativeStopStatus();

    /** Removes the temporary writable folder unless kept; last, before System.exit. */
    public static native void nativeCloseSession();

    /**
     * Input by frame: option "--touch" (X,Y@FRAME), "--event" (NAME@FRAME) or "--screenshot"
     * (FILE@FRAME). Returns "" or the misuse, naming the option and the value.
     */
    public static native String nativeSchedule(String option, String value);

    /**
     * "" or the misuse in what was scheduled: input at a frame a run of `frames` frames (-1: no
     * limit) never draws, a tap off the width x height surface, a screenshot that cannot be written.
     */
    public static native String nativeCheckSchedule(long frames, int width, int height);

    /** Delivers the input due before frame `frame` is drawn; "" or why it failed. */
    public static native String nativeDeliverScheduled(long frame);

    /**
     * The desktop session's frame loop: scheduled input, frames at 60 a second, a PNG into
     * screenshots (null: none) at each status change and every `every` frames, until the game
     * ends, asks to exit or cannot start, a signal or the time limit stops it, or frameLimit (-1:
     * none) frames ran. Returns why it stopped.
     */
    public static native String nativeRunFrames(long frameLimit, String screenshots, long every);

    /** The frames the last nativeRunFrames drew. */
    public static native long nativeFramesRun();

    public static native void nativeSetPaths(String assets, String writable);

    /** A release source folder run directly; before nativeInit. */
    public static native void nativeSetGame(String folder, boolean offline, boolean watch);

    /** Sound plays into no device; before the first sound. */
    public static native void nativeSetMuted(boolean muted);

    public static native void nativeInit(int width, int height);

    public static native void nativeRender();

    public static native boolean nativeIsEnded();

    public static native void nativeOnPause();

    public static native void nativeOnResume();

    public static native void nativeOnLowMemory();

    /** Screen pixels, origin top left, y downwards. */
    public static native void nativeTouchesBegin(int id, float x, float y);

    public static native void nativeTouchesMove(int id, float x, float y);

    public static native void nativeTouchesEnd(int id, float x, float y);

    /** The surface has a new size: the design resolution is worked out again. */
    public static native void nativeOnSurfaceChanged(int width, int height);

    /**
     * The desktop's window, shown scale times the surface's size under title; none when headless
     * or without a display. Before nativeInit.
     */
    public static native void nativeSetWindow(boolean headless, float scale, String title);

    /** The run ends with status 1 at the first script error. */
    public static native void nativeSetStrict(boolean strict);

    /** True once nativeInit opened a window. */
    public static native boolean nativeHasWindow();

    /**
     * A message box over the window ("OK", "OK/Cancel", "Retry/Cancel" or "Yes/No"), waiting
     * for the user: 1 or 2 for the button pressed, 0 when none can be shown.
     */
    public static native int nativeShowMessageBox(String buttons, String title, String text);

    public static native boolean nativeSaveFrame(String path);

    /** The update screen's status line; empty once the game runs. */
    public static native String nativeStatus();

    public static native String nativeSummary();

    /** What stopped the way into the game for good; empty while nothing has. */
    public static native String nativeStartFailure();

    /** Empty once the game runs; else why it does not, in one line. */
    public static native String nativeStartProblem();
}
