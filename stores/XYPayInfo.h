// An XY payment as scripts fill it in. Carries the card password: never log it.
#pragma once

#include <string>

class XYPayInfo {
public:
    std::string mResource_id;
    std::string mTaocan_id;
    std::string mPay_RMB;
    std::string mNotify_url;
    std::string mSid = "0";
    std::string mPay_type;
    std::string mCard_id;
    std::string mCard_pass;
    std::string mPrice_game;
    std::string mProduct_name;
    std::string mProduct_count;
    std::string mBind_id;
    std::string mAppExt1;
    std::string mAppExt2;
};
