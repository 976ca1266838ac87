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
        store.login((id, token, name) -> LoginCallBack(true, id, token, name), outcome -> {
            String reason = outcome.equals("cancel") ? "login cancelled" : "login failed";
            store.answer(reason, () -> LoginCallBack(false, null, null, reason));
        });
    }

    public static void ClearLoginData() {
        store.log("ClearLoginData()");
        store.setLoggedIn(false);
    }

    public static void setPayRmb(String value) {
        store.logValue("setPayRmb", value);
    }

    public static void setNotifyUrl(String value) {
        store.logValue("setNotifyUrl", value);
    }

    public static void setPayType(String value) {
        store.logValue("setPayType", value);
    }

    public static void setCardID(String value) {
        store.logValue("setCardID", value);
    }

    public static void setCardPass(String value) {
        store.log("setCardPass(hidden)");
    }

    public static void setProductPrice(String value) {
        store.logValue("setProductPrice", value);
    }

    public static void setProductName(String value) {
        store.logValue("setProductName", value);
    }

    public static void setProductCount(String value) {
        store.logValue("setProductCount", value);
    }

    public static void setBindID(String value) {
        store.logValue("setBindID", value);
    }

    public static void setAppExt1(String value) {
        store.logValue("setAppExt1", value);
    }

    public static void setAppExt2(String value) {
        store.logValue("setAppExt2", value);
    }

    public static void doXYPay() {
        store.log("doXYPay()");
        store.codedPay(1, order -> PayCallBack(0, "", order),
                       code -> PayCallBack(code, "payment failed (" + code + ")", null));
    }
}
