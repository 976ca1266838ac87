package com.quorvan.qevxy;

/** The desktop's XY store: logins and payments as scripted, see {@link StoreSandbox}. */
public class XYSDK {
    private static final StoreSandbox store = StoreSandbox.of("xy");

    public native void setJNIEnv();

    public static native void LoginCallBack(boolean ok, String uid, String token, String message);

    public static native void PayCallBack(int code, String errMsg, String orderId);

    public static void start() {
        new XYSDK().setJNIEnv();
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
            String reason = outcome.equals("cancel") ? "login cancelled" : "login failed";
            store.answer(reason, () -> LoginCallBack(false, null, null, reason));
        }
    }

    public static void ClearLoginData() {
        store.log("ClearLoginData()");
        store.setLoggedIn(false);
    }

    public static void setPayRmb(String value) {
        store.log("setPayRmb(" + value + ")");
    }

    public static void setNotifyUrl(String value) {
        store.log("setNotifyUrl(" + value + ")");
    }

    public static void setPayType(String value) {
        store.log("setPayType(" + value + ")");
    }

    public static void setCardID(String value) {
        store.log("setCardID(" + value + ")");
    }

    public static void setCardPass(String value) {
        store.log("setCardPass(hidden)");
    }

    public static void setProductPrice(String value) {
        store.log("setProductPrice(" + value + ")");
    }

    public static void setProductName(String value) {
        store.log("setProductName(" + value + ")");
    }

    public static void setProductCount(String value) {
        store.log("setProductCount(" + value + ")");
    }

    public static void setBindID(String value) {
        store.log("setBindID(" + value + ")");
    }

    public static void setAppExt1(String value) {
        store.log("setAppExt1(" + value + ")");
    }

    public static void setAppExt2(String value) {
        store.log("setAppExt2(" + value + ")");
    }

    public static void doXYPay() {
        store.log("doXYPay()");
        String outcome = store.nextPay();
        if (outcome.equals("ok")) {
            String order = store.newOrderId();
            store.answer("pay ok " + order, () -> PayCallBack(0, "", order));
        } else {
            int code = outcome.equals("fail") ? 1 : Integer.parseInt(outcome);
            store.answer("pay error " + code, () -> PayCallBack(code, "payment failed (" + code + ")", null));
        }
    }
}
