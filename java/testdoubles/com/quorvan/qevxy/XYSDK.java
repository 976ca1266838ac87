package com.quorvan.qevxy;

/**
 * Records every static call the native core makes on the store's wrapper as "XYSDK.method" in
 * the JavaTools record, and answers with the value a test set for that name. Same names and
 * signatures as the store's wrapper.
 */
public class XYSDK {
    public native void setJNIEnv();

    public static native void LoginCallBack(boolean p0, String p1, String p2, String p3);
    public static native void PayCallBack(int p0, String p1, String p2);

    /** Hands an instance to the native side, as the store's wrapper does at start. */
    public static void install() {
        new XYSDK().setJNIEnv();
    }

    /** The desktop wrapper's name for install, which a first call may run. */
    public static void start() {
        install();
    }

    public static void doLogin() {
        JavaTools.record("XYSDK.doLogin");
    }

    public static void ClearLoginData() {
        JavaTools.record("XYSDK.ClearLoginData");
    }

    public static void setPayRmb(String p0) {
        JavaTools.record("XYSDK.setPayRmb", p0);
    }

    public static void setNotifyUrl(String p0) {
        JavaTools.record("XYSDK.setNotifyUrl", p0);
    }

    public static void setPayType(String p0) {
        JavaTools.record("XYSDK.setPayType", p0);
    }

    public static void setCardID(String p0) {
        JavaTools.record("XYSDK.setCardID", p0);
    }

    public static void setCardPass(String p0) {
        JavaTools.record("XYSDK.setCardPass", p0);
    }

    public static void setProductPrice(String p0) {
        JavaTools.record("XYSDK.setProductPrice", p0);
    }

    public static void setProductName(String p0) {
        JavaTools.record("XYSDK.setProductName", p0);
    }

    public static void setProductCount(String p0) {
        JavaTools.record("XYSDK.setProductCount", p0);
    }

    public static void setBindID(String p0) {
        JavaTools.record("XYSDK.setBindID", p0);
    }

    public static void setAppExt1(String p0) {
        JavaTools.record("XYSDK.setAppExt1", p0);
    }

    public static void setAppExt2(String p0) {
        JavaTools.record("XYSDK.setAppExt2", p0);
    }

    public static void doXYPay() {
        JavaTools.record("XYSDK.doXYPay");
    }
}
