// What a new payment record holds, and the purchase service's answers.
#include <gtest/gtest.h>

#include "stores/CPurchaseServ.h"
#include "stores/DKPayInfo.h"
#include "stores/PayInfo.h"
#include "stores/XYPayInfo.h"
#include "stores/XiaoMiPayInfo.h"
#include "stores/YYHPayInfo.h"

namespace {

// The session id starts as the text "0", not empty, so a test of mSid.empty() cannot tell a new
// record from one with a session.
TEST(PayRecordsTest, ANewXyRecordHasSessionZeroAndEveryOtherFieldEmpty) {
    XYPayInfo info;
    EXPECT_EQ(info.mSid, "0");
    // Addresses let the loop read the record's own strings without copying them.
    for (const std::string* field :
         {&info.mResource_id, &info.mTaocan_id, &info.mPay_RMB, &info.mNotify_url, &info.mPay_type,
          &info.mCard_id, &info.mCard_pass, &info.mPrice_game, &info.mProduct_name,
          &info.mProduct_count, &info.mBind_id, &info.mAppExt1, &info.mAppExt2}) {
        EXPECT_TRUE(field->empty());
    }
}

TEST(PayRecordsTest, TheOtherRecordsStartEmpty) {
    PayInfo qihoo;
    DKPayInfo duoku;
    YYHPayInfo appChina;
    XiaoMiPayInfo xiaomi;
    // Two fields are checked for each record, and both must be empty for its line to pass.
    EXPECT_TRUE(qihoo.access_token.empty() && qihoo.appExt2.empty());
    EXPECT_TRUE(duoku.user_id.empty() && duoku.pay_des.empty());
    EXPECT_TRUE(appChina.user_id.empty() && appChina.pay_des.empty());
    EXPECT_TRUE(xiaomi.user_id.empty() && xiaomi.product_name.empty());
}

TEST(PayRecordsTest, NoInAppPurchasesCanBeMade) {
    // init succeeds even though no purchase can be made, so callers must ask canMakePurchases and
    // not rely on init.
    EXPECT_TRUE(CPurchaseServ::sharedPurchaseServ()->init());
    EXPECT_FALSE(CPurchaseServ::sharedPurchaseServ()->canMakePurchases());
}

}  // namespace
