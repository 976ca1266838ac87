// The one way native code reaches the scripts. The slot order is part of the
// interface; every operation runs on the main thread. Texts may be null (they
// arrive as nil).
#pragma once

#include "engine/base/String.h"

// Used here by pointer alone, so a declaration is enough; code that looks inside needs the full
// type.
class IQEVIntfParams;

// An engine must implement all of these, since they are pure virtual. Calls go by position in the
// virtual table, so inserting, removing or moving one shifts those after it, and callers and
// engines have to be rebuilt together. The calls that take a handler pass it first; dofile,
// getfiledata and executeClientCommand take none.
class CZScriptEngineProtocol {
public:
    // succeeded and code travel separately, so a caller passes both; error and body may each be
    // null.
    virtual int executeHttpNetWorkEvent(int handler, bool succeeded, int code, const char* error,
                                        const char* body, int tag) = 0;
    virtual IQEVIntfParams* executeClientCommand(const char* command, IQEVIntfParams* params) = 0;
    // total and received are ints, so neither can carry more than 2147483647.
    virtual int executeHttpGetFileEvent(int handler, const char* event, int code, int total,
                                        int received) = 0;
    virtual int executeUpgradeEvent(int handler, const char* text1, int number,
                                    const char* text2) = 0;
    virtual int executeEditBoxEndEvent(int handler) = 0;
    virtual int executeOnAuthorizeResponse(int handler, const char* text1, int number,
                                           const char* text2, const char* text3) = 0;
    virtual int executeOnLogoutResponse(int handler, bool flag, int number, const char* text) = 0;
    virtual int execute91SDKResponse(int handler, const char* event, bool flag, const char* text1,
                                     const char* text2, const char* text3) = 0;
    virtual int execute91PayCostResponse(int handler, int number, const char* text1,
                                         const char* text2) = 0;
    virtual int executeInAppPurchaseResponse(int handler, bool flag, const char* text) = 0;
    // result is a CGameUtility::MessageResult as a number, for example 3 for Yes, and handler and
    // tag are those given in the box's MessageBoxParams.
    virtual int executeOnMessageBoxResult(int handler, int result, int tag) = 0;
    virtual int executeRecursePath(int handler, const char* path, bool flag) = 0;
    virtual int dofile(const char* path) = 0;
    // The main archive's entry as an autoreleased string object; null when absent.
    virtual engine::String* getfiledata(const char* path, unsigned long* size) = 0;
    virtual int execute360SDKResponse(int handler, const char* text) = 0;
    virtual int execute360PayCostResponse(int handler, int number, const char* text1,
                                          const char* text2) = 0;
    virtual int execute360SDKLoginFinishResponse(int handler) = 0;
    // Four login calls, this one included, share exactly this parameter list, so one called in
    // place of another compiles without complaint; the name alone tells them apart.
    virtual int executeXYSDKLoginResponse(int handler, bool flag, const char* text1,
                                          const char* text2, const char* text3) = 0;
    virtual int executeXYSDKPayResponse(int handler, int number, const char* text1,
                                        const char* text2) = 0;
    virtual int executeDKSDKLoginResponse(int handler, bool flag, const char* text1,
                                          const char* text2, const char* text3) = 0;
    // flag is a bool: a status number passed here would turn into true for any value but 0, so 2
    // and -1 arrive alike.
    virtual int executeDKSDKPayResponse(int handler, bool flag, const char* text) = 0;
    virtual int executeYYHSDKLoginResponse(int handler, bool flag, const char* text1,
                                           const char* text2, const char* text3) = 0;
    virtual int executeYYHSDKPayResponse(int handler, bool flag, const char* text) = 0;
    virtual int executeXiaoMiSDKLoginResponse(int handler, bool flag, const char* text1,
                                              const char* text2, const char* text3) = 0;
    virtual int executeXiaoMiSDKPayResponse(int handler, bool flag, const char* text) = 0;
    // Here the second argument is an int, so a number arrives whole; a bool passed in its place
    // would compile and arrive as 0 or 1.
    virtual int executeUCSDKLoginResponse(int handler, int number, const char* text) = 0;
    virtual int executeUCSDKPayResponse(int handler, int number, const char* text) = 0;
    virtual int executeWDSDKLoginResponse(int handler, int number, const char* text1,
                                          const char* text2, const char* text3) = 0;
    virtual int executeWDSDKPayResponse(int handler, int number, const char* text) = 0;
    virtual int executeDJSDKLoginResponse(int handler, int number, const char* text1,
                                          const char* text2, const char* text3) = 0;
    virtual int executeDJSDKPayResponse(int handler, int number, const char* text) = 0;

protected:
    // Engines are not deleted through this interface (it has no virtual
    // destructor), hence protected.
    ~CZScriptEngineProtocol() = default;
};
