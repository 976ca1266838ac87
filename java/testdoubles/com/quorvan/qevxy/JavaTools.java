package com.quorvan.qevxy;

import java.util.ArrayList;
import java.util.HashMap;
import java.util.List;
import java.util.Map;

/**
 * A stand-in for the app's JavaTools that records every static call the native core makes (name,
 * arguments, calling thread) and answers with values a test sets. Same name and signatures as
 * the real class, so the native side cannot tell them apart.
 */
public class JavaTools {
    public native void setJNIEnv();

    public static native void AlertViewBack1();

    public static native void AlertViewBack2();

    public static final class Call {
        public final String name;
        public final String[] args;
        public final String threadName;
        public final long threadId;

        Call(String name, String[] args) {
            this.name = name;
            this.args = args;
            this.threadName = Thread.currentThread().getName();
            this.threadId = Thread.currentThread().getId();
        }
    }

    private static final List<Call> calls = new ArrayList<>();
    private static final Map<String, String> results = new HashMap<>();

    /** Loads the native library for this class's loader, then hands an instance over. */
    public static void install(String libraryPath) {
        System.load(libraryPath);
        new JavaTools().setJNIEnv();
    }

    public static synchronized void reset() {
        calls.clear();
        results.clear();
    }

    public static synchronized void setResult(String method, String value) {
        results.put(method, value);
    }

    public static synchronized int callCount() {
        return calls.size();
    }

    public static synchronized String callName(int index) {
        return calls.get(index).name;
    }

    public static synchronized int argCount(int index) {
        return calls.get(index).args.length;
    }

    public static synchronized String arg(int index, int argument) {
        return calls.get(index).args[argument];
    }

    public static synchronized String threadName(int index) {
        return calls.get(index).threadName;
    }

    public static synchronized long threadId(int index) {
        return calls.get(index).threadId;
    }

    public static void pressFirst() {
        AlertViewBack1();
    }

    public static void pressSecond() {
        AlertViewBack2();
    }

    /** Also the store doubles' record. */
    public static synchronized String record(String name, String... args) {
        calls.add(new Call(name, args));
        return results.get(name);
    }

    private static int asInt(String value) {
        return value == null ? 0 : Integer.parseInt(value);
    }

    private static long asLong(String value) {
        return value == null ? 0 : Long.parseLong(value);
    }

    private static float asFloat(String value) {
        return value == null ? 0f : Float.parseFloat(value);
    }

    private static boolean asBoolean(String value) {
        return Boolean.parseBoolean(value);
    }

    public static int test() {
        return asInt(record("test"));
    }

    public static String getDeviceID() {
        return record("getDeviceID");
    }

    public static void MessageBoxBtnOK(String title, String text) {
        record("MessageBoxBtnOK", title, text);
    }

    public static void MessageBoxBtnOKCancel(String title, String text) {
        record("MessageBoxBtnOKCancel", title, text);
    }

    public static void MessageBoxBtnRetryCanel(String title, String text) {
        record("MessageBoxBtnRetryCanel", title, text);
    }

    public static void MessageBoxBtnYESNO(String title, String text) {
        record("MessageBoxBtnYESNO", title, text);
    }

    public static void openExplorer(String url) {
        record("openExplorer", url);
    }

    public static void enabledScreenLocked(boolean enabled) {
        record("enabledScreenLocked", String.valueOf(enabled));
    }

    public static void writeFileData(String first, String second) {
        record("writeFileData", first, second);
    }

    public static String copyAssetsDir(String source, String destination) {
        return record("copyAssetsDir", source, destination);
    }

    public static boolean createDirectory(String path) {
        return asBoolean(record("createDirectory", path));
    }

    public static boolean isDirectoryExists(String path) {
        return asBoolean(record("isDirectoryExists", path));
    }

    public static boolean removeDirectory(String path) {
        return asBoolean(record("removeDirectory", path));
    }

    public static boolean copyFile(String source, String destination, boolean overwrite) {
        return asBoolean(record("copyFile", source, destination, String.valueOf(overwrite)));
    }

    public static boolean deleteFile(String path) {
        return asBoolean(record("deleteFile", path));
    }

    public static float getBatteryLeve() {
        return asFloat(record("getBatteryLeve"));
    }

    public static boolean isWIFIEnabled() {
        return asBoolean(record("isWIFIEnabled"));
    }

    public static boolean is3GEnabled() {
        return asBoolean(record("is3GEnabled"));
    }

    public static int getNetState() {
        return asInt(record("getNetState"));
    }

    public static float getThisProcessMemeryInfo() {
        return asFloat(record("getThisProcessMemeryInfo"));
    }

    public static long getAvailableInternalMemorySize() {
        return asLong(record("getAvailableInternalMemorySize"));
    }

    public static long getTotalInternalMemorySize() {
        return asLong(record("getTotalInternalMemorySize"));
    }

    public static String getClientVersion() {
        return record("getClientVersion");
    }

    public static long GetCurTimeFrom1970() {
        return asLong(record("GetCurTimeFrom1970"));
    }

    public static long GetUnixTimeFromStringTime(String text) {
        return asLong(record("GetUnixTimeFromStringTime", text));
    }

    public static String getChannelID() {
        return record("getChannelID");
    }

    public static void TalkingDataAppCpaTrackPoint() {
        record("TalkingDataAppCpaTrackPoint");
    }

    public static void exitGame() {
        record("exitGame");
    }
}
