package com.quorvan.qev.downjoy;

import com.quorvan.qevxy.JavaTools;

/**
 * Records every static call the native core makes on the store's wrapper as "SDKDJ.method" in
 * the JavaTools record, and answers with the value a test set for that name. Same names and
 * signatures as the store's wrapper.
 */
public class SDKDJ {
    public native void setJNIEnv();

    public static native void LoginCallBack(int p0, String p1, String p2, String p3);
    public static native void PayCallBack(int p0, String p1);

    /** Hands an instance to the native side, as the store's wrapper does at start. */
    public static void install() {
        new SDKDJ().setJNIEnv();
    }

    /** The desktop wrapper's name for install, which a first call may run. */
    public static void start() {
        install();
    }

    public static void Login() {
        JavaTools.record("SDKDJ.Login");
    }

    public static void logout() {
        JavaTools.record("SDKDJ.logout");
    }

    public static void Pay(String p0, String p1, float p2) {
        JavaTools.record("SDKDJ.Pay", p0, p1, String.valueOf(p2));
    }
}
