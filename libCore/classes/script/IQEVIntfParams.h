// The parameter object of a client command; scripts see it as "IQEVIntfParams".
#pragma once

class IQEVIntfParams {
public:
    virtual ~IQEVIntfParams() = default;
};
