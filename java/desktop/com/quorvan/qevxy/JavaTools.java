package com.quorvan.qevxy;

import java.io.BufferedReader;
import java.io.IOException;
import java.io.InputStreamReader;
import java.net.NetworkInterface;
import java.net.SocketException;
import java.nio.charset.StandardCharsets;
import java.nio.file.FileAlreadyExistsException;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.nio.file.StandardCopyOption;
import java.time.LocalDateTime;
import java.time.ZoneId;
import java.time.format.DateTimeFormatter;
import java.time.format.DateTimeParseException;
import java.util.ArrayDeque;
import java.util.ArrayList;
import java.util.Collections;
import java.util.Comparator;
import java.util.Deque;
import java.util.Enumeration;
import java.util.List;
import java.util.UUID;
import java.util.stream.Stream;

/**
 * The desktop's answers to the native core's static calls. Configured by system properties:
 *
 * <ul>
 *   <li>qev.assets: the assets folder that stands in for the app package (version from
 *       "version.txt", channel from "channel.txt" there; without them "1.0.0.0" and "desktop");
 *   <li>qev.writable: the writable folder (storage figures, the stored device id);
 *   <li>qev.answers: message-box answers in order, comma-separated: yes, ok, retry or 1 press the
 *       first button; no, cancel or 2 the second. When the list runs out and a terminal is
 *       attached the keyboard answers; otherwise the first button is pressed. Without the
 *       property and with the desktop's window (qev.window "true") a dialog over the window asks;
 *   <li>qev.wifi: "true" or "false" in place of the machine's Wi-Fi figure;
 *   <li>qev.netstate: 0 (none), 1 (Wi-Fi) or 2 (3G) in place of the machine's network state.
 * </ul>
 *
 * <p>Both network properties are read at every call, so a test may change them while running.
 * A test in the same process also queues answers with {@link #queueAnswers(String)} and reads back
 * the boxes shown and the pages opened; {@link #forgetShown()} starts a new record.
 *
 * <p>Figures the machine does not tell: battery 100 (no battery found), process memory 0 when
 * /proc is absent. Network state: 1 (Wi-Fi) when any non-loopback interface is up, else 0; 3G is
 * never reported. Times are milliseconds since 1970; time texts are "yyyy-MM-dd HH:mm:ss" in the
 * local zone, and an unreadable text gives 0.
 *
 * <p>Message boxes are never answered inside the call that shows them: the answer waits until
 * the loop thread calls {@link #deliverAnswers()}, as a dialog's button press would.
 */
public class JavaTools {
    public native void setJNIEnv();

    public static native void AlertViewBack1();

    public static native void AlertViewBack2();

    public static native void Enterbackground();

    public static native void Enterforeground();

    public static native void Quit();

    public static native void SensorBegan();

    public static native void SensorEnded();

    public static native void ExitMenu();

    private static final Deque<String> scriptedAnswers = new ArrayDeque<>();
    private static final Deque<Integer> pendingButtons = new ArrayDeque<>();
    private static volatile boolean exitRequested = false;
    // Each box as {buttons, title, text}, in the order shown.
    private static final List<String[]> shownBoxes = new ArrayList<>();
    private static final List<String> openedUrls = new ArrayList<>();

    static {
        queueAnswers(System.getProperty("qev.answers", ""));
    }

    /** Appends answers, written as for qev.answers, to those not yet used. */
    public static void queueAnswers(String answers) {
        synchronized (scriptedAnswers) {
            for (String answer : answers.split(",")) {
                if (!answer.isBlank()) scriptedAnswers.add(answer.trim().toLowerCase());
            }
        }
    }

    /** Drops the unused answers, the buttons not yet delivered and the record of boxes and pages. */
    public static void forgetShown() {
        synchronized (scriptedAnswers) {
            scriptedAnswers.clear();
        }
        synchronized (pendingButtons) {
            pendingButtons.clear();
        }
        synchronized (shownBoxes) {
            shownBoxes.clear();
            openedUrls.clear();
        }
    }

