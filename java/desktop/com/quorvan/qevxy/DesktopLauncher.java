package com.quorvan.qevxy;

import java.io.File;
import java.util.ArrayList;
import java.util.List;

/**
 * Starts the native core the way the Android activity does: loads the library (its load hook
 * runs), hands a JavaTools instance over, calls the renderer's native init with the surface size,
 * then drives everything from one loop thread, the engine's main thread, at 60 frames a second
 * until the game ends or asks to exit, or the frame limit is reached. Prints a summary at the end.
 *
 * <p>Options: --assets DIR, --writable DIR, --answers a,b,... (see JavaTools), --size WxH
 * (default 640x960), --frames N, --screenshots DIR (a PNG at each change of the update screen's
 * status), --screenshot-every N (and every N frames), --touch X,Y@FRAME (a tap in screen pixels,
 * origin top left; repeatable), --event NAME@FRAME (pause, resume, lowmemory, background,
 * foreground, quit, shakebegin, shakeend, exitmenu; repeatable), --store NAME:login=L,pay=P (the
 * sandbox store's outcomes, see StoreSandbox; repeatable).
 */
public class DesktopLauncher {
    private static final long FRAME_NANOS = 1_000_000_000L / 60;

    private static final class Scheduled {
        final long frame;
        final String what;
        final float x;
        final float y;

        Scheduled(long frame, String what, float x, float y) {
            this.frame = frame;
            this.what = what;
            this.x = x;
            this.y = y;
        }
    }

    private static long frameLimit = -1;
    private static int width = 640;
    private static int height = 960;
    private static String screenshots;
    private static long screenshotEvery;
    private static final List<Scheduled> scheduled = new ArrayList<>();
    private static int exitStatus;

    public static void main(String[] args) throws InterruptedException {
        try {
            parse(args);
        } catch (IllegalArgumentException e) {
            System.err.println("qevdesktop: " + e.getMessage());
            System.exit(2);
        }
        loadNativeLibrary();
        Thread loop = new Thread(DesktopLauncher::run, "qev-loop");
        loop.start();
        loop.join();
        System.exit(exitStatus);
    }

    /** The library's load hook runs here; natives bind to this class loader's classes. */
    public static void loadNativeLibrary() { System.loadLibrary("qevgame"); }

    private static void parse(String[] args) {
        for (int i = 0; i < args.length; i++) {
            String option = args[i];
            if (i + 1 >= args.length) throw new IllegalArgumentException(option + " needs a value");
            String value = args[++i];
            switch (option) {
                case "--frames":
                    frameLimit = parseNumber(option, value);
                    break;
                case "--assets":
                    System.setProperty("qev.assets", value);
                    break;
                case "--writable":
                    System.setProperty("qev.writable", value);
                    break;
                case "--answers":
                    System.setProperty("qev.answers", value);
                    break;
                case "--store": {
                    StoreSandbox.checkOption(value);
                    String before = System.getProperty("qev.stores", "");
                    System.setProperty("qev.stores", before.isEmpty() ? value : before + ";" + value);
                    break;
                }
                case "--size": {
                    String[] parts = value.split("x");
                    if (parts.length != 2) throw new IllegalArgumentException("--size: expected WxH, got " + value);
                    width = (int) parseNumber(option, parts[0]);
                    height = (int) parseNumber(option, parts[1]);
                    break;
                }
                case "--screenshots":
                    screenshots = value;
                    break;
                case "--screenshot-every":
                    screenshotEvery = parseNumber(option, value);
                    break;
                case "--touch": {
                    String[] at = value.split("@");
                    String[] xy = at.length == 2 ? at[0].split(",") : new String[0];
                    if (xy.length != 2) throw new IllegalArgumentException("--touch: expected X,Y@FRAME, got " + value);
                    long frame = parseNumber(option, at[1]);
                    float x = (float) Double.parseDouble(xy[0]);
                    float y = (float) Double.parseDouble(xy[1]);
                    scheduled.add(new Scheduled(frame, "touchbegin", x, y));
                    scheduled.add(new Scheduled(frame + 1, "touchend", x, y));
                    break;
                }
                case "--event": {
                    String[] at = value.split("@");
                    if (at.length != 2) throw new IllegalArgumentException("--event: expected NAME@FRAME, got " + value);
                    scheduled.add(new Scheduled(parseNumber(option, at[1]), at[0], 0, 0));
                    break;
                }
                default:
                    throw new IllegalArgumentException("unknown option " + option);
            }
        }
    }

