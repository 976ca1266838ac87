package com.quorvan.qevxy;

/**
 * Starts the native core the way the Android activity does: loads the library (its load hook
 * runs), hands a JavaTools instance over, then drives everything from one loop thread, which is
 * the engine's main thread. Native init, frames, lifecycle and touches join the loop later; for
 * now it delivers message-box answers at 60 frames a second.
 *
 * <p>Options: --assets DIR, --writable DIR, --answers a,b,... (see JavaTools), --frames N (stop
 * after N frames; default: until the game asks to exit).
 */
public class DesktopLauncher {
    private static final long FRAME_NANOS = 1_000_000_000L / 60;

    public static void main(String[] args) throws InterruptedException {
        long frameLimit = -1;
        for (int i = 0; i + 1 < args.length; i++) {
            switch (args[i]) {
                case "--frames":
                    frameLimit = Long.parseLong(args[++i]);
                    break;
                case "--assets":
                    System.setProperty("qev.assets", args[++i]);
                    break;
                case "--writable":
                    System.setProperty("qev.writable", args[++i]);
                    break;
                case "--answers":
                    System.setProperty("qev.answers", args[++i]);
                    break;
                default:
                    break;
            }
        }
        loadNativeLibrary();
        final long frames = frameLimit;
        Thread loop = new Thread(() -> run(frames), "qev-loop");
        loop.start();
        loop.join();
    }

    /** The library's load hook runs here; natives bind to this class loader's classes. */
    public static void loadNativeLibrary() { System.loadLibrary("qevgame"); }

    private static void run(long frameLimit) {
        // setJNIEnv on the loop thread, so the kept object and the frames share one thread.
        new JavaTools().setJNIEnv();
        long next = System.nanoTime();
        for (long frame = 0; frameLimit < 0 || frame < frameLimit; frame++) {
            if (JavaTools.isExitRequested()) break;
            JavaTools.deliverAnswers();
            next += FRAME_NANOS;
            long wait = next - System.nanoTime();
            if (wait > 0) {
                try {
                    Thread.sleep(wait / 1_000_000, (int) (wait % 1_000_000));
                } catch (InterruptedException e) {
                    return;
                }
            }
        }
    }
}
