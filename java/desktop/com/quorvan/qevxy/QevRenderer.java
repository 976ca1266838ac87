package com.quorvan.qevxy;

/**
 * The engine renderer's native side, as the Android renderer calls it: the surface, the frames,
 * pause and resume, low memory and touches. The desktop adds the folders that stand in for the
 * app package and the writable folder, a frame read-back, the update screen's status line and a
 * summary of the run. Every call belongs to the loop thread.
 */
public final class QevRenderer {
    private QevRenderer() {}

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

    public static native void nativeTouchesEnd(int id, float x, float y);

    public static native boolean nativeSaveFrame(String path);

    /** The update screen's status line; empty once the game runs. */
    public static native String nativeStatus();

    public static native String nativeSummary();

    /** What stopped the way into the game for good; empty while nothing has. */
    public static native String nativeStartFailure();

    /** Empty once the game runs; else why it does not, in one line. */
    public static native String nativeStartProblem();
}
