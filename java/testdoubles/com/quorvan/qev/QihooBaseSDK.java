package com.quorvan.qev;

import com.quorvan.qevxy.JavaTools;

/**
 * Records every static call the native core makes on the store's wrapper as "QihooBaseSDK.method" in
 * the JavaTools record, and answers with the value a test set for that name. Same names and
 * signatures as the store's wrapper.
 */
public class QihooBaseSDK {
    public native void setJNIEnv();

    public static native void LoginCallBack(String p0);
    public static native void LoginCancel();
    public static native void PayCallBack(int p0, String p1, String p2, String p3);
    public static native void Finish360LoginAndStartGameCallBack();
    public static native void CloseExitView();

    /** Hands an instance to the native side, as the store's wrapper does at start. */
    public static void install() {
        new QihooBaseSDK().setJNIEnv();
    }

    /** The desktop wrapper's name for install, which a first call may run. */
    public static void start() {
        install();
    }

    public static void doLogin(boolean p0, boolean p1) {
        JavaTools.record("QihooBaseSDK.doLogin", String.valueOf(p0), String.valueOf(p1));
    }

    public static void doSdkSwitchAccount(boolean p0, boolean p1) {
        JavaTools.record("QihooBaseSDK.doSdkSwitchAccount", String.valueOf(p0), String.valueOf(p1));
    }

    public static void setAccessToken(String p0) {
        JavaTools.record("QihooBaseSDK.setAccessToken", p0);
    }

    public static void setUserID(String p0) {
        JavaTools.record("QihooBaseSDK.setUserID", p0);
    }

    public static void setUserName(String p0) {
        JavaTools.record("QihooBaseSDK.setUserName", p0);
    }

    public static void setProductID(String p0) {
        JavaTools.record("QihooBaseSDK.setProductID", p0);
    }

    public static void setProductName(String p0) {
        JavaTools.record("QihooBaseSDK.setProductName", p0);
    }

    public static void setProductPrice(String p0) {
        JavaTools.record("QihooBaseSDK.setProductPrice", p0);
    }

    public static void setOrderID(String p0) {
        JavaTools.record("QihooBaseSDK.setOrderID", p0);
    }

    public static void setNotifyUrl(String p0) {
        JavaTools.record("QihooBaseSDK.setNotifyUrl", p0);
    }

    public static void setAppExt1(String p0) {
        JavaTools.record("QihooBaseSDK.setAppExt1", p0);
    }

    public static void setAppExt2(String p0) {
        JavaTools.record("QihooBaseSDK.setAppExt2", p0);
    }

    public static void doSdkPay(boolean p0, boolean p1, boolean p2) {
        JavaTools.record("QihooBaseSDK.doSdkPay", String.valueOf(p0), String.valueOf(p1), String.valueOf(p2));
    }

    public static void doSdkAntiAddictionQuery(String p0, String p1) {
        JavaTools.record("QihooBaseSDK.doSdkAntiAddictionQuery", p0, p1);
    }

    public static void doSdkQuit(boolean p0) {
        JavaTools.record("QihooBaseSDK.doSdkQuit", String.valueOf(p0));
    }
}
