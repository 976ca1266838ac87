package com.quorvan.qev.mi;

import com.quorvan.qevxy.JavaTools;

/**
 * Records every static call the native core makes on the store's wrapper as "XiaoMiBaseSDK.method" in
 * the JavaTools record, and answers with the value a test set for that name. Same names and
 * signatures as the store's wrapper.
 */
public class XiaoMiBaseSDK {
    public native void setJNIEnv();

    public static native void LoginCallBack(boolean p0, String p1, String p2, String p3);
    public static native void PayCallBack(boolean p0, String p1);

    /** Hands an instance to the native side, as the store's wrapper does at start. */
    public static void install() {
        new XiaoMiBaseSDK().setJNIEnv();
    }

    /** The desktop wrapper's name for install, which a first call may run. */
    public static void start() {
        install();
    }

    public static void doLogin() {
        JavaTools.record("XiaoMiBaseSDK.doLogin");
    }

    public static void setUserID(String p0) {
        JavaTools.record("XiaoMiBaseSDK.setUserID", p0);
    }

    public static void setProductPrice(String p0) {
        JavaTools.record("XiaoMiBaseSDK.setProductPrice", p0);
    }

    public static void setUserName(String p0) {
        JavaTools.record("XiaoMiBaseSDK.setUserName", p0);
    }

    public static void setProductID(String p0) {
        JavaTools.record("XiaoMiBaseSDK.setProductID", p0);
    }

    public static void setProductName(String p0) {
        JavaTools.record("XiaoMiBaseSDK.setProductName", p0);
    }

    public static void doXiaoMiPay() {
        JavaTools.record("XiaoMiBaseSDK.doXiaoMiPay");
    }
}
