// The product fields the Duoku, AppChina and Xiaomi payments share, and the
// description the first two add.
#pragma once

#include <string>

class ProductPayInfo {
public:
    std::string user_id;
    std::string product_price;
    std::string user_name;
    std::string product_id;
    std::string product_name;
};

class DescribedPayInfo : public ProductPayInfo {
public:
    std::string pay_des;
};
