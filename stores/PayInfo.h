// A Qihoo 360 payment as scripts fill it in. Carries the access token: never log it.
#pragma once

#include <string>

class PayInfo {
public:
    std::string access_token;
    std::string user_id;
    std::string user_name;
    std::string product_id;
    std::string product_name;
    std::string product_price;
    std::string order_id;
    std::string notify_url;
    std::string appExt1;
    std::string appExt2;
};
