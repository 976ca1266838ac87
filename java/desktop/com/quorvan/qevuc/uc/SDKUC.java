package com.quorvan.qevuc.uc;

import com.quorvan.qevxy.StoreSandbox;

/** The desktop's UC store: logins and payments as scripted, see {@link StoreSandbox}. */
public class SDKUC {
    private static final StoreSandbox store = StoreSandbox.of("uc");

    public native void setJNIEnv();

    public static native void LoginResultCallback(int code, String sid);

    public static native void PayCallback(int code, String orderId);

    public static native void LogoutCallback();

    public static native void InitResultCallback(int code);

    public static native void UPoingChargeCallback(int code);

    public static native void FloatMenuCallback(int code);

    public static void start() {
        new SDKUC().setJNIEnv();
    }

    public static void createFloatButton() {
        store.log("createFloatButton()");
        store.answer("init 0", () -> InitResultCallback(0));
    }

    public static void login() {
        store.log("login()");
        String outcome = store.nextLogin();
        if (outcome.equals("ok")) {
            String sid = store.sessionToken();
            store.answer("login " + sid, () -> {
                store.setLoggedIn(true);
                LoginResultCallback(0, sid);
            });
        } else {
            // The SDK's codes for a closed login screen and a failed login.
            int code = outcome.equals("cancel") ? -600 : -2;
            store.answer("login " + code, () -> LoginResultCallback(code, null));
        }
    }

    public static void logout() {
        store.log("logout()");
        store.answer("logged out", () -> {
            store.setLoggedIn(false);
            LogoutCallback();
        });
    }

    public static void showFloatButton(float x, float y, boolean visible) {
        store.log("showFloatButton(" + x + ", " + y + ", " + visible + ")");
    }

    public static void pay(float amount, String serverId, String roleId) {
        store.log("pay(" + amount + ", " + serverId + ", " + roleId + ")");
        store.codedPay(-500, order -> PayCallback(0, order), code -> PayCallback(code, null));
    }
}
