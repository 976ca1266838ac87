package com.quorvan.qevxy;

import java.io.File;
import java.util.ArrayList;
import java.util.List;

/**
 * Starts the native core the way the Android activity does: loads the library (its load hook
 * runs), hands a JavaTools instance over and calls the renderer's native init with the surface
 * size, all on one loop thread, the engine's main thread. The frames, the input scheduled by
 * frame, the writable folder's lock and the signals are the native desktop session's, which
 * qevrun drives too. Prints a summary at the end. The options are in {@link Options#ALL}; every
 * value is checked before anything runs.
 */
public class DesktopLauncher {

    static final int EXIT_STARTED = 0;
    static final int EXIT_NOT_STARTED = 1;
    static final int EXIT_MISUSE = 2;

    private static final String[] EVENTS = {
        "pause", "resume", "lowmemory", "background", "foreground", "quit", "shakebegin", "shakeend",
        "exitmenu"
    };

    /** One command-line option: its name, its value's shape (null for a flag), its help. */
    private static final class Option {
        final String name;
        final String value;
        final String help;
        final java.util.function.Consumer<String> apply;

        Option(String name, String value, String help, java.util.function.Consumer<String> apply) {
            this.name = name;
            this.value = value;
            this.help = help;
            this.apply = apply;
        }
    }

    private static long frameLimit = -1;
    private static int width = 640;
    private static int height = 960;
    private static String assets;
    private static String game;
    private static boolean offline;
    private static boolean watch;
    private static boolean mute;
    private static boolean headless;
    private static boolean strict;
    private static float scale = 1;
    private static String writable;
    private static boolean keep;
    private static boolean waitForFolder;
    private static double frameTimeout;
    private static String screenshots;
    private static long screenshotEvery;
    /** Option and value pairs of the input scheduled by frame, checked and kept natively. */
    private static final List<String[]> scheduled = new ArrayList<>();
    private static int exitStatus;

    /**
     * Add an option here: the parser, the usage text and the checks follow from this list. In a
     * holder class of its own, so that loading the core library through this class (as qevrun and
     * the tests do) does not build the table and its lambdas.
     */
    private static final class Options {
        static final List<Option> ALL = List.of(
            new Option("--assets", "DIR", "the release folder that stands in for the app package (it holds "
                + "rvqapzd.bat and version.txt; make one with 'qevpack build')", v -> assets = v),
            new Option("--game", "DIR", "run a release source folder directly (luaScript/, config/, img/, "
                + "...): no release to build; in place of --assets", v -> game = v),
            new Option("--offline", null, "with --game: no update check (also when the folder names no "
                + "update server)", v -> offline = true),
            new Option("--watch", null, "with --game: run luaScript/main.lua again when any script below "
                + "luaScript/ changes; a script error waits on the error screen for the fix",
                v -> watch = true),
            new Option("--writable", "DIR", "the app's writable folder; default: a new private temporary "
                + "folder, printed at start and removed at the end", v -> writable = v),
            new Option("--keep", null, "keep the temporary writable folder and print where it is",
                v -> keep = true),
            new Option("--wait", null, "when another instance uses the writable folder, wait for it to "
                + "end instead of failing", v -> waitForFolder = true),
            new Option("--timeout", "S", "end the run when a script does not return within S seconds",
                DesktopLauncher::timeout),
            new Option("--answers", "LIST", "message-box answers in order, comma-separated: yes, ok, retry, "
                + "1 (first button), no, cancel, 2 (second)", DesktopLauncher::answers),
            new Option("--size", "WxH", "the surface in pixels; default 640x960", DesktopLauncher::size),
            new Option("--scale", "F", "show the window F times the surface's size (0.25 to 4); the game "
                + "sees the same surface", DesktopLauncher::scale),
            new Option("--strict", null, "end with status 1 at the first script error (for CI)",
                v -> strict = true),
            new Option("--headless", null, "no window, also when there is a display: draw into a pbuffer",
                v -> headless = true),
            new Option("--frames", "N", "stop after N frames; default: run until the game ends",
                v -> frameLimit = number("--frames", v)),
            new Option("--screenshots", "DIR", "a PNG at each change of the update screen's status",
                v -> screenshots = v),
            new Option("--screenshot-every", "N", "and one every N frames",
                v -> screenshotEvery = number("--screenshot-every", v)),
            new Option("--touch", "X,Y@FRAME", "a tap at frame FRAME, in screen pixels with the origin at "
                + "the top left (y grows downwards, as the screen shows it); repeatable",
                v -> scheduled.add(new String[] {"--touch", v})),
            new Option("--event", "NAME@FRAME", "a device event at frame FRAME: " + String.join(", ", EVENTS)
                + "; repeatable", v -> scheduled.add(new String[] {"--event", v})),
            new Option("--screenshot", "FILE@FRAME", "write the frame drawn at FRAME to FILE (PNG); repeatable",
                v -> scheduled.add(new String[] {"--screenshot", v})),
            new Option("--store", "NAME:login=L,pay=P", "the outcomes of the desktop's sandbox store NAME (360, "
                + "91, uc, wd, dk, dj, mi, yyh, xy): login ok, cancel or fail; pay ok, fail or an error code; "
                + "'/' lists outcomes of successive calls; repeatable", v -> {
                    StoreSandbox.checkOption(v);
                    String before = System.getProperty("qev.stores", "");
                    System.setProperty("qev.stores", before.isEmpty() ? v : before + ";" + v);
                }),
            new Option("--mute", null, "play sound into no device", v -> mute = true),
            new Option("--help", null, "this text", v -> {
                System.out.print(usage());
                System.exit(EXIT_STARTED);
            }),
            new Option("--version", null, "the version of this tool", v -> {
                System.out.println("qevdesktop " + System.getProperty("qev.version", "unknown"));
                System.exit(EXIT_STARTED);
            }));
    }

