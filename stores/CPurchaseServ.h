// The in-app purchase bridge. This platform has no in-app purchases: scripts
// always learn that none can be made. Main thread only.
#pragma once

class CPurchaseServ {
public:
    // Made on first use; never freed.
    static CPurchaseServ* sharedPurchaseServ();
    virtual ~CPurchaseServ();
    bool init();
    bool canMakePurchases();
    // Nothing is bought. The handler is kept in place of the one before, so
    // that it is released, but nothing calls it.
    void buyProduct(const char* productId, int handler);

private:
    CPurchaseServ() = default;
    int m_scriptHandler = 0;
};