    public static int shownBoxCount() {
        synchronized (shownBoxes) {
            return shownBoxes.size();
        }
    }

    /** Field 0: the buttons ("OK", "OK/Cancel", "Retry/Cancel", "Yes/No"); 1: title; 2: text. */
    public static String shownBox(int index, int field) {
        synchronized (shownBoxes) {
            return shownBoxes.get(index)[field];
        }
    }

    public static int openedUrlCount() {
        synchronized (shownBoxes) {
            return openedUrls.size();
        }
    }

    public static String openedUrl(int index) {
        synchronized (shownBoxes) {
            return openedUrls.get(index);
        }
    }

    public static Path assets() {
        return Paths.get(System.getProperty("qev.assets", "assets"));
    }

    public static Path writable() {
        return Paths.get(System.getProperty("qev.writable", System.getProperty("java.io.tmpdir")));
    }

    public static boolean isExitRequested() {
        return exitRequested;
    }

    /**
     * Called by the loop thread once a frame: the sandbox stores' answers due, then the buttons
     * answered since.
     */
    public static void deliverAnswers() {
        StoreSandbox.deliverPending();
        while (true) {
            Integer button;
            synchronized (pendingButtons) {
                button = pendingButtons.poll();
            }
            if (button == null) return;
            if (button == 1) AlertViewBack1(); else AlertViewBack2();
        }
    }

    /** True while answered buttons wait for {@link #deliverAnswers()}. */
    public static boolean hasPendingAnswers() {
        synchronized (pendingButtons) {
            return !pendingButtons.isEmpty();
        }
    }

    public static int test() {
        return 1;
    }

    public static String getDeviceID() {
        for (Path source : List.of(Paths.get("/etc/machine-id"), Paths.get("/var/lib/dbus/machine-id"))) {
            String id = readTrimmed(source, null);
            if (id != null && !id.isEmpty()) return id;
        }
        Path stored = writable().resolve("qev-device-id");
        String id = readTrimmed(stored, null);
        if (id != null && !id.isEmpty()) return id;
        id = UUID.randomUUID().toString();
        try {
            Files.createDirectories(stored.getParent());
            Files.writeString(stored, id, StandardCharsets.UTF_8);
        } catch (IOException e) {
            System.err.println("JavaTools: cannot store the device id: " + e.getMessage());
        }
        return id;
    }

    public static void MessageBoxBtnOK(String title, String text) {
        showBox("OK", title, text);
    }

    public static void MessageBoxBtnOKCancel(String title, String text) {
        showBox("OK/Cancel", title, text);
    }

    public static void MessageBoxBtnRetryCanel(String title, String text) {
        showBox("Retry/Cancel", title, text);
    }

    public static void MessageBoxBtnYESNO(String title, String text) {
        showBox("Yes/No", title, text);
    }

    private static void showBox(String buttons, String title, String text) {
        System.out.println("[message box " + buttons + "] " + title + ": " + text);
        synchronized (shownBoxes) {
            shownBoxes.add(new String[] {buttons, title, text});
        }
        String answer;
        synchronized (scriptedAnswers) {
            answer = scriptedAnswers.poll();
        }
        if (answer != null) {
            queueButton(buttonFor(answer));
        } else if (System.getProperty("qev.answers") == null && Boolean.getBoolean("qev.window")) {
            int pressed = QevRenderer.nativeShowMessageBox(buttons, title, text);
            queueButton(pressed == 2 ? 2 : 1);
        } else if (System.console() != null) {
            readButtonFromKeyboard();
        } else {
            queueButton(1);
        }
    }

    private static int buttonFor(String answer) {
        switch (answer) {
            case "no":
            case "cancel":
            case "2":
                return 2;
            default:
                return 1;
        }
    }

    private static void queueButton(int button) {
        System.out.println("[message box] button " + button);
        synchronized (pendingButtons) {
            pendingButtons.add(button);
        }
    }