    public static void main(String[] args) throws InterruptedException {
        try {
            parse(args);
            check();
        } catch (IllegalArgumentException e) {
            System.err.println("qevdesktop: " + e.getMessage());
            System.err.println("run 'qevdesktop --help' for usage");
            System.exit(EXIT_MISUSE);
        }
        loadNativeLibrary();
        for (String[] s : scheduled) {
            String misuse = QevRenderer.nativeSchedule(s[0], s[1]);
            if (!misuse.isEmpty()) {
                System.err.println("qevdesktop: " + misuse);
                System.err.println("run 'qevdesktop --help' for usage");
                System.exit(EXIT_MISUSE);
            }
        }
        String refused = QevRenderer.nativeOpenSession(writable, keep, waitForFolder, frameTimeout);
        if (!refused.isEmpty()) {
            System.err.println("qevdesktop: " + refused);
            System.exit(EXIT_NOT_STARTED);
        }
        if (writable == null) {
            System.out.println("qevdesktop: writable folder " + QevRenderer.nativeSessionWritable());
        }
        writable = QevRenderer.nativeSessionWritable();
        System.setProperty("qev.writable", writable);
        Thread loop = new Thread(DesktopLauncher::run, "qev-loop");
        loop.start();
        loop.join();
        System.out.flush();
        System.err.flush();
        QevRenderer.nativeCloseSession();
        System.exit(exitStatus);
    }

    /** The library's load hook runs here; natives bind to this class loader's classes. */
    public static void loadNativeLibrary() { System.loadLibrary("qevgame"); }

    static String usage() {
        StringBuilder text = new StringBuilder("usage: qevdesktop (--assets DIR | --game DIR) [OPTION...]\n"
            + "Runs the app on the desktop: through the update screen into the game.\n");
        for (Option o : Options.ALL) {
            text.append("  " + o.name + (o.value != null ? " " + o.value : "") + "\n");
            text.append("      " + o.help + "\n");
        }
        text.append("Options take their value as --opt VALUE or --opt=VALUE.\n"
            + "Exit status: 0 done, 1 failed, 2 misuse.\n"
            + "  0: the game started (or asked to exit)\n"
            + "  1: the game did not start (the reason is the last line on stderr), a script ran\n"
            + "     past --timeout or another instance uses the writable folder\n"
            + "  2: a wrong option or value, found before the app starts\n"
            + "  130 SIGINT, 143 SIGTERM\n");
        return text.toString();
    }

    private static void parse(String[] args) {
        for (int i = 0; i < args.length; i++) {
            // --opt=value is --opt value; -h is --help.
            int equals = args[i].startsWith("--") ? args[i].indexOf('=') : -1;
            String name = equals > 0 ? args[i].substring(0, equals) : args[i].equals("-h") ? "--help" : args[i];
            Option found = null;
            for (Option o : Options.ALL) {
                if (o.name.equals(name)) found = o;
            }
            if (found == null) throw new IllegalArgumentException("unknown option '" + name + "'");
            if (found.value == null) {
                if (equals > 0) throw new IllegalArgumentException(found.name + " takes no value");
                found.apply.accept(null);
                continue;
            }
            if (equals > 0) {
                found.apply.accept(args[i].substring(equals + 1));
                continue;
            }
            if (i + 1 >= args.length) {
                throw new IllegalArgumentException(found.name + " needs a value: " + found.value);
            }
            found.apply.accept(args[++i]);
        }
    }

