package com.quorvan.qevDK;

import com.quorvan.qevxy.StoreSandbox;

/** The desktop's Duoku store: logins and payments as scripted, see {@link StoreSandbox}. */
public class DKBaseSDK {
    private static final StoreSandbox store = StoreSandbox.of("dk");

    public native void setJNIEnv();

    public static native void LoginCallBack(boolean ok, String userId, String session, String userName);

    public static native void PayCallBack(boolean ok, String orderId);

    public static void start() {
        new DKBaseSDK().setJNIEnv();
    }

    public static void doLogin() {
        store.log("doLogin()");
        store.flagLogin(DKBaseSDK::LoginCallBack);
    }

    public static boolean isLogin() {
        store.log("isLogin() = " + store.isLoggedIn());
        return store.isLoggedIn();
    }

    public static void dkLogout() {
        store.log("dkLogout()");
        store.setLoggedIn(false);
    }

    public static void accountManager() {
        store.log("accountManager()");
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

    public static void setPaydes(String value) {
        store.logValue("setPaydes", value);
    }

    public static void doPay() {
        store.log("doPay()");
        store.flagPay(DKBaseSDK::PayCallBack);
    }
}
