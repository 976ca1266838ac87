// A AppChina payment as scripts fill it in.
#pragma once

#include "stores/ProductPayInfo.h"

class YYHPayInfo : public DescribedPayInfo {};
