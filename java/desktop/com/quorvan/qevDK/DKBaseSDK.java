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
        String outcome = store.nextLogin();
        if (outcome.equals("ok")) {
            String token = store.sessionToken();
            store.answer("login " + store.userId(), () -> {
                store.setLoggedIn(true);
                LoginCallBack(true, store.userId(), token, store.userName());
            });
        } else {
            store.answer("login " + outcome, () -> LoginCallBack(false, null, null, null));
        }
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
        store.log("setUserID(" + value + ")");
    }

    public static void setProductPrice(String value) {
        store.log("setProductPrice(" + value + ")");
    }

    public static void setUserName(String value) {
        store.log("setUserName(" + value + ")");
    }

    public static void setProductID(String value) {
        store.log("setProductID(" + value + ")");
    }

    public static void setProductName(String value) {
        store.log("setProductName(" + value + ")");
    }

    public static void setPaydes(String value) {
        store.log("setPaydes(" + value + ")");
    }

    public static void doPay() {
        store.log("doPay()");
        String outcome = store.nextPay();
        if (outcome.equals("ok")) {
            String order = store.newOrderId();
            store.answer("pay ok " + order, () -> PayCallBack(true, order));
        } else {
            store.answer("pay " + outcome, () -> PayCallBack(false, null));
        }
    }
}
