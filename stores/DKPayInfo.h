// A Duoku payment as scripts fill it in.
#pragma once

#include <string>

class DKPayInfo {
public:
    std::string user_id;
    std::string product_price;
    std::string user_name;
    std::string product_id;
    std::string product_name;
    std::string pay_des;
};
