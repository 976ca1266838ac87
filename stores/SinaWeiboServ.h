// The Sina Weibo bridge. Nothing on this platform reports an authorisation or
// a logout, so login and logout only keep the scripts' handlers. Main thread only.
#pragma once

class SinaWeiboServ {
public:
    // Made on first use; never freed.
    static SinaWeiboServ* sharedSinaWeiboServ();
    virtual ~SinaWeiboServ();
    bool init();
    void login(int handler) { setLoginScriptHandler(handler); }
    void logout(int handler) { setLogoutScriptHandler(handler); }
    void setLoginScriptHandler(int handler);
    void setLogoutScriptHandler(int handler);
    void onAuthorizeResponse(const char* text1, int number, const char* text2, const char* text3);
    void onLogoutResponse(bool flag, int number, const char* text);

private:
    SinaWeiboServ() = default;
    int m_loginScriptHandler = 0;
    int m_logoutScriptHandler = 0;
};
