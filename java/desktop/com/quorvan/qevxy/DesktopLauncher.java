package com.quorvan.qevxy;

import java.io.File;

/**
 * Starts the native core the way the Android activity does: loads the library (its load hook
 * runs), hands a JavaTools instance over and calls the renderer's native init with the surface
 * size, all on one loop thread, the engine's main thread. The frames, the input scheduled by
 * frame, the writable folder's lock and the signals are the native desktop session's, which
 * qevrun drives too. Prints a summary at the end. The options are {@link LaunchOptions}; every
 * value, and the input scheduled by frame, is checked before anything runs.
 */
public class DesktopLauncher {

    static final int EXIT_STARTED = 0;
    static final int EXIT_NOT_STARTED = 1;
    static final int EXIT_MISUSE = 2;

    private static LaunchOptions options;
    private static int exitStatus;

    public static void main(String[] args) throws InterruptedException {
        try {
            options = LaunchOptions.parse(args);
        } catch (IllegalArgumentException e) {
            misuse(e.getMessage());
        }
        if (options.help) {
            System.out.print(LaunchOptions.usage());
            System.exit(EXIT_STARTED);
        }
        if (options.version) {
            System.out.println("qevdesktop " + System.getProperty("qev.version", "unknown"));
            System.exit(EXIT_STARTED);
        }
        System.setProperty("qev.assets", options.assets);
        // Started before the session loads the GL driver aside: while a library
        // loads, no thread of the process can start, so a thread started then
        // waits for the whole driver. It waits for the session instead; a daemon,
        // so that a launch that fails before (the library missing) still ends.
        Thread loop = new Thread(new Loop(), "qev-loop");
        loop.setDaemon(true);
        loop.start();
        loadNativeLibrary();
        for (String[] s : options.scheduled) {
            String misuse = QevRenderer.nativeSchedule(s[0], s[1]);
            if (!misuse.isEmpty()) misuse(misuse);
        }
        // CI must not pass on input that was never delivered.
        String unscheduled = QevRenderer.nativeCheckSchedule(options.frameLimit, options.width, options.height);
        if (!unscheduled.isEmpty()) misuse(unscheduled);
        String refused = QevRenderer.nativeOpenSession(options.writable, options.keep, options.waitForFolder,
                options.frameTimeout);
        if (!refused.isEmpty()) {
            System.err.println("qevdesktop: " + refused);
            System.exit(EXIT_NOT_STARTED);
        }
        if (options.writable == null) {
            System.out.println("qevdesktop: writable folder " + QevRenderer.nativeSessionWritable());
        }
        System.setProperty("qev.writable", QevRenderer.nativeSessionWritable());
        synchronized (sessionOpen) {
            sessionIsOpen = true;
            sessionOpen.notifyAll();
        }
        loop.join();
        System.out.flush();
        System.err.flush();
        QevRenderer.nativeCloseSession();
        System.exit(exitStatus);
    }

    private static void misuse(String line) {
        System.err.println("qevdesktop: " + line);
        System.err.println("run 'qevdesktop --help' for usage");
        System.exit(EXIT_MISUSE);
    }

    private static final Object sessionOpen = new Object();
    private static boolean sessionIsOpen;

    // A named class, not a method reference: the first lambda costs start-up time.
    private static final class Loop implements Runnable {
        @Override
        public void run() {
            // A refused start ends the process through System.exit, this wait with it.
            synchronized (sessionOpen) {
                while (!sessionIsOpen) {
                    try {
                        sessionOpen.wait();
                    } catch (InterruptedException e) {
                        return;
                    }
                }
            }
            DesktopLauncher.run();
        }
    }

    /** The library's load hook runs here; natives bind to this class loader's classes. */
    public static void loadNativeLibrary() { System.loadLibrary("qevgame"); }

    private static void run() {
        // setJNIEnv on the loop thread, so the kept object and the frames share one thread.
        new JavaTools().setJNIEnv();
        StoreSandbox.startAll();
        QevRenderer.nativeSetPaths(JavaTools.assets().toAbsolutePath().toString(),
                JavaTools.writable().toAbsolutePath().toString());
        if (options.game != null) {
            QevRenderer.nativeSetGame(new File(options.game).getAbsolutePath(), options.offline, options.watch);
        }
        if (options.mute) QevRenderer.nativeSetMuted(true);
        String name = new File(options.assets).getAbsoluteFile().getName();
        QevRenderer.nativeSetWindow(options.headless, options.scale,
                name + " " + JavaTools.getClientVersion() + " - qevdesktop");
        QevRenderer.nativeSetStrict(options.strict);
        QevRenderer.nativeInit(options.width, options.height);
        if (QevRenderer.nativeHasWindow()) System.setProperty("qev.window", "true");
        if (options.screenshots != null) new File(options.screenshots).mkdirs();

        String reason =
                QevRenderer.nativeRunFrames(options.frameLimit, options.screenshots, options.screenshotEvery);
        long frame = QevRenderer.nativeFramesRun();
        System.out.println();
        System.out.println("qevdesktop: stopped after " + frame + " frames: " + reason);
        System.out.print(QevRenderer.nativeSummary());
        if (options.screenshots != null) System.out.println("screenshots: " + options.screenshots);
        System.out.flush();
        int stopStatus = QevRenderer.nativeStopStatus();
        if (stopStatus != 0) {
            if (stopStatus == EXIT_NOT_STARTED) System.err.println("qevdesktop: " + reason);
            exitStatus = stopStatus;
            return;
        }
        String problem = QevRenderer.nativeStartProblem();
        if (!problem.isEmpty() && !JavaTools.isExitRequested()) {
            System.err.println("qevdesktop: the game did not start: " + problem);
            exitStatus = EXIT_NOT_STARTED;
        }
    }
}
