// A Xiaomi payment as scripts fill it in.
#pragma once

#include "stores/ProductPayInfo.h"

class XiaoMiPayInfo : public ProductPayInfo {};
