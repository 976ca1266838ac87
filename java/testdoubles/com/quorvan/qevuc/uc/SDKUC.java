package com.quorvan.qevuc.uc;

import com.quorvan.qevxy.JavaTools;

/**
 * Records every static call the native core makes on the store's wrapper as "SDKUC.method" in
 * the JavaTools record, and answers with the value a test set for that name. Same names and
 * signatures as the store's wrapper.
 */
public class SDKUC {
    public native void setJNIEnv();

    public static native void LoginResultCallback(int p0, String p1);
    public static native void PayCallback(int p0, String p1);
    public static native void LogoutCallback();
    public static native void InitResultCallback(int p0);
    public static native void UPoingChargeCallback(int p0);
    public static native void FloatMenuCallback(int p0);

    /** Hands an instance to the native side, as the store's wrapper does at start. */
    public static void install() {
        new SDKUC().setJNIEnv();
    }

    /** The desktop wrapper's name for install, which a first call may run. */
    public static void start() {
        install();
    }

    public static void createFloatButton() {
        JavaTools.record("SDKUC.createFloatButton");
    }

    public static void login() {
        JavaTools.record("SDKUC.login");
    }

    public static void logout() {
        JavaTools.record("SDKUC.logout");
    }

    public static void showFloatButton(float p0, float p1, boolean p2) {
        JavaTools.record("SDKUC.showFloatButton", String.valueOf(p0), String.valueOf(p1), String.valueOf(p2));
    }

    public static void pay(float p0, String p1, String p2) {
        JavaTools.record("SDKUC.pay", String.valueOf(p0), p1, p2);
    }
}
