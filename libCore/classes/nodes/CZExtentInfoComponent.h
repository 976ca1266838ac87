// A component named "ExtentInfo" that carries a dictionary of extra values for
// the node that holds it.
#pragma once

#include "engine/base/Dictionary.h"
#include "engine/nodes/Component.h"

class CZExtentInfoComponent : public engine::Component {
public:
    // Not autoreleased: the caller, a script too, holds the one reference and
    // releases it.
    static CZExtentInfoComponent* create();
    ~CZExtentInfoComponent() override;

    engine::Dictionary* getDictionary() const { return m_dictionary; }

protected:
    CZExtentInfoComponent();

    engine::Dictionary* m_dictionary = nullptr;
};