    // The loop thread must keep drawing while the user thinks.
    private static void readButtonFromKeyboard() {
        Thread reader = new Thread(() -> {
            System.out.print("answer 1 (first button) or 2 (second): ");
            System.out.flush();
            try {
                BufferedReader in = new BufferedReader(new InputStreamReader(System.in));
                String line = in.readLine();
                queueButton(line == null ? 1 : buttonFor(line.trim().toLowerCase()));
            } catch (IOException e) {
                queueButton(1);
            }
        }, "qev-message-box");
        reader.setDaemon(true);
        reader.start();
    }

    public static void openExplorer(String url) {
        System.out.println("[open url] " + url);
        synchronized (shownBoxes) {
            openedUrls.add(url);
        }
    }

    public static void enabledScreenLocked(boolean enabled) {
        System.out.println("[screen lock] " + (enabled ? "allowed" : "kept off"));
    }

    public static void writeFileData(String path, String text) {
        try {
            Path target = Paths.get(path);
            if (target.getParent() != null) Files.createDirectories(target.getParent());
            Files.writeString(target, text, StandardCharsets.UTF_8);
        } catch (IOException e) {
            System.err.println("JavaTools.writeFileData " + path + ": " + e.getMessage());
        }
    }

    /**
     * Copies the file or folder source of the assets into destination under the same name.
     * Answers null once the copy is whole, else why it is not (a full disk, an unreadable asset).
     * An asset the app does not ship is nothing to copy, as a phone's asset listing of it is
     * empty: a game without fonts or sounds has no font/ or sound_ios/.
     */
    public static String copyAssetsDir(String source, String destination) {
        Path from = assets().resolve(source);
        Path to = Paths.get(destination).resolve(Paths.get(source).getFileName().toString());
        if (!Files.exists(from, LinkOption.NOFOLLOW_LINKS)) return null;
        try {
            copyTree(from, to);
            return null;
        } catch (IOException e) {
            String reason = describe(e);
            System.err.println("JavaTools.copyAssetsDir " + source + ": " + reason);
            return reason;
        }
    }

    // A FileSystemException's message names the file; its reason alone may be null.
    private static String describe(IOException e) {
        if (e instanceof java.nio.file.NoSuchFileException) return e.getMessage() + ": no such file";
        return e.getMessage() != null ? e.getMessage() : e.getClass().getSimpleName();
    }

    private static void copyTree(Path from, Path to) throws IOException {
        if (!Files.isDirectory(from)) {
            if (to.getParent() != null) Files.createDirectories(to.getParent());
            Files.copy(from, to, StandardCopyOption.REPLACE_EXISTING);
            return;
        }
        List<Path> all;
        try (Stream<Path> walk = Files.walk(from)) {
            all = new ArrayList<>(walk.toList());
        }
        for (Path path : all) {
            Path target = to.resolve(from.relativize(path).toString());
            if (Files.isDirectory(path)) {
                Files.createDirectories(target);
            } else {
                Files.copy(path, target, StandardCopyOption.REPLACE_EXISTING);
            }
        }
    }

    public static boolean createDirectory(String path) {
        try {
            Files.createDirectories(Paths.get(path));
            return true;
        } catch (IOException e) {
            return false;
        }
    }

    public static boolean isDirectoryExists(String path) {
        return Files.isDirectory(Paths.get(path));
    }

    public static boolean removeDirectory(String path) {
        return removeTree(Paths.get(path));
    }

    public static boolean copyFile(String source, String destination, boolean overwrite) {
        try {
            Path to = Paths.get(destination);
            if (to.getParent() != null) Files.createDirectories(to.getParent());
            if (overwrite) {
                Files.copy(Paths.get(source), to, StandardCopyOption.REPLACE_EXISTING);
            } else {
                Files.copy(Paths.get(source), to);
            }
            return true;
        } catch (FileAlreadyExistsException e) {
            return false;
        } catch (IOException e) {
            return false;
        }
    }

    // The upgrade service hands whole directories to deleteFile too.
    public static boolean deleteFile(String path) {
        return removeTree(Paths.get(path));
    }

