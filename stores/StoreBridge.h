// What every store bridge holds for the scripts: the handler of login and
// general events and the handler of payment results. Setting a slot releases
// the handler it held; a bridge releases both when destroyed. Main thread only.
#pragma once

class StoreBridge {
public:
    virtual ~StoreBridge();

    void setScriptHandler(int handler);
    void unsetScriptHandler() { setScriptHandler(0); }
    int getScriptHandler() const { return m_scriptHandler; }
    void setPayCheckScriptHandler(int handler);
    void unsetPayCheckScriptHandler() { setPayCheckScriptHandler(0); }
    int getPayCheckScriptHandler() const { return m_payCheckScriptHandler; }

protected:
    StoreBridge() = default;
    StoreBridge(const StoreBridge&) = delete;
    StoreBridge& operator=(const StoreBridge&) = delete;

    // Releases what the slot held through the script engine, then keeps handler.
    static void replaceHandler(int& slot, int handler);

    int m_scriptHandler = 0;
    int m_payCheckScriptHandler = 0;
};

// Releases what slot held through the script engine, then keeps handler.
void replaceScriptHandler(int& slot, int handler);