    private static long parseNumber(String option, String value) {
        try {
            return Long.parseLong(value.trim());
        } catch (NumberFormatException e) {
            throw new IllegalArgumentException(option + ": expected a number, got " + value);
        }
    }

    private static void run() {
        // setJNIEnv on the loop thread, so the kept object and the frames share one thread.
        new JavaTools().setJNIEnv();
        StoreSandbox.startAll();
        QevRenderer.nativeSetPaths(JavaTools.assets().toAbsolutePath().toString(),
                JavaTools.writable().toAbsolutePath().toString());
        QevRenderer.nativeInit(width, height);
        if (screenshots != null) new File(screenshots).mkdirs();

        String lastStatus = "";
        String reason = "the frame limit was reached";
        long frame = 0;
        long next = System.nanoTime();
        for (; frameLimit < 0 || frame < frameLimit; frame++) {
            if (JavaTools.isExitRequested()) {
                reason = "the game asked to exit";
                break;
            }
            if (QevRenderer.nativeIsEnded()) {
                reason = "the game ended";
                break;
            }
            JavaTools.deliverAnswers();
            for (Scheduled s : scheduled) {
                if (s.frame == frame) deliver(s);
            }
            QevRenderer.nativeRender();

            String status = QevRenderer.nativeStatus();
            boolean changed = !status.isEmpty() && !status.equals(lastStatus);
            lastStatus = status;
            if (screenshots != null && (changed || (screenshotEvery > 0 && frame % screenshotEvery == 0))) {
                String name = String.format("frame-%05d.png", frame);
                QevRenderer.nativeSaveFrame(new File(screenshots, name).getPath());
            }

            next += FRAME_NANOS;
            long wait = next - System.nanoTime();
            if (wait > 0) {
                try {
                    Thread.sleep(wait / 1_000_000, (int) (wait % 1_000_000));
                } catch (InterruptedException e) {
                    reason = "interrupted";
                    break;
                }
            }
        }
        System.out.println();
        System.out.println("qevdesktop: stopped after " + frame + " frames: " + reason);
        System.out.print(QevRenderer.nativeSummary());
        if (screenshots != null) System.out.println("screenshots: " + screenshots);
        System.out.flush();
    }

    private static void deliver(Scheduled s) {
        System.out.println("[launcher] " + s.what + " at frame " + s.frame);
        switch (s.what) {
            case "touchbegin":
                QevRenderer.nativeTouchesBegin(0, s.x, s.y);
                break;
            case "touchend":
                QevRenderer.nativeTouchesEnd(0, s.x, s.y);
                break;
            case "pause":
                QevRenderer.nativeOnPause();
                break;
            case "resume":
                QevRenderer.nativeOnResume();
                break;
            case "lowmemory":
                QevRenderer.nativeOnLowMemory();
                break;
            case "background":
                JavaTools.Enterbackground();
                break;
            case "foreground":
                JavaTools.Enterforeground();
                break;
            case "quit":
                JavaTools.Quit();
                break;
            case "shakebegin":
                JavaTools.SensorBegan();
                break;
            case "shakeend":
                JavaTools.SensorEnded();
                break;
            case "exitmenu":
                JavaTools.ExitMenu();
                break;
            default:
                System.err.println("qevdesktop: unknown event " + s.what);
        }
    }
}
