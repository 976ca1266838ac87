package com.quorvan.qev.mi;

import com.quorvan.qevxy.StoreSandbox;

/** The desktop's Xiaomi store: logins and payments as scripted, see {@link StoreSandbox}. */
public class XiaoMiBaseSDK {
    private static final StoreSandbox store = StoreSandbox.of("mi");

    public native void setJNIEnv();

    public static native void LoginCallBack(boolean ok, String userId, String session, String userName);

    public static native void PayCallBack(boolean ok, String orderId);

    public static void start() {
        new XiaoMiBaseSDK().setJNIEnv();
    }

    public static void doLogin() {
        store.log("doLogin()");
        store.flagLogin(XiaoMiBaseSDK::LoginCallBack);
    }

    public static void setUserID(String value) {
        store.logValue("setUserID", value);
    }

    public static void setProductPrice(String value) {
        store.logValue("setProductPrice", value);
    }

    public static void setUserName(String value) {
        store.logValue("setUserName", value);
    }

    public static void setProductID(String value) {
        store.logValue("setProductID", value);
    }

    public static void setProductName(String value) {
        store.logValue("setProductName", value);
    }

    public static void doXiaoMiPay() {
        store.log("doXiaoMiPay()");
        store.flagPay(XiaoMiBaseSDK::PayCallBack);
    }
}