    private static boolean removeTree(Path root) {
        if (!Files.exists(root, LinkOption.NOFOLLOW_LINKS)) return false;
        List<Path> all;
        try (Stream<Path> walk = Files.walk(root)) {
            all = new ArrayList<>(walk.toList());
        } catch (IOException e) {
            return false;
        }
        all.sort(Comparator.reverseOrder());
        try {
            for (Path path : all) Files.delete(path);
            return true;
        } catch (IOException e) {
            return false;
        }
    }

    public static float getBatteryLeve() {
        Path supplies = Paths.get("/sys/class/power_supply");
        if (Files.isDirectory(supplies)) {
            try (Stream<Path> list = Files.list(supplies)) {
                for (Path supply : (Iterable<Path>) list::iterator) {
                    String capacity = readTrimmed(supply.resolve("capacity"), null);
                    if (capacity == null) continue;
                    try {
                        return Float.parseFloat(capacity);
                    } catch (NumberFormatException e) {
                        // not a battery
                    }
                }
            } catch (IOException e) {
                // no figures: report a full battery
            }
        }
        return 100f;
    }

    private static boolean networkUp() {
        try {
            Enumeration<NetworkInterface> interfaces = NetworkInterface.getNetworkInterfaces();
            if (interfaces == null) return false;
            for (NetworkInterface i : Collections.list(interfaces)) {
                if (i.isUp() && !i.isLoopback()) return true;
            }
        } catch (SocketException e) {
            // treated as no network
        }
        return false;
    }

    public static boolean isWIFIEnabled() {
        String wifi = System.getProperty("qev.wifi");
        return wifi != null ? Boolean.parseBoolean(wifi.trim()) : networkUp();
    }

    public static boolean is3GEnabled() {
        return false;
    }

    public static int getNetState() {
        String state = System.getProperty("qev.netstate");
        if (state != null) {
            try {
                return Integer.parseInt(state.trim());
            } catch (NumberFormatException e) {
                System.err.println("JavaTools: qev.netstate is not a number: " + state);
            }
        }
        return networkUp() ? 1 : 0;
    }

    /** The process's resident memory in MiB. */
    public static float getThisProcessMemeryInfo() {
        try {
            for (String line : Files.readAllLines(Paths.get("/proc/self/status"))) {
                if (line.startsWith("VmRSS:")) {
                    String kilobytes = line.substring(6).replace("kB", "").trim();
                    return Long.parseLong(kilobytes) / 1024f;
                }
            }
        } catch (IOException | NumberFormatException e) {
            // no figure
        }
        return 0f;
    }

    public static long getAvailableInternalMemorySize() {
        return writable().toFile().getUsableSpace();
    }

    public static long getTotalInternalMemorySize() {
        return writable().toFile().getTotalSpace();
    }

    public static String getClientVersion() {
        return readTrimmed(assets().resolve("version.txt"), "1.0.0.0");
    }

    public static long GetCurTimeFrom1970() {
        return System.currentTimeMillis();
    }

    public static long GetUnixTimeFromStringTime(String text) {
        try {
            LocalDateTime time =
                    LocalDateTime.parse(text.trim(), DateTimeFormatter.ofPattern("yyyy-MM-dd HH:mm:ss"));
            return time.atZone(ZoneId.systemDefault()).toInstant().toEpochMilli();
        } catch (DateTimeParseException e) {
            return 0;
        }
    }

    public static String getChannelID() {
        return readTrimmed(assets().resolve("channel.txt"), "desktop");
    }

    public static void TalkingDataAppCpaTrackPoint() {
        System.out.println("[analytics] cpa track point");
    }

    public static void exitGame() {
        System.out.println("[exit] the game asked to end");
        exitRequested = true;
    }

    private static String readTrimmed(Path path, String fallback) {
        try {
            return Files.readString(path, StandardCharsets.UTF_8).trim();
        } catch (IOException | SecurityException e) {
            return fallback;
        }
    }
}
