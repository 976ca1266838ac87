// The host's script engine: completes the engine's one script state with the
// game API, "cjson", `snapshot` and the archive loader, runs script files and
// delivers native events to script handlers. Main thread only.
#pragma once

#include <string>

#include "engine/script/ScriptEngine.h"
#include "util/CZScriptEngineProtocol.h"

struct lua_State;

// Also the engine's script engine, so that engine call-backs and the host share
// the one script state.
class CZLuaEngine : public CZScriptEngineProtocol, public engine::ScriptEngine {
public:
    // The first call makes the engine and completes the script state; never freed.
    static CZLuaEngine* defaultEngine();
    ~CZLuaEngine() override;

    bool init();
    bool initLuaEngine();
    // The game API lives in a library above the app and the stores; linking it
    // hands its opener here, before any engine is made.
    static void setGameApi(int (*open)(lua_State*));

    int executeHttpNetWorkEvent(int handler, bool succeeded, int code, const char* error,
                                const char* body, int tag) override;
    IQEVIntfParams* executeClientCommand(const char* command, IQEVIntfParams* params) override;
    int executeHttpGetFileEvent(int handler, const char* event, int code, int total,
                                int received) override;
    int executeUpgradeEvent(int handler, const char* text1, int number, const char* text2) override;
    int executeEditBoxEndEvent(int handler) override;
    int executeOnAuthorizeResponse(int handler, const char* text1, int number, const char* text2,
                                   const char* text3) override;
    int executeOnLogoutResponse(int handler, bool flag, int number, const char* text) override;
    int execute91SDKResponse(int handler, const char* event, bool flag, const char* text1,
                             const char* text2, const char* text3) override;
    int execute91PayCostResponse(int handler, int number, const char* text1,
                                 const char* text2) override;
    int executeInAppPurchaseResponse(int handler, bool flag, const char* text) override;
    int executeOnMessageBoxResult(int handler, int result, int tag) override;
    int executeRecursePath(int handler, const char* path, bool flag) override;
    // Returns 1. An error in the file is logged; native callers get no more.
    int dofile(const char* path) override;
    engine::String* getfiledata(const char* path, unsigned long* size) override;
    // getfiledata's bytes without their copy, valid until the main archive
    // changes: for compiling at once.
    const unsigned char* peekfiledata(const char* path, unsigned int* size);
    int execute360SDKResponse(int handler, const char* text) override;
    int execute360PayCostResponse(int handler, int number, const char* text1,
                                  const char* text2) override;
    int execute360SDKLoginFinishResponse(int handler) override;
    int executeXYSDKLoginResponse(int handler, bool flag, const char* text1, const char* text2,
                                  const char* text3) override;
    int executeXYSDKPayResponse(int handler, int number, const char* text1,
                                const char* text2) override;
    int executeDKSDKLoginResponse(int handler, bool flag, const char* text1, const char* text2,
                                  const char* text3) override;
    int executeDKSDKPayResponse(int handler, bool flag, const char* text) override;
    int executeYYHSDKLoginResponse(int handler, bool flag, const char* text1, const char* text2,
                                   const char* text3) override;
    int executeYYHSDKPayResponse(int handler, bool flag, const char* text) override;
    int executeXiaoMiSDKLoginResponse(int handler, bool flag, const char* text1, const char* text2,
                                      const char* text3) override;
    int executeXiaoMiSDKPayResponse(int handler, bool flag, const char* text) override;
    int executeUCSDKLoginResponse(int handler, int number, const char* text) override;
    int executeUCSDKPayResponse(int handler, int number, const char* text) override;
    int executeWDSDKLoginResponse(int handler, int number, const char* text1, const char* text2,
                                  const char* text3) override;
    int executeWDSDKPayResponse(int handler, int number, const char* text) override;
    int executeDJSDKLoginResponse(int handler, int number, const char* text1, const char* text2,
                                  const char* text3) override;
    int executeDJSDKPayResponse(int handler, int number, const char* text) override;

    // dofile's work: false with the formatted error text on a compile or run
    // error, and false with missing set when the file cannot be read. The script
    // stack is left as it was found.
    bool runFile(const char* path, std::string* error, bool* missing = nullptr);

    lua_State* getLuaState();

private:
    CZLuaEngine() = default;
    engine::LuaStack* stack();
};

// Calls the function below the n arguments on top of the stack and answers its
// result as a native object of typeName (or a type derived from it); null for
// anything else and on error. Pops the function and its arguments.
void* executeFunctionReturnUserType(lua_State* state, int argumentCount, const char* typeName);

// The script form of dofile (the game API binds it under that name): an error in
// the file is raised into the calling script once the native side is left.
int dofile(CZLuaEngine* engine, lua_State* state, const char* path);
