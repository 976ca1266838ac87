package com.quorvan.qevDK;

import com.quorvan.qevxy.JavaTools;

/**
 * Records every static call the native core makes on the store's wrapper as "DKBaseSDK.method" in
 * the JavaTools record, and answers with the value a test set for that name. Same names and
 * signatures as the store's wrapper.
 */
public class DKBaseSDK {
    public native void setJNIEnv();

    public static native void LoginCallBack(boolean p0, String p1, String p2, String p3);
    public static native void PayCallBack(boolean p0, String p1);

    /** Hands an instance to the native side, as the store's wrapper does at start. */
    public static void install() {
        new DKBaseSDK().setJNIEnv();
    }

    /** The desktop wrapper's name for install, which a first call may run. */
    public static void start() {
        install();
    }

    public static void doLogin() {
        JavaTools.record("DKBaseSDK.doLogin");
    }

    public static boolean isLogin() {
        return Boolean.parseBoolean(JavaTools.record("DKBaseSDK.isLogin"));
    }

    public static void dkLogout() {
        JavaTools.record("DKBaseSDK.dkLogout");
    }

    public static void setUserID(String p0) {
        JavaTools.record("DKBaseSDK.setUserID", p0);
    }

    public static void setProductPrice(String p0) {
        JavaTools.record("DKBaseSDK.setProductPrice", p0);
    }

    public static void setUserName(String p0) {
        JavaTools.record("DKBaseSDK.setUserName", p0);
    }

    public static void setProductID(String p0) {
        JavaTools.record("DKBaseSDK.setProductID", p0);
    }

    public static void setProductName(String p0) {
        JavaTools.record("DKBaseSDK.setProductName", p0);
    }

    public static void setPaydes(String p0) {
        JavaTools.record("DKBaseSDK.setPaydes", p0);
    }

    public static void doPay() {
        JavaTools.record("DKBaseSDK.doPay");
    }

    public static void accountManager() {
        JavaTools.record("DKBaseSDK.accountManager");
    }
}
