package com.quorvan.wdj;

import com.quorvan.qevxy.StoreSandbox;

/** The desktop's Wandoujia store: logins and payments as scripted, see {@link StoreSandbox}. */
public class SDKWD {
    private static final StoreSandbox store = StoreSandbox.of("wd");

    public native void setJNIEnv();

    public static native void LoginResultCallback(int code, String uid, String nick, String token);

    public static native void PayResultCallback(int code, String orderId);

    public static void start() {
        new SDKWD().setJNIEnv();
    }

    public static void Login() {
        store.log("Login()");
        store.login((id, token, name) -> LoginResultCallback(0, id, name, token), outcome -> {
            int code = outcome.equals("cancel") ? -1 : 1;
            store.answer("login " + code, () -> LoginResultCallback(code, null, null, null));
        });
    }

    public static void logout() {
        store.log("logout()");
        store.setLoggedIn(false);
    }

    public static void Pay(String amount, String name, String description, String extra) {
        store.log("Pay(" + amount + ", " + name + ", " + description + ", " + extra + ")");
        store.codedPay(1, order -> PayResultCallback(0, order), code -> PayResultCallback(code, null));
    }
}
