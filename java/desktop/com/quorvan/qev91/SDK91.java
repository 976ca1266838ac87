package com.quorvan.qev91;

import com.quorvan.qevxy.StoreSandbox;

/** The desktop's 91 store: logins and payments as scripted, see {@link StoreSandbox}. */
public class SDK91 {
    private static final StoreSandbox store = StoreSandbox.of("91");

    public native void setJNIEnv();

    public static native void InitCallBack();

    public static native void LoginCallBack(String uin, String sessionId, String nickName);

    public static native void SessionInvalidCallBack();

    public static native void LeavePlatformCallBack(boolean loggedOut);

    public static native void PauseCallBack();

    public static native void UniPayCallBack(int code, String orderSerial, String message);

    public static void start() {
        new SDK91().setJNIEnv();
    }

    public static void init91SDK() {
        store.log("init91SDK()");
        store.answer("init", SDK91::InitCallBack);
    }

    public static void getSessionInvalidListener() {
        store.log("getSessionInvalidListener()");
    }

    public static void getLeavePlatformListener() {
        store.log("getLeavePlatformListener()");
    }

    public static void doLogin() {
        store.log("doLogin()");
        if (store.nextLogin().equals("ok")) {
            String token = store.sessionToken();
            store.answer("login " + store.userId(), () -> {
                store.setLoggedIn(true);
                LoginCallBack(store.userId(), token, store.userName());
            });
        } else {
            store.answer("left the platform without a login", () -> LeavePlatformCallBack(false));
        }
    }

    public static boolean isLogin() {
        store.log("isLogin() = " + store.isLoggedIn());
        return store.isLoggedIn();
    }

    public static void logout() {
        store.log("logout()");
        store.setLoggedIn(false);
    }

    public static String PayCost(String productId, String productName, String extra, float price) {
        store.log("PayCost(" + productId + ", " + productName + ", " + extra + ", " + price + ")");
        String order = store.newOrderId();
        String outcome = store.nextPay();
        // PaySuccess 0; a plain failure is PayUnknownError 5.
        int code = outcome.equals("ok") ? 0 : outcome.equals("fail") ? 5 : Integer.parseInt(outcome);
        store.answer("pay " + code + " " + order, () -> UniPayCallBack(code, order, code == 0 ? "success" : "payment failed"));
        return order;
    }

    public static void setNdToolbarStyle(int style) {
        store.log("setNdToolbarStyle(" + style + ")");
    }

    public static void NdPause() {
        store.log("NdPause()");
        store.answer("pause closed", SDK91::PauseCallBack);
    }

    public static void enterPlatformForum() {
        store.log("enterPlatformForum()");
        store.answer("left the forum", () -> LeavePlatformCallBack(false));
    }

    public static void showWebsite() {
        store.log("showWebsite()");
        store.answer("left the website", () -> LeavePlatformCallBack(false));
    }

    public static void NdExit() {
        store.log("NdExit()");
    }
}
