package com.quorvan.qev91;

import com.quorvan.qevxy.JavaTools;

/**
 * Records every static call the native core makes on the store's wrapper as "SDK91.method" in
 * the JavaTools record, and answers with the value a test set for that name. Same names and
 * signatures as the store's wrapper.
 */
public class SDK91 {
    public native void setJNIEnv();

    public static native void InitCallBack();
    public static native void LoginCallBack(String p0, String p1, String p2);
    public static native void SessionInvalidCallBack();
    public static native void LeavePlatformCallBack(boolean p0);
    public static native void PauseCallBack();
    public static native void UniPayCallBack(int p0, String p1, String p2);

    /** Hands an instance to the native side, as the store's wrapper does at start. */
    public static void install() {
        new SDK91().setJNIEnv();
    }

    /** The desktop wrapper's name for install, which a first call may run. */
    public static void start() {
        install();
    }

    public static void init91SDK() {
        JavaTools.record("SDK91.init91SDK");
    }

    public static void getSessionInvalidListener() {
        JavaTools.record("SDK91.getSessionInvalidListener");
    }

    public static void getLeavePlatformListener() {
        JavaTools.record("SDK91.getLeavePlatformListener");
    }

    public static void doLogin() {
        JavaTools.record("SDK91.doLogin");
    }

    public static boolean isLogin() {
        return Boolean.parseBoolean(JavaTools.record("SDK91.isLogin"));
    }

    public static void logout() {
        JavaTools.record("SDK91.logout");
    }

    public static String PayCost(String p0, String p1, String p2, float p3) {
        return JavaTools.record("SDK91.PayCost", p0, p1, p2, String.valueOf(p3));
    }

    public static void setNdToolbarStyle(int p0) {
        JavaTools.record("SDK91.setNdToolbarStyle", String.valueOf(p0));
    }

    public static void NdPause() {
        JavaTools.record("SDK91.NdPause");
    }

    public static void enterPlatformForum() {
        JavaTools.record("SDK91.enterPlatformForum");
    }

    public static void showWebsite() {
        JavaTools.record("SDK91.showWebsite");
    }

    public static void NdExit() {
        JavaTools.record("SDK91.NdExit");
    }
}
