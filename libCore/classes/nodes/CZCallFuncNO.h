// A call-function action whose script function gets the node it runs on and an
// extra object that the action keeps alive.
#pragma once

#include "engine/actions/CallFuncN.h"

class CZCallFuncNO : public engine::CallFuncN {
public:
    // Takes over the handler id; the object is retained. Autoreleased; null for a
    // handler id that is not above 0.
    static CZCallFuncNO* create(int handler, engine::Ref* object);
    ~CZCallFuncNO() override;

    // Shares the script handler and retains the object again.
    CZCallFuncNO* copy() const override;
    engine::Ref* getObject() const { return m_object; }

protected:
    CZCallFuncNO() = default;
    void execute() override;

    engine::Ref* m_object = nullptr;
};