    // What the options name must be there before the JVM loads the core.
    private static void check() {
        if (game != null) {
            if (assets != null) throw new IllegalArgumentException("--game and --assets exclude each other");
            if (!new File(game, "luaScript/main.lua").isFile()) {
                throw new IllegalArgumentException("--game: '" + game + "' is not a game folder (no "
                    + "luaScript/main.lua); 'qevpack check " + game + "' tells what it lacks");
            }
            assets = game;
        } else if (offline || watch) {
            throw new IllegalArgumentException((offline ? "--offline" : "--watch") + " needs --game DIR");
        }
        if (assets == null) throw new IllegalArgumentException("--assets DIR or --game DIR is required");
        File folder = new File(assets);
        if (!folder.isDirectory()) {
            throw new IllegalArgumentException("--assets: '" + assets + "' is not a folder");
        }
        if (game == null && !new File(folder, "rvqapzd.bat").isFile()) {
            throw new IllegalArgumentException("--assets: '" + assets + "' is not a release folder (no "
                + "rvqapzd.bat); make one with 'qevpack build SRC OUT --version V'");
        }
        System.setProperty("qev.assets", assets);
        if (keep && writable != null) throw new IllegalArgumentException("--keep is for the temporary folder, not --writable");
    }

    private static void timeout(String value) {
        try {
            frameTimeout = Double.parseDouble(value.trim());
        } catch (NumberFormatException e) {
            frameTimeout = Double.NaN;
        }
        if (!(frameTimeout > 0) || Double.isInfinite(frameTimeout)) {
            throw new IllegalArgumentException("--timeout: expected a positive number of seconds, got '" + value + "'");
        }
    }

    private static void answers(String value) {
        for (String a : value.split(",", -1)) {
            switch (a.trim()) {
                case "yes": case "ok": case "retry": case "1": case "no": case "cancel": case "2":
                    break;
                default:
                    throw new IllegalArgumentException("--answers: '" + a + "' is not an answer (yes, ok, "
                        + "retry, 1, no, cancel, 2)");
            }
        }
        System.setProperty("qev.answers", value);
    }

    private static void size(String value) {
        String[] parts = value.split("x", -1);
        if (parts.length != 2) throw new IllegalArgumentException("--size: expected WxH, got '" + value + "'");
        long w = number("--size", parts[0]);
        long h = number("--size", parts[1]);
        if (w < 1 || h < 1 || w > 8192 || h > 8192) {
            throw new IllegalArgumentException("--size: " + value + " is outside 1x1 to 8192x8192");
        }
        width = (int) w;
        height = (int) h;
    }

    private static void scale(String value) {
        try {
            scale = Float.parseFloat(value.trim());
        } catch (NumberFormatException e) {
            scale = Float.NaN;
        }
        if (!(scale >= 0.25f && scale <= 4)) {
            throw new IllegalArgumentException("--scale: expected a number from 0.25 to 4, got '" + value + "'");
        }
    }

    private static long number(String option, String value) {
        try {
            long n = Long.parseLong(value.trim());
            if (n >= 0) return n;
        } catch (NumberFormatException e) {
            // reported below
        }
        throw new IllegalArgumentException(option + ": expected a whole number of 0 or more, got '" + value + "'");
    }

    private static void run() {
        // setJNIEnv on the loop thread, so the kept object and the frames share one thread.
        new JavaTools().setJNIEnv();
        StoreSandbox.startAll();
        QevRenderer.nativeSetPaths(JavaTools.assets().toAbsolutePath().toString(),
                JavaTools.writable().toAbsolutePath().toString());
        if (game != null) QevRenderer.nativeSetGame(new File(game).getAbsolutePath(), offline, watch);
        if (mute) QevRenderer.nativeSetMuted(true);
        String name = new File(game != null ? game : assets).getAbsoluteFile().getName();
        QevRenderer.nativeSetWindow(headless, scale, name + " " + JavaTools.getClientVersion() + " - qevdesktop");
        QevRenderer.nativeSetStrict(strict);
        QevRenderer.nativeInit(width, height);
        if (QevRenderer.nativeHasWindow()) System.setProperty("qev.window", "true");
        if (screenshots != null) new File(screenshots).mkdirs();

        String reason = QevRenderer.nativeRunFrames(frameLimit, screenshots, screenshotEvery);
        long frame = QevRenderer.nativeFramesRun();
        System.out.println();
        System.out.println("qevdesktop: stopped after " + frame + " frames: " + reason);
        System.out.print(QevRenderer.nativeSummary());
        if (screenshots != null) System.out.println("screenshots: " + screenshots);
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
