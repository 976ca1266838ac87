package com.quorvan.qev;

import com.quorvan.qevxy.StoreSandbox;

/** The desktop's Qihoo 360 store: logins and payments as scripted, see {@link StoreSandbox}. */
public class QihooBaseSDK {
    private static final StoreSandbox store = StoreSandbox.of("360");

    public native void setJNIEnv();

    public static native void LoginCallBack(String code);

    public static native void LoginCancel();

    public static native void PayCallBack(int errorCode, String errorMsg, String s1, String s2);

    public static native void Finish360LoginAndStartGameCallBack();

    public static native void CloseExitView();

    public static void start() {
        new QihooBaseSDK().setJNIEnv();
    }

    public static void doLogin(boolean landscape, boolean showBackground) {
        store.log("doLogin(" + landscape + ", " + showBackground + ")");
        login();
    }

    public static void doSdkSwitchAccount(boolean landscape, boolean showBackground) {
        store.log("doSdkSwitchAccount(" + landscape + ", " + showBackground + ")");
        login();
    }

    private static void login() {
        String outcome = store.nextLogin();
        if (outcome.equals("ok")) {
            String code = "360code-" + store.sessionToken();
            store.answer("login " + code, () -> {
                store.setLoggedIn(true);
                LoginCallBack(code);
                Finish360LoginAndStartGameCallBack();
            });
        } else {
            store.answer("login " + outcome, QihooBaseSDK::LoginCancel);
        }
    }

    public static void setAccessToken(String value) {
        store.log("setAccessToken(hidden)");
    }

    public static void setUserID(String value) {
        store.logValue("setUserID", value);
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

    public static void setProductPrice(String value) {
        store.logValue("setProductPrice", value);
    }

    public static void setOrderID(String value) {
        store.logValue("setOrderID", value);
    }

    public static void setNotifyUrl(String value) {
        store.logValue("setNotifyUrl", value);
    }

    public static void setAppExt1(String value) {
        store.logValue("setAppExt1", value);
    }

    public static void setAppExt2(String value) {
        store.logValue("setAppExt2", value);
    }

    public static void doSdkPay(boolean landscape, boolean fixed, boolean showBackground) {
        store.log("doSdkPay(" + landscape + ", " + fixed + ", " + showBackground + ")");
        store.codedPay(1, order -> PayCallBack(0, "success", order, ""),
                       code -> PayCallBack(code, "payment failed", null, null));
    }

    public static void doSdkAntiAddictionQuery(String userId, String accessToken) {
        store.log("doSdkAntiAddictionQuery(" + userId + ", hidden)");
    }

    public static void doSdkQuit(boolean landscape) {
        store.log("doSdkQuit(" + landscape + ")");
        // The player closes the quit dialog and stays.
        store.answer("quit dialog closed", QihooBaseSDK::CloseExitView);
    }
}
