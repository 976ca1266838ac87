package com.quorvan.wdj;

import com.quorvan.qevxy.JavaTools;

/**
 * Records every static call the native core makes on the store's wrapper as "SDKWD.method" in
 * the JavaTools record, and answers with the value a test set for that name. Same names and
 * signatures as the store's wrapper.
 */
public class SDKWD {
    public native void setJNIEnv();

    public static native void LoginResultCallback(int p0, String p1, String p2, String p3);
    public static native void PayResultCallback(int p0, String p1);

    /** Hands an instance to the native side, as the store's wrapper does at start. */
    public static void install() {
        new SDKWD().setJNIEnv();
    }

    /** The desktop wrapper's name for install, which a first call may run. */
    public static void start() {
        install();
    }

    public static void Login() {
        JavaTools.record("SDKWD.Login");
    }

    public static void logout() {
        JavaTools.record("SDKWD.logout");
    }

    public static void Pay(String p0, String p1, String p2, String p3) {
        JavaTools.record("SDKWD.Pay", p0, p1, p2, p3);
    }
}
