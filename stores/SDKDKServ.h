// The Duoku store's bridge: login, payment and the account page through the
// Java wrapper com.quorvan.qevDK.DKBaseSDK, results to the scripts' handlers.
#pragma once

#include "stores/DKPayInfo.h"
#include "stores/ProductStore.h"

class SDKDKServ : public AccountStore {
public:
    // Made on first use; never freed.
    static SDKDKServ* shareSDKDKServ();
    void setPayInfo(DKPayInfo info) { sendPayInfo(info); }

private:
    SDKDKServ();
};

int getDKEnv(JNIEnv** env);
