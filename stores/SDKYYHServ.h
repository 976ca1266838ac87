// The AppChina store's bridge: login, payment and the account page through the
// Java wrapper com.quorvan.qevYYH.YYHBaseSDK, results to the scripts' handlers.
#pragma once

#include "stores/YYHPayInfo.h"
#include "stores/ProductStore.h"

class SDKYYHServ : public AccountStore {
public:
    // Made on first use; never freed.
    static SDKYYHServ* shareSDKYYHServ();
    void setPayInfo(YYHPayInfo info) { sendPayInfo(info); }

private:
    SDKYYHServ();
};

int getYYHEnv(JNIEnv** env);
