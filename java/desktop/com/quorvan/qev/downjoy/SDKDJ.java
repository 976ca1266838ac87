package com.quorvan.qev.downjoy;

import com.quorvan.qevxy.StoreSandbox;

/** The desktop's Downjoy store: logins and payments as scripted, see {@link StoreSandbox}. */
public class SDKDJ {
    private static final StoreSandbox store = StoreSandbox.of("dj");

    public native void setJNIEnv();

    public static native void LoginCallBack(int code, String mid, String userName, String token);

    public static native void PayCallBack(int code, String orderId);

    public static void start() {
        new SDKDJ().setJNIEnv();
    }

    public static void Login() {
        store.log("Login()");
        store.login((id, token, name) -> LoginCallBack(0, id, name, token), outcome -> {
            int code = outcome.equals("cancel") ? -1 : 1;
            store.answer("login " + code, () -> LoginCallBack(code, null, null, null));
        });
    }

    public static void logout() {
        store.log("logout()");
        store.setLoggedIn(false);
    }

    public static void Pay(String productName, String extra, float amount) {
        store.log("Pay(" + productName + ", " + extra + ", " + amount + ")");
        store.codedPay(1, order -> PayCallBack(0, order), code -> PayCallBack(code, null));
    }
}
