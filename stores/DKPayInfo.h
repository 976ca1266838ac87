// A Duoku payment as scripts fill it in.
#pragma once

#include "stores/ProductPayInfo.h"

class DKPayInfo : public DescribedPayInfo {};
